// The main of the benchmarks that drive the real window: the application objects the form needs,
// on the offscreen platform unless the environment chose another, then the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/vcl/application.h"

namespace bench {

inline int RunFormBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcl::TApplication application;
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
