#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace cvn::text
{

/** A decimal number read from the start of a text. */
struct NumberReading
{
    double value = 0.0;     // infinite on overflow, zero on underflow, with the written sign
    std::size_t length = 0; // characters the number takes up
    bool outOfRange = false;
};

/** Reads an optional sign, digits with an optional point and an optional exponent from the start
    of `text`, the same in every locale; nothing when the text does not start with a number.
    The words inf and nan are not numbers here. */
std::optional<NumberReading> readLeadingNumber (std::string_view text) noexcept;

/** `value` limited to the float range, so that converting it can never give infinity. */
double withinFloatRange (double value) noexcept;

} // namespace cvn::text
