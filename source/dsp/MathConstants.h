/*
 * Gives the filter designs one shared pi, rounded to double.
 */
#pragma once

namespace cvn
{

inline constexpr double kPi = 3.141592653589793238462643383279502884;

} // namespace cvn
