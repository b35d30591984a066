// The process's peak resident memory, for the benchmarks' memory counters.
#pragma once

#include <fstream>
#include <string>

namespace bench {

// Peak resident set of this process in MiB, from /proc (0 where it is not available).
inline double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

}  // namespace bench
