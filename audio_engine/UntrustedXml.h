#pragma once

#include <juce_core/juce_core.h>

#include "UntrustedXmlLimits.h"

#include <cstddef>
#include <memory>

/**
    Parses XML text that comes from outside: saved state handed over by a host, or a preset
    file. JUCE's own parser can loop forever, read past the end of invalid UTF-8 and recurse
    without limit on such text, so the text never reaches it: expat reads it and the element
    tree is built here, the same tree that juce::parseXML gives for a well-formed document.

    Returns nothing for text that is not well-formed XML (its root element unclosed, an
    attribute repeated, ...), is not strict UTF-8, holds a DTD or a processing instruction
    other than the leading declaration, goes beyond UntrustedXmlLimits (length, elements,
    attributes, depth; a kind of document that may be longer gives its own maximumTextBytes),
    or names an element or attribute with characters the
    framework does not accept in names. Removes "base64:" attributes (the framework would
    allocate whatever size they claim) and "value" attributes that read as NaN from what it
    returns. The text ends at its first zero byte, and is looked at no further than one byte
    beyond the longest text accepted. Takes time in proportion to the text.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, std::size_t numBytes,
                                                     std::size_t maximumTextBytes = UntrustedXmlLimits::maximumTextBytes);

/** The root and its child elements of a document that parseUntrustedXml may refuse for what
    lies deeper, such as its depth or its number of elements: what any level below holds is
    checked to be well-formed, but neither kept nor counted. Everything else as
    parseUntrustedXml with that maximum length. */
std::unique_ptr<juce::XmlElement> parseUntrustedXmlTopLevels (const char* text, std::size_t numBytes, std::size_t maximumTextBytes);
