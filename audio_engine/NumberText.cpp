/*
 * Turns number text into a double, and replaces text that is not in a strict decimal form with a
 * formatted version of its value. readNumberText skips leading whitespace and a sign, and accepts
 * nan and inf prefixes. It then scans the digits, fraction and exponent to find the span it hands
 * to std::from_chars. While scanning, it tracks the decimal exponent of the leading digit, which
 * decides between infinity and zero when from_chars reports out of range. makeCanonicalNumberText
 * returns the text unchanged when isCanonical accepts it, and otherwise re-formats the parsed
 * value.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace
{
// Enough for any double the framework writes in full; its parser is safe on these.
constexpr int maximumCanonicalDigits = 32;
constexpr int maximumCanonicalExponentDigits = 3;

bool isDigit (char c) { return c >= '0' && c <= '9'; }

bool startsWithIgnoringCase (std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;

    // ORing with 0x20 lowercases ASCII letters, so the prefix must be given in lowercase; "NaN"
    // and "INF" both match.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((text[i] | 0x20) != prefix[i])
            return false;

    return true;
}

std::size_t countDigits (std::string_view text, std::size_t from)
{
    auto end = from;

    while (end < text.size() && isDigit (text[end]))
        ++end;

    return end - from;
}

/** '-'? digits ('.' digits)? ([eE] [+-]? digits)? with bounded digit counts. */
bool isCanonical (std::string_view text)
{
    // Only a leading minus is allowed; a plus sign or leading whitespace makes the text
    // non-canonical.
    std::size_t i = text.rfind ('-', 0) == 0 ? 1 : 0;
    const auto integerDigits = countDigits (text, i);
    i += integerDigits;
    std::size_t fractionDigits = 0;

    if (i < text.size() && text[i] == '.')
    {
        fractionDigits = countDigits (text, i + 1);

        if (fractionDigits == 0)
            return false;

        i += 1 + fractionDigits;
    }

    // Rejects text with no integer digit, such as ".5", "-" or empty text, as well as over-long
    // mantissas; "5." has already failed above.
    if (integerDigits == 0 || integerDigits + fractionDigits > (std::size_t) maximumCanonicalDigits)
        return false;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;

        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;

        const auto exponentDigits = countDigits (text, i);

        if (exponentDigits == 0 || exponentDigits > (std::size_t) maximumCanonicalExponentDigits)
            return false;

        i += exponentDigits;
    }

    // Any character left over, trailing whitespace included, fails the check.
    return i == text.size();
}
} // namespace

double readNumberText (const juce::String& text)
{
    const std::string_view whole (text.toRawUTF8(), text.getNumBytesAsUTF8());
    auto i = whole.find_first_not_of (" \t\n\v\f\r");

    // Empty or all-whitespace text reads as zero.
    if (i == std::string_view::npos)
        return 0.0;

    const auto isNegative = whole[i] == '-';

    if (whole[i] == '-' || whole[i] == '+')
        ++i;

    const auto rest = whole.substr (i);

    if (startsWithIgnoringCase (rest, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    // Only the prefix is compared, so any text starting with "inf" reads as infinity.
    if (startsWithIgnoringCase (rest, "inf"))
        return isNegative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // The decimal exponent of the leading digit, saturated: it tells an overflow from an underflow.
    constexpr std::int64_t saturation = std::int64_t (1) << 40;
    std::int64_t leadingExponent = 0;
    bool nonZeroSeen = false;

    const auto integerDigits = countDigits (rest, 0);
    auto end = integerDigits;

    for (std::size_t k = 0; k < integerDigits; ++k)
    {
        // Counts the integer digits after the first nonzero one: "00123" gives 2, matching 1.23e2.
        if (nonZeroSeen)
            leadingExponent = std::min (leadingExponent + 1, saturation);
        else
            nonZeroSeen = rest[k] != '0';
    }

    std::size_t fractionDigits = 0;

    if (end < rest.size() && rest[end] == '.')
    {
        fractionDigits = countDigits (rest, end + 1);

        // Leading zeros in the fraction lower the exponent: "0.005" steps down three times to -3.
        for (std::size_t k = 0; k < fractionDigits && ! nonZeroSeen; ++k)
        {
            leadingExponent = std::max (leadingExponent - 1, -saturation);
            nonZeroSeen = rest[end + 1 + k] != '0';
        }

        end += 1 + fractionDigits;
    }

    // With no digits at all, as in "." or "-x", the result is zero.
    if (integerDigits + fractionDigits == 0)
        return 0.0;

    // An exponent counts only with at least one digit, as in the framework.
    if (end < rest.size() && (rest[end] == 'e' || rest[end] == 'E'))
    {
        auto k = end + 1;
        const auto exponentIsNegative = k < rest.size() && rest[k] == '-';

        if (k < rest.size() && (rest[k] == '-' || rest[k] == '+'))
            ++k;

        const auto exponentDigits = countDigits (rest, k);

        if (exponentDigits > 0)
        {
            std::int64_t exponent = 0;

            // Clamping at 2^40 keeps exponent * 10 + 9 inside int64 however many digits follow.
            for (std::size_t d = 0; d < exponentDigits; ++d)
                exponent = std::min (exponent * 10 + (rest[k + d] - '0'), saturation);

            // For "12e400" this gives 1 + 400 = 401, so an out-of-range result becomes infinity;
            // "1e-400" gives -400 and becomes zero.
            leadingExponent += exponentIsNegative ? -exponent : exponent;
            end = k + exponentDigits;
        }
    }

    double value = 0.0;
    // The sign has already been consumed, and from_chars sees only the scanned span: trailing text
    // and a dangling "e" are left out.
    const auto result = std::from_chars (rest.data(), rest.data() + end, value);

    // from_chars leaves value untouched on failure, so each failing case sets it here.
    if (result.ec == std::errc::result_out_of_range)
        value = leadingExponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        value = 0.0;

    // Negating afterwards keeps the sign of zero: "-0" reads as -0.0.
    return isNegative ? -value : value;
}

juce::String makeCanonicalNumberText (const juce::String& text)
{
    // Canonical text is returned unchanged; anything else, such as " 1.5" or "+2", is replaced by
    // the text juce::var gives the parsed double.
    if (isCanonical (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8())))
        return text;

    return juce::var (readNumberText (text)).toString();
}
