// The vector variants of BlockMath, built for AVX2 and FMA and only called where the CPU has them.
// No inline function or template with external linkage is called here: it would be emitted with
// AVX instructions and could be picked by the linker for callers on any CPU.

#include "BlockMath.h"
#include "VectorTanh.h"

// The C library's vector tanh (libmvec, _ZGVdN4v_tanh) was measured here and not taken: in the
// colour stage it cost more than all the rest of the stage's vector work together.

namespace cvn::avx2
{

void tanh (const double* x, double* y, int count) noexcept { vectorTanh::line (x, y, count); }

} // namespace cvn::avx2
