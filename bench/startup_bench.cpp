// Start-up as a user meets it: from starting the program to its window shown (painted, with
// the event loop running), against a minimal Qt Widgets window started and measured the same
// way, the two alternated in one run. Each is built with a probe that reports when the first
// window has painted and then ends the process. Wall time from the spawn to that moment, the
// child's processor time up to it, and the ratios program / minimal window of their medians.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long Nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct StartUp {
    double wallSeconds = 0;           // spawn to window shown
    double cpuSeconds = 0;            // the child's processor time up to then
    double cpuBeforeApplication = 0;  // of which before the application object was made
};

StartUp Run(const char* program) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t child = 0;
    const long long started = Nanoseconds(CLOCK_MONOTONIC);
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error(std::string("cannot start ") + program);
    }
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    long long shown = 0;
    long long cpu = 0;
    long long beforeApplication = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(report.c_str(), "shown %lld cpu %lld before_application %lld", &shown, &cpu,
                    &beforeApplication) != 3) {
        throw std::runtime_error(std::string(program) + " did not report its window shown");
    }
    return {static_cast<double>(shown - started) * 1e-9, static_cast<double>(cpu) * 1e-9,
            static_cast<double>(beforeApplication) * 1e-9};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Medians over the iterations: on a machine shared with other work, a start-up that another
// process delayed says nothing about either program.
void BM_StartUpAgainstMinimalWindow(benchmark::State& state) {
    std::vector<double> programWall, programCpu, programBefore;
    std::vector<double> minimalWall, minimalCpu, minimalBefore;
    try {
        Run(ROUTEFINDER_PROGRAM);  // warm the page cache for both
        Run(ROUTEFINDER_MINIMAL_WINDOW);
        for (auto _ : state) {
            // Alternated, and each pair in both orders over the run.
            const bool programFirst = state.iterations() % 2 == 0;
            StartUp a = Run(programFirst ? ROUTEFINDER_PROGRAM : ROUTEFINDER_MINIMAL_WINDOW);
            StartUp b = Run(programFirst ? ROUTEFINDER_MINIMAL_WINDOW : ROUTEFINDER_PROGRAM);
            if (!programFirst) std::swap(a, b);
            programWall.push_back(a.wallSeconds * 1e3);
            programCpu.push_back(a.cpuSeconds * 1e3);
            programBefore.push_back(a.cpuBeforeApplication * 1e3);
            minimalWall.push_back(b.wallSeconds * 1e3);
            minimalCpu.push_back(b.cpuSeconds * 1e3);
            minimalBefore.push_back(b.cpuBeforeApplication * 1e3);
            state.SetIterationTime(a.wallSeconds);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    state.counters["program_ms"] = Median(programWall);
    state.counters["minimal_ms"] = Median(minimalWall);
    state.counters["program_cpu_ms"] = Median(programCpu);
    state.counters["minimal_cpu_ms"] = Median(minimalCpu);
    state.counters["program_cpu_before_app_ms"] = Median(programBefore);
    state.counters["minimal_cpu_before_app_ms"] = Median(minimalBefore);
    state.counters["wall_ratio"] = Median(programWall) / Median(minimalWall);
    state.counters["cpu_ratio"] = Median(programCpu) / Median(minimalCpu);
}
BENCHMARK(BM_StartUpAgainstMinimalWindow)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The children draw off screen unless told otherwise, as the other window benchmarks do.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
