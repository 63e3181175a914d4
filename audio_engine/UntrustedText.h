#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string_view>

/**
    Text from outside (a host's call, a file's name or content) becomes a juce::String only
    through these checks. The framework's string functions trust their text to be valid:
    stepping through a truncated UTF-8 sequence or an unpaired UTF-16 surrogate runs past the
    terminating zero.
*/

/** True when the bytes are UTF-8 as the standard defines it: no truncated sequence, no
    overlong form, no UTF-16 surrogate and nothing above U+10FFFF. */
bool isStrictUtf8 (std::string_view bytes);

/** The zero-terminated UTF-8 text, or nothing when it is not strict UTF-8. */
std::optional<juce::String> readUntrustedUtf8 (const char* text);

/** The zero-terminated UTF-16 text, or nothing when it holds an unpaired surrogate. */
std::optional<juce::String> readUntrustedUtf16 (const char16_t* text);

/** The UTF-16 text in a buffer of capacity units that the outside filled in: up to its first
    zero, or the whole buffer when there is none; nothing when it holds an unpaired surrogate. */
std::optional<juce::String> readUntrustedUtf16 (const char16_t* units, std::size_t capacity);
