// The vector variants of BlockMath, built for AVX2 and FMA and only called where the CPU has them.
// No inline function or template from a shared header is called here: it would be emitted with
// AVX instructions and could be picked by the linker for callers on any CPU.

#include "BlockMath.h"
#include "Decibels.h"

#include <immintrin.h>

// The C library's vector maths (libmvec), AVX2 variants: four lanes each.
extern "C" __m256d _ZGVdN4v_log10 (__m256d);
extern "C" __m256d _ZGVdN4v_exp10 (__m256d);
extern "C" __m256d _ZGVdN4v_tanh (__m256d);

namespace cvn::avx2
{
namespace
{
    __m256d levelDb4 (__m256d x) noexcept
    {
        return _mm256_mul_pd (_mm256_set1_pd (20.0), _ZGVdN4v_log10 (_mm256_max_pd (x, _mm256_set1_pd (kLevelFloor))));
    }

    __m256d gainFromDb4 (__m256d db) noexcept
    {
        const auto unity = _mm256_cmp_pd (db, _mm256_setzero_pd(), _CMP_EQ_OQ);
        const auto gain = _ZGVdN4v_exp10 (_mm256_div_pd (db, _mm256_set1_pd (20.0)));
        return _mm256_blendv_pd (gain, _mm256_set1_pd (1.0), unity);
    }

    /** `f` over four lanes at a time; the last partial group is padded with zeros. */
    template <__m256d (*f) (__m256d)>
    void apply (const double* x, double* y, int count) noexcept
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
            _mm256_storeu_pd (y + i, f (_mm256_loadu_pd (x + i)));

        if (i < count)
        {
            alignas (32) double rest[4] = { 0.0, 0.0, 0.0, 0.0 };
            for (int k = i; k < count; ++k)
                rest[k - i] = x[k];
            _mm256_store_pd (rest, f (_mm256_load_pd (rest)));
            for (int k = i; k < count; ++k)
                y[k] = rest[k - i];
        }
    }
} // namespace

void levelsDb (const double* x, double* y, int count) noexcept { apply<levelDb4> (x, y, count); }
void gainsFromDb (const double* x, double* y, int count) noexcept { apply<gainFromDb4> (x, y, count); }
void tanh (const double* x, double* y, int count) noexcept { apply<_ZGVdN4v_tanh> (x, y, count); }

} // namespace cvn::avx2
