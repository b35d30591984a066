// The set-up as a user meets it: in the program's window, with the count typed into its field,
// from the mouse click on «ОК» until the table has been painted with the new set-up. On a fresh
// window (the first «ОК») and on a table already set up (the same count again), for 2 bases as
// the anchor and for 2000. Wall and processor time of the whole process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QtTest>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/unit1.h"
#include "form_bench_main.h"

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The program's window, shown and active, with the count typed into its field.
std::unique_ptr<TForm1> ShownForm(int count) {
    auto form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowExposed(form.get())) throw std::runtime_error("window not shown");
    form->Edit1->setFocus();
    QTest::keyClick(form->Edit1, Qt::Key_End);
    QTest::keyClick(form->Edit1, Qt::Key_Backspace);
    QTest::keyClicks(form->Edit1, QString::number(count));
    QApplication::processEvents();
    if (form->Edit1->Text() != std::to_string(count)) throw std::runtime_error("count not typed");
    return form;
}

// Clicks «ОК» and waits until the table's view has painted once more.
void ClickAndWaitForPaint(TForm1& form, PaintCounter& counter) {
    const int before = counter.paints;
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    while (counter.paints == before) QApplication::processEvents(QEventLoop::AllEvents);
}

void Check(benchmark::State& state, const TForm1& form, int count) {
    const auto& grid = *form.StringGrid1;
    if (grid.ColCount() != count + 1 || grid.RowCount() != count + 1 ||
        grid.Cells(count, 0) != std::to_string(count) || grid.Cells(1, count) != "0") {
        state.SkipWithError("the table was not set up");
    }
}

void BM_ClickToTableShownFresh(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto form = ShownForm(count);
        PaintCounter counter;
        form->StringGrid1->viewport()->installEventFilter(&counter);
        state.ResumeTiming();
        ClickAndWaitForPaint(*form, counter);
        state.PauseTiming();
        Check(state, *form, count);
        form->StringGrid1->viewport()->removeEventFilter(&counter);
        form.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClickToTableShownFresh)
    ->Arg(2)
    ->Arg(2000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_ClickToTableShownAgain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto form = ShownForm(count);
    PaintCounter counter;
    form->StringGrid1->viewport()->installEventFilter(&counter);
    ClickAndWaitForPaint(*form, counter);
    for (auto _ : state) ClickAndWaitForPaint(*form, counter);
    Check(state, *form, count);
    form->StringGrid1->viewport()->removeEventFilter(&counter);
}
BENCHMARK(BM_ClickToTableShownAgain)
    ->Arg(2)
    ->Arg(2000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFormBenchmarks(argc, argv); }
