#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/**
    Parses XML text that comes from outside: saved state handed over by a host, or a preset
    file. JUCE's parser hangs on a processing instruction followed by text, reads past the end
    of invalid UTF-8, recurses once per nesting level, accepts a document cut off inside its
    root and keeps repeated attributes; and its ValueTree decoding allocates whatever size a
    "base64:" attribute claims. So this returns nothing for text that is not strict UTF-8,
    holds a DTD or a processing instruction other than the leading declaration, nests deeper
    than 64 levels, repeats an attribute, or does not close its root element; and it removes
    "base64:" attributes and "value" attributes that read as NaN from what it returns.
    The text ends at its first zero byte.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, std::size_t numBytes);
