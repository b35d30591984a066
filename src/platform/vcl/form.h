// TForm: a top-level window with a dialog border: a fixed client size, no minimise or maximise
// box, a close box. It opens at its designed place (SetPosition) when the whole window, frame
// included, lies on the available area of the screen there; otherwise it moves just far enough
// to lie wholly on it (FitOnScreen).
#pragma once

#include <QMargins>
#include <QPoint>
#include <QWidget>
#include <optional>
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

    // The window's place on screen: the top left corner of its frame.
    [[nodiscard]] int Left() const { return x(); }
    [[nodiscard]] int Top() const { return y(); }
    // The designed place; the window keeps it where it fits on the screen.
    void SetPosition(int left, int top);

    // The client area, in logical pixels; the user cannot change it.
    [[nodiscard]] int ClientWidth() const { return width(); }
    [[nodiscard]] int ClientHeight() const { return height(); }
    void SetClientSize(int width, int height);

    void SetColor(const QColor& color);

    // Closes the window as its close box does.
    void Close();

    void setVisible(bool visible) override;

  signals:
    // The window has accepted a close, by Close() or by its close box.
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void PlaceOnScreen();
    [[nodiscard]] QMargins FrameMargins() const;

    std::optional<QPoint> designed_;  // none: the window system places the window
    // Placed with a frame guessed before the window system told its own; placed again once it
    // does, unless the window has been moved since.
    bool frameGuessed_ = false;
    QPoint placedAt_;
};

}  // namespace vcl
