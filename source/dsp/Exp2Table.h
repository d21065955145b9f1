#pragma once

namespace cvn
{

/** 2^(j / 128) for j = 0..127, each as the sum of two doubles, within about 2^-63 of the value:
    the table the vector conversion from dB reduces its arguments against. */
struct Exp2Table
{
    static constexpr int kSteps = 128;
    alignas (32) double high[kSteps];
    alignas (32) double low[kSteps];
};

/** Built when the library is loaded, by the baseline code. */
const Exp2Table& exp2Table() noexcept;

} // namespace cvn
