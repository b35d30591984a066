// HookedEdit: a single-line edit whose typed characters take one road. Key presses and
// input-method text become characters (as the platform delivers them), each character passes
// the hook, and only what the hook returns acts on the text. Text that arrives any other way
// (pasted by keys, by the context menu or by the middle button, dropped, inserted by an assistive
// tool, brought back by undo) is typed the same way: the edit puts back the text it had and types
// what was inserted, one character at a time. Only the program's own writes (ShowProgramText)
// pass by the hook. The count field and the grid's in-place editor are both built on it.
#pragma once

#include <QClipboard>
#include <QLineEdit>

#include "platform/vcl/key_char.h"

class QContextMenuEvent;
class QDragEnterEvent;
class QDropEvent;
class QMouseEvent;
class QInputMethodEvent;
class QKeyEvent;

namespace vcl {

class HookedEdit : public QLineEdit {
  public:
    explicit HookedEdit(QWidget* parent);

    // Types a text where the cursor is: each printable character through the hook, as if
    // typed; control characters (line breaks, tabs) deliver none.
    void TypeText(const QString& text);
    // Types the text of the clipboard or of the X primary selection where the cursor is.
    void Paste(QClipboard::Mode mode);
    // Shows a text the program writes; it does not meet the hook.
    void ShowProgramText(const QString& text);

  protected:
    // The hook: the character to act on, or 0 to drop it.
    virtual Char FilterChar(Char typed) { return typed; }

    // Types the character a key press delivers; false when it delivers none.
    bool TypeKey(QKeyEvent* event);

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Delivers one typed character: through the hook, then acting on what it returns.
    // `keyPress` is the key press that typed it, if any.
    void TypeChar(Char typed, QKeyEvent* keyPress = nullptr);
    void Act(Char key, QKeyEvent* keyPress);
    // Any change of the text: one made by the edit's own road is kept; one from elsewhere is
    // undone and its inserted characters typed.
    void TextChanged();

    QString known_;       // the text as the last change left it
    int ownChanges_ = 0;  // the edit's own road is changing the text
    int retyped_ = 0;     // changes from elsewhere typed so far
    int retypedEnd_ = 0;  // where the cursor stood after the last of them
};

}  // namespace vcl
