#pragma once
// The clock and the summary the benchmarks share.

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// Milliseconds of a steady clock: only differences mean anything.
inline double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
