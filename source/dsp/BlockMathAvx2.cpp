// The vector variants of BlockMath, built for AVX2 and FMA and only called where the CPU has them.
// No inline function or template with external linkage is called here: it would be emitted with
// AVX instructions and could be picked by the linker for callers on any CPU.

#include "BlockMath.h"
#include "VectorDecibels.h"
#include "VectorTanh.h"

#include <cstdint>

// The C library's vector tanh (libmvec, _ZGVdN4v_tanh) was measured here and not taken: in the
// colour stage it cost more than all the rest of the stage's vector work together.

namespace cvn::avx2
{

void tanh (const double* x, double* y, int count) noexcept { vectorTanh::line (x, y, count); }

void gainsFromDb (const double* x, double* y, int count, double (*exactGain) (double)) noexcept
{
    // One bit of `uncertain` for each value of a group.
    constexpr int group = 64;
    const auto& table = exp2Table();
    for (int start = 0; start < count; start += group)
    {
        // The vector pass first, so that its groups overlap; then the scalar conversion of the
        // few values it left, read before y (which may be x) is written.
        const int length = count - start < group ? count - start : group;
        const int whole = length - length % 4;
        alignas (32) double gains[group + 4];
        uint64_t uncertain = 0;
        for (int i = 0; i < whole; i += 4)
        {
            int lanes = 0;
            _mm256_store_pd (gains + i, vectorDecibels::gains (_mm256_loadu_pd (x + start + i), table, lanes));
            uncertain |= static_cast<uint64_t> (lanes) << i;
        }
        if (whole < length)
        {
            alignas (32) double db[4] = { 0.0, 0.0, 0.0, 0.0 }; // padded with 0 dB
            for (int i = whole; i < length; ++i)
                db[i - whole] = x[start + i];
            int lanes = 0;
            _mm256_store_pd (gains + whole, vectorDecibels::gains (_mm256_load_pd (db), table, lanes));
            uncertain |= static_cast<uint64_t> (lanes) << whole;
        }

        for (; uncertain != 0; uncertain &= uncertain - 1)
        {
            const auto i = __builtin_ctzll (uncertain);
            if (i < length)
                gains[i] = exactGain (x[start + i]);
        }
        for (int i = 0; i < length; ++i)
            y[start + i] = gains[i];
    }
}

} // namespace cvn::avx2
