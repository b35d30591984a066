// The string grid on a shown window, as the grid's tests and its in-place editor's tests drive
// it: the grid where the main window has it, a line edit after it to take the focus, and the key
// hooks a program might install.
#pragma once

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QtTest>
#include <memory>
#include <string>

#include "platform/vcl/string_grid.h"
#include "support/window_start.h"
#include "table/key_rules.h"

namespace grid_testing {

enum class Handler { PassAll, DigitsAndEnterMovesRight, LettersBecomeOne };

// Key hooks a program might install. The second is the table's own rule, installed as the
// window installs it: digits and Backspace pass, Enter moves one column right, everything else
// (control characters included) is dropped.
inline vcl::TKeyPressEvent MakeHandler(Handler kind, vcl::TStringGrid* grid) {
    switch (kind) {
        case Handler::PassAll:
            return [](vcl::TObject*, vcl::Char&) {};
        case Handler::DigitsAndEnterMovesRight:
            return
                [grid](vcl::TObject*, vcl::Char& key) { table::GridKeyPress(grid->Store(), key); };
        case Handler::LettersBecomeOne:
            return [](vcl::TObject*, vcl::Char& key) {
                if (key >= u'a' && key <= u'z') key = u'1';
            };
    }
    return {};
}

// A QtTest class's base: its init() calls ShowGridWindow(), its cleanup() CloseGridWindow().
class GridWindowFixture : public QObject {
  protected:
    // A new window, active, with the focus on the grid.
    void ShowGridWindow() {
        window_ = std::make_unique<QWidget>();
        window_->resize(873, 450);
        grid_ = new vcl::TStringGrid(window_.get());
        grid_->setGeometry(16, 56, 841, 289);
        next_ = new QLineEdit(window_.get());
        next_->setGeometry(16, 360, 100, 21);
        QVERIFY(testing_support::ShowWindow(window_.get()));
        grid_->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return grid_->hasFocus(); }));
    }
    void CloseGridWindow() { window_.reset(); }

    // Where typed keys go: the focused widget, the editor while it is open.
    [[nodiscard]] QWidget* Focused() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : grid_;
    }
    [[nodiscard]] std::string Cell(int col, int row) const {
        return std::string(grid_->Cells(col, row));
    }
    // The viewport as it paints.
    QImage Render() const {
        QImage image(grid_->viewport()->size(), QImage::Format_RGB32);
        grid_->viewport()->render(&image);
        return image;
    }

    std::unique_ptr<QWidget> window_;
    vcl::TStringGrid* grid_ = nullptr;
    QLineEdit* next_ = nullptr;
};

}  // namespace grid_testing

Q_DECLARE_METATYPE(grid_testing::Handler)
