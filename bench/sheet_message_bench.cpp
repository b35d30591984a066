// What the reader's message costs for the largest table when every cell shows one long text,
// against the same table of a one-character text (the anchor, encoded in the same iteration):
// the text is matched to the cells by its index, so its length should not count per cell.
// Processor time of this process; the ratio is the long text's time over the anchor's.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "platform/spreadsheet/document/sheet.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"

namespace {

constexpr int kSize = 2001;  // the largest table

std::unique_ptr<spreadsheet::Sheet> SheetOfOneText(std::size_t length) {
    auto sheet = std::make_unique<spreadsheet::Sheet>("a", nullptr);
    const std::uint32_t text = sheet->Strings().Add(std::string(length, 'x'));
    for (int r = 1; r <= kSize; ++r) {
        for (int c = 1; c <= kSize; ++c) sheet->SetTextIndex(r, c, text);
    }
    return sheet;
}

double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_EncodeSheetOfOneSharedText(benchmark::State& state) {
    static const auto anchor = SheetOfOneText(1);
    const auto sheet = SheetOfOneText(static_cast<std::size_t>(state.range(0)));
    double anchorSeconds = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double start = ProcessorSeconds();
        benchmark::DoNotOptimize(spreadsheet::EncodeSheetMessage(*anchor));
        const double middle = ProcessorSeconds();
        benchmark::DoNotOptimize(spreadsheet::EncodeSheetMessage(*sheet));
        const double end = ProcessorSeconds();
        anchorSeconds += middle - start;
        seconds += end - middle;
    }
    state.counters["anchor_ms"] = 1000 * anchorSeconds / static_cast<double>(state.iterations());
    state.counters["text_ms"] = 1000 * seconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = anchorSeconds > 0 ? seconds / anchorSeconds : 0;
}
BENCHMARK(BM_EncodeSheetOfOneSharedText)->Arg(1000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
