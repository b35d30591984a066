// The main of the workbook benchmarks and the folder their files go to, which it removes when
// they are done; and the process of their own in which the load benchmarks measure memory.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// A load measured in this program started again as `--load-measure KIND HUGE_PAGES FILE`: it
// prints the processor seconds of the load (its own and its reader's), its own peak resident
// MiB, the reader's, and the reader's processor seconds.
using LoadAndReportMeasures = int (*)(std::string_view kind, bool hugePages, const char* file);

// The figures this program, started again with `arguments`, printed; the benchmark is marked
// failed when fewer came.
template <std::size_t N>
std::array<double, N> FiguresOfLoadingProcess(benchmark::State& state,
                                              std::initializer_list<const char*> arguments) {
    std::array<double, N> figures{};
    int out[2];
    if (pipe(out) != 0) {
        state.SkipWithError("no pipe to the loading process");
        return figures;
    }
    std::vector<char*> argv{const_cast<char*>("load-process")};
    for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* printed = fdopen(out[0], "r");
    std::size_t read = 0;
    while (printed != nullptr && read < N && std::fscanf(printed, "%lf", &figures[read]) == 1) {
        ++read;
    }
    if (printed != nullptr) {
        std::fclose(printed);
    } else {
        close(out[0]);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (child < 0 || read != N || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the loading process gave no figure");
    }
    return figures;
}

// The figure that process printed for `file`; the benchmark is marked failed when none came.
inline double PeakOfLoadingProcess(benchmark::State& state, const std::filesystem::path& file) {
    return FiguresOfLoadingProcess<1>(state, {"--load-peak", file.c_str()})[0];
}

struct LoadMeasures {
    double processorSeconds = 0;
    double ownPeakMiB = 0;
    double childPeakMiB = 0;
    double childSeconds = 0;
};

inline LoadMeasures MeasureLoadingProcess(benchmark::State& state, const char* kind, bool hugePages,
                                          const std::filesystem::path& file) {
    const auto figures = FiguresOfLoadingProcess<4>(
        state, {"--load-measure", kind, hugePages ? "1" : "0", file.c_str()});
    return {figures[0], figures[1], figures[2], figures[3]};
}

inline int LoadBenchmarkMain(int argc, char** argv, LoadAndReportPeak loadAndReportPeak,
                             LoadAndReportMeasures loadAndReportMeasures = nullptr) {
    if (argc == 3 && std::string_view(argv[1]) == "--load-peak") return loadAndReportPeak(argv[2]);
    if (argc == 5 && std::string_view(argv[1]) == "--load-measure" && loadAndReportMeasures) {
        return loadAndReportMeasures(argv[2], std::string_view(argv[3]) == "1", argv[4]);
    }
    return RunBenchmarks(argc, argv);
}

}  // namespace bench
