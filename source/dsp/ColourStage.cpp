#include "ColourStage.h"

namespace cvn
{

void ColourStage::prepare (double) noexcept {}

void ColourStage::reset() noexcept { lanes = {}; }

void ColourStage::setParameters (double, double, double, double, double, double) noexcept {}

} // namespace cvn
