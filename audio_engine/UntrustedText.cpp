/*
 * Checks text from outside before it becomes a juce::String. UTF-8 is walked sequence by sequence
 * against the standard's well-formedness rules, and UTF-16 by requiring every high surrogate to be
 * followed by a low one. The UTF-8 reader measures the zero-terminated bytes and refuses anything
 * isStrictUtf8 rejects. The zero-terminated UTF-16 reader calls the bounded reader with an
 * unlimited capacity, so it stops only at the terminating zero.
 */
#include "UntrustedText.h"

#include <cstring>
#include <limits>

bool isStrictUtf8 (std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());
    const auto size = text.size();

    for (std::size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t continuationBytes = 0;

        // Leads 0x80 to 0xc1 (continuation bytes and overlong two-byte starts) and 0xf5 upward
        // fall through to the refusal.
        if (lead >= 0xc2 && lead <= 0xdf)       continuationBytes = 1;
        else if (lead >= 0xe0 && lead <= 0xef)  continuationBytes = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)  continuationBytes = 3;
        else                                    return false;

        // A lead needs continuationBytes more bytes: a three-byte lead two bytes from the end has
        // size - i == 2 and is refused. This also ensures bytes[i + 1] exists below.
        if (size - i <= continuationBytes)
            return false;

        // Overlong forms, UTF-16 surrogates and code points above U+10FFFF.
        const auto second = bytes[i + 1];
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f)
            || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
            return false;

        for (std::size_t k = 1; k <= continuationBytes; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += continuationBytes + 1;
    }

    return true;
}

std::optional<juce::String> readUntrustedUtf8 (const char* text)
{
    if (text == nullptr)
        return juce::String();

    const std::string_view bytes (text, std::strlen (text));

    // fromUTF8 takes an int length, so longer text is refused before validation.
    if (bytes.size() > (std::size_t) std::numeric_limits<int>::max() || ! isStrictUtf8 (bytes))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

std::optional<juce::String> readUntrustedUtf16 (const char16_t* text)
{
    if (text == nullptr)
        return juce::String();

    return readUntrustedUtf16 (text, std::numeric_limits<std::size_t>::max());
}

std::optional<juce::String> readUntrustedUtf16 (const char16_t* units, std::size_t capacity)
{
    std::size_t length = 0;

    for (; length < capacity && units[length] != 0; ++length)
    {
        const auto unit = units[length];

        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            // A high surrogate as the buffer's last unit has no partner within capacity, so it is
            // refused without reading beyond the buffer.
            if (length + 1 == capacity)
                return std::nullopt;

            const auto next = units[length + 1];

            if (next < 0xdc00 || next > 0xdfff)
                return std::nullopt;

            // Steps over the low half so that the loop resumes after the pair.
            ++length;
        }
        else if (unit >= 0xdc00 && unit <= 0xdfff)
        {
            return std::nullopt;
        }
    }

    using Unit = juce::CharPointer_UTF16::CharType;
    const auto* start = reinterpret_cast<const Unit*> (units);
    // The string is built from exactly length units, so a buffer with no zero is still read only
    // within capacity.
    return juce::String (juce::CharPointer_UTF16 (start), juce::CharPointer_UTF16 (start + length));
}
