#pragma once

#include <juce_core/juce_core.h>

/**
    Numbers written as text in saved state and preset files. The framework's own number
    reading runs into undefined behaviour on long digit runs (its exponent overflows), so
    untrusted text is read here and only canonical text is handed on to it.
*/

/** The number at the start of the text, read as the framework reads it: white space skipped,
    an optional sign, "nan" or "inf", else decimal digits with an optional fraction and
    exponent; 0 when there is no number. Defined for any text; out-of-range values become
    infinity or zero. */
double readNumberText (const juce::String& text);

/** The text itself when it is a short plain decimal number (what the framework writes for
    a double), otherwise the framework's text for the number it reads as. */
juce::String makeCanonicalNumberText (const juce::String& text);
