#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace cvn
{

/** A delay of exactly `Length` samples, taken a sample or a block at a time; a block may be
    longer than the delay. `ring` holds the last `Length` inputs, the oldest (the next to leave)
    at `index`. */
template <size_t Length>
struct DelayRing
{
    static_assert (Length > 0 && (Length & (Length - 1)) == 0, "the index wraps by a mask");

    std::array<double, Length> ring {};
    uint32_t index = 0;

    /** One sample in; the one `Length` samples older out. */
    double next (double x) noexcept
    {
        const auto out = ring[index];
        ring[index] = x;
        index = (index + 1) & kMask;
        return out;
    }

    /** delayed[i] = the input `Length` samples before x[i], for a block that does not overlap
        `delayed`; with `delayed` null the block only goes in. */
    void pass (const double* x, double* delayed, size_t count) noexcept
    {
        const auto fromRing = std::min (count, Length);
        if (delayed != nullptr)
        {
            readOldest (delayed, fromRing);
            std::copy_n (x, count - fromRing, delayed + fromRing);
        }
        take (x + (count - fromRing), fromRing);
    }

    /** x[i] becomes the input `Length` samples before it. */
    void passInPlace (double* x, size_t count) noexcept
    {
        if (count <= Length)
        {
            // Each sample swapped for the one that leaves the ring in its place.
            const auto first = std::min (count, Length - index);
            std::swap_ranges (x, x + first, ring.begin() + index);
            std::swap_ranges (x + first, x + count, ring.begin());
            index = static_cast<uint32_t> ((index + count) & kMask);
            return;
        }

        std::array<double, Length> newest;
        std::copy_n (x + (count - Length), Length, newest.begin());
        std::copy_backward (x, x + (count - Length), x + count);
        readOldest (x, Length);
        take (newest.data(), Length);
    }

private:
    static constexpr size_t kMask = Length - 1;

    /** The `count` (at most `Length`) oldest samples, oldest first. */
    void readOldest (double* out, size_t count) const noexcept
    {
        const auto first = std::min (count, Length - index);
        std::copy_n (ring.begin() + index, first, out);
        std::copy_n (ring.begin(), count - first, out + first);
    }

    /** `count` (at most `Length`) samples in, in place of the oldest. */
    void take (const double* x, size_t count) noexcept
    {
        const auto first = std::min (count, Length - index);
        std::copy_n (x, first, ring.begin() + index);
        std::copy_n (x + first, count - first, ring.begin());
        index = static_cast<uint32_t> ((index + count) & kMask);
    }
};

} // namespace cvn
