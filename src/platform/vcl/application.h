// TApplication: the program's title and icon, its forms, the main loop and the general error
// handler that reports every failure leaving an event handler.
#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/form.h"

class QApplication;
class QTranslator;

namespace vcl {

class TApplication {
  public:
    // Stands on the running QApplication, or makes one from the command line.
    TApplication();
    TApplication(int& argc, char** argv);
    ~TApplication();

    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Takes the title from the program file, the icon from the "MAINICON" resource, installs
    // the general error handler, and puts the platform's own texts (edit menus, box buttons) in
    // Russian whatever the locale, as the program's own texts are.
    void Initialize();

    // Creates a form owned by the application; the first one becomes the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main form and runs the main loop until the main form closes.
    void Run();

    [[nodiscard]] TForm* MainForm() const { return mainForm_; }
    [[nodiscard]] std::string Title() const { return title_.toStdString(); }

    // The general error handler: a modal error box captioned with the title; the main loop goes
    // on.
    void ShowException(const std::exception& error) const;

    // The program file's name up to its first full stop, its first letter as stored and the rest
    // in lower case.
    [[nodiscard]] static QString TitleFromPath(const QString& programPath);

  private:
    void AddForm(std::unique_ptr<TForm> form);

    std::unique_ptr<QApplication> ownApplication_;
    std::unique_ptr<QTranslator> platformTexts_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    QString title_;
};

// The application object of the running program.
extern TApplication* Application;

}  // namespace vcl
