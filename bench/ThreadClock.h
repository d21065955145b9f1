#pragma once

#include <ctime>

namespace cvn::bench
{

/** CPU seconds spent by the calling thread: time other processes take is not counted. */
inline double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

} // namespace cvn::bench
