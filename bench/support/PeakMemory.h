#pragma once
// The process's peak resident memory so far, for benchmarks that report what a run added to it.

#include <sys/resource.h>

namespace benchsupport {

inline double PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

} // namespace benchsupport
