// The grid in a window the size of the program's, filled with texts, made once per size and
// shared by the benchmarks of one run.
#pragma once

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/vcl/string_grid.h"

namespace bench {

struct GridWindow {
    QWidget window;
    vcl::TStringGrid* grid = nullptr;
    QImage image;

    explicit GridWindow(int size) {
        window.resize(873, 450);
        grid = new vcl::TStringGrid(&window);
        grid->setGeometry(16, 56, 841, 289);
        grid->SetColCount(size);
        grid->SetRowCount(size);
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) grid->SetCells(c, r, std::to_string((c * 7 + r) % 1000));
        }
        window.show();
        QApplication::processEvents();
        image = QImage(grid->viewport()->size(), QImage::Format_RGB32);
    }

    // Shows the top-left screen of the table, or the bottom-right one.
    void ScrollToCorner(bool bottomRight) {
        for (QScrollBar* bar : {grid->horizontalScrollBar(), grid->verticalScrollBar()}) {
            bar->setValue(bottomRight ? bar->maximum() : 0);
        }
    }
};

inline GridWindow& Window(int size) {
    static std::unique_ptr<GridWindow> small;
    static std::unique_ptr<GridWindow> large;
    auto& slot = size < 100 ? small : large;
    if (!slot) slot = std::make_unique<GridWindow>(size);
    return *slot;
}

}  // namespace bench
