// HookedEdit: a single-line edit whose typed characters take one road. Key presses and
// input-method text become characters (as the platform delivers them), each character passes
// the hook, and only what the hook returns acts on the text. Pasted text (by keys, by the context
// menu, by the middle button, or dropped) takes one road too: its characters meet the hook in one
// pass and what it lets through goes in at once. Text that arrives any other way (inserted by an
// assistive tool, brought back by undo or redo) is caught as it changes the text: the edit puts
// back the text it had and pastes what was inserted. Only the program's own writes
// (ShowProgramText) pass by the hook. The count field and the grid's in-place editor are both
// built on it.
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
    // Pastes the text of the clipboard or of the X primary selection where the cursor is.
    void Paste(QClipboard::Mode mode);
    // Pastes a text where the cursor is, over the selection. Each printable character meets
    // the hook as if typed (control characters, line breaks and tabs among them, deliver none),
    // and the printable characters the hook returns go in at once, cut where the edit's maximum
    // length cuts any insertion. A paste only inserts: a character the hook turns into Backspace
    // or Enter does nothing.
    void PasteText(const QString& pasted);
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
    // undone and what it inserted pasted.
    void TextChanged();

    QString known_;       // the text as the last change left it
    int ownChanges_ = 0;  // the edit's own road is changing the text
    int retyped_ = 0;     // changes from elsewhere pasted so far
    int retypedEnd_ = 0;  // where the cursor stood after the last of them
};

}  // namespace vcl
