// A paste as a user meets it: in the program's window, Shift+Insert sent to an open cell editor
// and to the count field, from the key press until the window has handled every event it
// caused (so that it answers the next one). Texts of 1 MiB against the anchor of one character,
// which costs what a typed key does: digits (the field fills after 32,767 of them), digits
// among letters, signs and line breaks, and letters alone (every character meets the key rules
// and none goes in). Processor time of the whole process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "app/unit1.h"
#include "form_bench_main.h"

namespace {

enum Content : int { kDigits, kMixed, kLetters };

QString PastedText(Content content, int size) {
    const QString unit = content == kDigits  ? QStringLiteral("0123456789")
                         : content == kMixed ? QStringLiteral("x-1\r\n2\t3 ab")
                                             : QStringLiteral("abcdefghij");
    return unit.repeated(size / unit.size() + 1).left(size);
}

// The program's window, shown and active, with a 3-base table.
std::unique_ptr<TForm1> ShownForm() {
    auto form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowExposed(form.get())) throw std::runtime_error("window not shown");
    form->Edit1->setFocus();
    form->Edit1->selectAll();
    QTest::keyClick(form->Edit1, Qt::Key_3);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    if (form->StringGrid1->ColCount() != 4) throw std::runtime_error("table not set up");
    return form;
}

// Pastes with Shift+Insert and lets the window handle everything that followed.
void PasteAndAnswer(QWidget* field) {
    QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    QApplication::processEvents(QEventLoop::AllEvents);
}

void Run(benchmark::State& state, bool cell) {
    const auto content = static_cast<Content>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    auto form = ShownForm();
    auto* grid = form->StringGrid1;
    vcl::HookedEdit* field = form->Edit1;
    if (cell) {
        grid->SetCol(3);
        grid->SetRow(1);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        field = grid->InplaceEditor();
    }
    field->setFocus();
    const QString pasted = PastedText(content, size);
    const qsizetype expected = std::min<qsizetype>(
        std::count_if(pasted.begin(), pasted.end(), [](QChar c) { return c.isDigit(); }),
        field->maxLength());
    QGuiApplication::clipboard()->setText(pasted);
    QApplication::processEvents();
    qsizetype kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cell) {
            grid->SetCells(3, 1, "");
        } else {
            form->Edit1->SetText("");
        }
        state.ResumeTiming();
        PasteAndAnswer(field);
        kept = field->text().size();
    }
    if (kept != expected) state.SkipWithError("the paste did not go in as expected");
    state.counters["kept"] = static_cast<double>(kept);
}

void BM_PasteIntoCell(benchmark::State& state) { Run(state, true); }
void BM_PasteIntoCountField(benchmark::State& state) { Run(state, false); }

void Sizes(benchmark::internal::Benchmark* b) {
    for (const int content : {kDigits, kMixed, kLetters}) {
        for (const int size : {1, 1 << 20}) b->Args({content, size});
    }
    b->ArgNames({"content", "bytes"});
    b->MeasureProcessCPUTime();
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PasteIntoCell)->Apply(Sizes);
BENCHMARK(BM_PasteIntoCountField)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) { return bench::RunFormBenchmarks(argc, argv); }
