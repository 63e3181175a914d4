#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

/** The bytes as C++ string literal text, for a failure message that is also a reproducer. */
inline std::string toEscapedLiteral (const void* data, size_t size, size_t maxBytes = 4096)
{
    std::string result = "\"";
    const auto* bytes = static_cast<const unsigned char*> (data);

    for (size_t i = 0; i < std::min (size, maxBytes); ++i)
    {
        const auto c = bytes[i];

        if (c == '"' || c == '\\')
            result += { '\\', (char) c };
        else if (c >= 0x20 && c < 0x7f)
            result += (char) c;
        else
            // Octal cannot swallow a following digit the way a hex escape can.
            result += { '\\', (char) ('0' + (c >> 6)), (char) ('0' + ((c >> 3) & 7)), (char) ('0' + (c & 7)) };
    }

    result += "\"";

    if (size > maxBytes)
        result += " ... (" + std::to_string (size) + " bytes in all)";

    return result;
}
