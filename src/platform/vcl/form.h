// TForm: a top-level window with a dialog border: a fixed client size, no minimise or maximise
// box, a close box.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>

namespace vcl {

class TForm : public QWidget {
    Q_OBJECT

  public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    [[nodiscard]] std::string Caption() const;
    void SetCaption(std::string_view caption);

    // The window's place on screen.
    [[nodiscard]] int Left() const { return x(); }
    [[nodiscard]] int Top() const { return y(); }
    void SetPosition(int left, int top);

    // The client area, in logical pixels; the user cannot change it.
    [[nodiscard]] int ClientWidth() const { return width(); }
    [[nodiscard]] int ClientHeight() const { return height(); }
    void SetClientSize(int width, int height);

    void SetColor(const QColor& color);

    // Closes the window as its close box does.
    void Close();

  signals:
    // The window has accepted a close, by Close() or by its close box.
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace vcl
