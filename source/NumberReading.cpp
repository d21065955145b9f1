/*
 * Reads a decimal number from the front of a text without consulting the locale, and limits
 * doubles to what a float can hold. readLeadingNumber strips the sign itself, leaves the digits to
 * std::from_chars and puts the sign back last. When from_chars reports a number out of range it
 * does not say in which direction, so overflows rescans the characters to choose between infinity
 * and zero.
 */
#include "NumberReading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace cvn::text
{
namespace
{
    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    /** Whether an out-of-range number is too large rather than too small: the power of ten of
        its first non-zero digit plus its exponent, each counted only as far as it matters. */
    bool overflows (std::string_view number)
    {
        // The cap keeps both counters far from the limits of a long, even one of 32 bits, however
        // many digits are written.
        constexpr long kFar = 1000000;
        long leading = 0;
        bool seenPoint = false, seenDigit = false;
        std::size_t i = 0;

        for (; i < number.size() && (isDigit (number[i]) || number[i] == '.'); ++i)
        {
            if (number[i] == '.')
                seenPoint = true;
            else if (seenDigit && ! seenPoint)
                leading = std::min (leading + 1, kFar);
            else if (number[i] != '0' && ! seenDigit)
            {
                seenDigit = true;
                leading -= seenPoint ? 1 : 0;
            }
            else if (! seenDigit && seenPoint)
                leading = std::max (leading - 1, -kFar);
        }

        long exponent = 0;
        if (i < number.size() && (number[i] == 'e' || number[i] == 'E'))
        {
            ++i;
            const auto negative = i < number.size() && number[i] == '-';
            if (i < number.size() && (number[i] == '-' || number[i] == '+'))
                ++i;
            for (; i < number.size() && isDigit (number[i]); ++i)
                exponent = std::min (exponent * 10 + (number[i] - '0'), kFar);
            if (negative)
                exponent = -exponent;
        }

        // 250e400 gives 2 + 400, too large; 0.001e-400 gives -3 - 400, too small.
        return leading + exponent > 0;
    }
} // namespace

std::optional<NumberReading> readLeadingNumber (std::string_view text) noexcept
{
    const auto signed_ = ! text.empty() && (text.front() == '+' || text.front() == '-');
    const auto negative = signed_ && text.front() == '-';
    const auto body = text.substr (signed_ ? 1 : 0);

    // from_chars takes no plus sign and reads inf and nan; only a digit or a point may start.
    if (body.empty() || ! (isDigit (body.front()) || body.front() == '.'))
        return {};

    NumberReading reading;
    const auto [end, error] = std::from_chars (body.data(), body.data() + body.size(), reading.value, std::chars_format::general);

    if (error == std::errc::invalid_argument)
        return {};

    // Measured from the start of the text, so the sign counts: "-5 dB" gives 2. An out-of-range
    // number still has a valid end.
    reading.length = static_cast<std::size_t> (end - text.data());

    if (error == std::errc::result_out_of_range)
    {
        reading.outOfRange = true;
        reading.value = overflows (body.substr (0, static_cast<std::size_t> (end - body.data())))
                            ? std::numeric_limits<double>::infinity()
                            : 0.0;
    }

    // Done last, so that infinity and zero carry the sign too.
    if (negative)
        reading.value = -reading.value;

    return reading;
}

double withinFloatRange (double value) noexcept
{
    constexpr auto kMax = static_cast<double> (std::numeric_limits<float>::max());
    // NaN is tested first because every comparison with it is false, so the clamp would let it
    // through.
    return std::isnan (value) ? 0.0 : std::clamp (value, -kMax, kMax);
}

} // namespace cvn::text
