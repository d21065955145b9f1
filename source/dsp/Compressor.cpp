#include "Compressor.h"

namespace cvn
{

void Compressor::prepare (double) noexcept {}
void Compressor::reset() noexcept { currentReduction = 0.0; }
void Compressor::setParameters (double, double, double, double, double, double) noexcept {}

} // namespace cvn
