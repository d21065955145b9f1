#include "Gate.h"

namespace cvn
{

void Gate::prepare (double) noexcept {}
void Gate::reset() noexcept { open = true; }
void Gate::setParameters (double, double, double, double) noexcept {}

} // namespace cvn
