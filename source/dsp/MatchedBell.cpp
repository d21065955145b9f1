#include "BiquadCoeffs.h"

namespace cvn
{

double BiquadCoeffs::magnitude (double, double) const noexcept { return 1.0; }

BiquadCoeffs matchedBell (double, double, double, double) noexcept { return {}; }

} // namespace cvn
