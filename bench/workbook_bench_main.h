// The main of the workbook benchmarks and the folder their files go to, which it removes when
// they are done; and the process of their own in which the load benchmarks measure memory.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace bench {

inline std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "workbook-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// The benchmarks the command line asks for; the files they wrote are removed afterwards.
inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}

// A load's peak memory is taken in this program started again as `--load-peak FILE`, a process
// that loads FILE, prints its peak resident MiB and ends, so that nothing else counts in it.
using LoadAndReportPeak = int (*)(const char* file);

// The figure that process printed for `file`; the benchmark is marked failed when none came.
inline double PeakOfLoadingProcess(benchmark::State& state, const std::filesystem::path& file) {
    int out[2];
    if (pipe(out) != 0) {
        state.SkipWithError("no pipe to the loading process");
        return 0;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "load-peak", "--load-peak", file.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    double peak = 0;
    FILE* printed = fdopen(out[0], "r");
    const bool read = printed != nullptr && std::fscanf(printed, "%lf", &peak) == 1;
    if (printed != nullptr) {
        std::fclose(printed);
    } else {
        close(out[0]);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (child < 0 || !read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the loading process gave no figure");
    }
    return peak;
}

inline int LoadBenchmarkMain(int argc, char** argv, LoadAndReportPeak loadAndReportPeak) {
    if (argc == 3 && std::string_view(argv[1]) == "--load-peak") return loadAndReportPeak(argv[2]);
    return RunBenchmarks(argc, argv);
}

}  // namespace bench
