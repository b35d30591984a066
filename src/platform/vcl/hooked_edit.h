// HookedEdit: a single-line edit whose typed characters take one road. Key presses and
// input-method text become characters (as the platform delivers them), each character passes
// the hook, and only what the hook returns acts on the text. The count field and the grid's
// in-place editor are both built on it.
#pragma once

#include <QLineEdit>

#include "platform/vcl/key_char.h"

class QInputMethodEvent;
class QKeyEvent;

namespace vcl {

class HookedEdit : public QLineEdit {
  public:
    explicit HookedEdit(QWidget* parent);

  protected:
    // The hook: the character to act on, or 0 to drop it.
    virtual Char FilterChar(Char typed) { return typed; }

    // Types the character a key press delivers; false when it delivers none.
    bool TypeKey(QKeyEvent* event);

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    // Delivers one typed character: through the hook, then acting on what it returns.
    // `keyPress` is the key press that typed it, if any.
    void TypeChar(Char typed, QKeyEvent* keyPress = nullptr);
    void Act(Char key, QKeyEvent* keyPress);
};

}  // namespace vcl
