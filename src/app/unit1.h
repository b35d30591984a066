// The main window: the distance table, the count field, the route field and their buttons.
#pragma once

#include "platform/vcl/button.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/events.h"
#include "platform/vcl/form.h"
#include "platform/vcl/label.h"
#include "platform/vcl/string_grid.h"

class TForm1 : public vcl::TForm {
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, owned by the window for its lifetime.
    vcl::TStringGrid* StringGrid1 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TButton* Button1 = nullptr;
    vcl::TButton* Button2 = nullptr;
    vcl::TButton* Button3 = nullptr;
    vcl::TEdit* Edit2 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TButton* Button4 = nullptr;
    vcl::TButton* Button5 = nullptr;

    void Button1Click(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void StringGrid1Click(vcl::TObject* Sender);
    void StringGrid1KeyPress(vcl::TObject* Sender, vcl::Char& Key);
    void StringGrid1DrawCell(vcl::TObject* Sender, int ACol, int ARow, const vcl::TRect& Rect,
                             vcl::TGridDrawState State);
    void Button2Click(vcl::TObject* Sender);
    void Edit1KeyPress(vcl::TObject* Sender, vcl::Char& Key);
    void Button4Click(vcl::TObject* Sender);
    void Button5Click(vcl::TObject* Sender);

    // Opens a workbook the user named outside the hidden load button: on the command line or by
    // dropping it on the window. Loads it as the load handler does; once it has loaded, enables
    // «Найти маршрут», sets the count field to the number of bases when the sheet is a table as
    // "Записать в файл" saves it, and shows «Готово». A failure is thrown with the table, the
    // count field and the button as they were.
    void OpenWorkbook(const std::string& FileName);
};

extern TForm1* Form1;
