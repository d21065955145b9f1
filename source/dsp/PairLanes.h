#pragma once

// Two doubles side by side in one vector register, for the two channels of a recursion that runs
// one sample after another: the same operations as on each double alone, so the same roundings,
// and choices made by masks, so that no branch depends on the signal.

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cvn::pairLanes
{

typedef double Pair __attribute__ ((vector_size (16)));
typedef long long PairMask __attribute__ ((vector_size (16)));

/** `mask ? a : b`, lane by lane. */
inline Pair select (PairMask mask, Pair a, Pair b) noexcept
{
    return reinterpret_cast<Pair> ((mask & reinterpret_cast<PairMask> (a)) | (~mask & reinterpret_cast<PairMask> (b)));
}

// The instructions' own maximum and minimum take the first operand where the comparison holds and
// the second otherwise (NaN and signed zeros included), so with the operands swapped they are
// exactly these choices, in one instruction of one cycle instead of a comparison and a blend.

/** std::max (a, b) in each lane: b where a < b, else a. */
inline Pair larger (Pair a, Pair b) noexcept
{
#if defined(__SSE2__)
    return _mm_max_pd (b, a);
#else
    return select (a < b, b, a);
#endif
}

/** std::min (a, b) in each lane: b where b < a, else a. */
inline Pair smaller (Pair a, Pair b) noexcept
{
#if defined(__SSE2__)
    return _mm_min_pd (b, a);
#else
    return select (b < a, b, a);
#endif
}

/** std::abs in each lane. */
inline Pair magnitude (Pair v) noexcept
{
    const PairMask allButSign = { 0x7fffffffffffffffLL, 0x7fffffffffffffffLL };
    return reinterpret_cast<Pair> (reinterpret_cast<PairMask> (v) & allButSign);
}

inline Pair both (double v) noexcept { return Pair { v, v }; }

/** `condition ? a : b`, for one value or for lanes side by side, so that a formula written once
    serves both. */
inline double choose (bool condition, double a, double b) noexcept { return condition ? a : b; }
inline Pair choose (PairMask condition, Pair a, Pair b) noexcept { return select (condition, a, b); }

/** std::sqrt in each lane: correctly rounded either way, so the same values. */
inline Pair squareRoot (Pair v) noexcept
{
#if defined(__SSE2__)
    return _mm_sqrt_pd (v);
#else
    return Pair { std::sqrt (v[0]), std::sqrt (v[1]) };
#endif
}

} // namespace cvn::pairLanes
