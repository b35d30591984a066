#include "app/unit1.h"

#include <QScopeGuard>
#include <QWidget>

#include "app/dropped_workbook.h"
#include "platform/vcl/announcement.h"
#include "platform/vcl/busy_cursor.h"
#include "platform/vcl/file_drop.h"
#include "platform/vcl/fonts.h"
#include "platform/vcl/message_boxes.h"
#include "platform/vcl/str_to_int.h"
#include "platform/vcl/vcl_exception.h"
#include "route/route_search.h"
#include "table/base_count.h"
#include "table/key_rules.h"
#include "table/saved_table.h"
#include "table/table_setup.h"
#include "workbook/load_grid_from_workbook.h"
#include "workbook/save_grid_to_workbook.h"

TForm1* Form1 = nullptr;

namespace {

template <class Control>
Control* MakeControl(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new Control(parent);
    control->SetName(name);
    control->SetBounds(left, top, width, height);
    return control;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : vcl::TForm(parent) {
    setObjectName(QStringLiteral("Form1"));
    SetPosition(267, 246);
    SetClientSize(873, 450);
    SetCaption("Задача нахождения кротчайшего пути в транспортной сети!");
    SetColor(vcl::clGrayText);

    StringGrid1 = new vcl::TStringGrid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(16, 56, 841, 289);
    StringGrid1->setAccessibleName(QStringLiteral("Таблица расстояний"));

    // Nothing shown before the first paint needs shaping: the captions and the count's digits
    // are laid out without it, so the window shows before any shaping tables are read.
    Edit1 = MakeControl<vcl::TEdit>(this, "Edit1", 376, 16, 121, 21);
    Edit1->setFont(vcl::UnshapedText());  // digits only
    Edit1->SetText("2");
    Edit1->setAccessibleName(QStringLiteral("Количество баз"));

    // Each label gets its font before its caption, so that its text is laid out once, in its
    // own font.
    Label1 = MakeControl<vcl::TLabel>(this, "Label1", 256, 16, 120, 16);
    Label1->setFont(vcl::BoldFont());
    Label1->SetCaption("Количество баз");
    Label1->setBuddy(Edit1);

    Button1 = MakeControl<vcl::TButton>(this, "Button1", 496, 16, 33, 25);
    Button1->setFont(vcl::UnshapedText());
    Button1->SetCaption("ОК");

    Button2 = MakeControl<vcl::TButton>(this, "Button2", 32, 384, 153, 33);
    Button2->SetCaption("Найти маршрут");
    Button2->setFont(vcl::BoldFont());
    Button2->SetEnabled(false);

    Button3 = MakeControl<vcl::TButton>(this, "Button3", 752, 384, 97, 33);
    Button3->SetCaption("Закрыть");
    Button3->setFont(vcl::BoldFont());

    Edit2 = MakeControl<vcl::TEdit>(this, "Edit2", 272, 392, 185, 21);
    Edit2->SetEnabled(false);
    Edit2->setAccessibleName(QStringLiteral("Наименьший маршрут"));

    Label2 = MakeControl<vcl::TLabel>(this, "Label2", 280, 368, 166, 16);
    Label2->setFont(vcl::BoldFont());
    Label2->SetCaption("Наименьший маршрут ");
    Label2->setBuddy(Edit2);

    Button4 = MakeControl<vcl::TButton>(this, "Button4", 520, 384, 153, 33);
    Button4->SetCaption("Записать в файл");
    Button4->setFont(vcl::BoldFont());

    Button5 = MakeControl<vcl::TButton>(this, "Button5", 520, 352, 153, 33);
    Button5->SetCaption("Загрузка из файла");
    Button5->setFont(vcl::BoldFont());
    Button5->SetVisible(false);

    // Tab order: the table, the count field, "ОК", then the buttons and the route field.
    QWidget::setTabOrder(StringGrid1, Edit1);
    QWidget::setTabOrder(Edit1, Button1);
    QWidget::setTabOrder(Button1, Button2);
    QWidget::setTabOrder(Button2, Button3);
    QWidget::setTabOrder(Button3, Edit2);
    QWidget::setTabOrder(Edit2, Button4);
    QWidget::setTabOrder(Button4, Button5);
    StringGrid1->setFocus(Qt::OtherFocusReason);

    Button1->OnClick = [this](vcl::TObject* sender) { Button1Click(sender); };
    Button2->OnClick = [this](vcl::TObject* sender) { Button2Click(sender); };
    Button3->OnClick = [this](vcl::TObject* sender) { Button3Click(sender); };
    Button4->OnClick = [this](vcl::TObject* sender) { Button4Click(sender); };
    Button5->OnClick = [this](vcl::TObject* sender) { Button5Click(sender); };
    Edit1->OnKeyPress = [this](vcl::TObject* sender, vcl::Char& key) {
        Edit1KeyPress(sender, key);
    };
    // Enter in the count field, once its key hook has let it through, confirms as "ОК" does.
    connect(Edit1, &QLineEdit::returnPressed, Button1, &vcl::TButton::Click);
    StringGrid1->OnKeyPress = [this](vcl::TObject* sender, vcl::Char& key) {
        StringGrid1KeyPress(sender, key);
    };
    StringGrid1->OnClick = [this](vcl::TObject* sender) { StringGrid1Click(sender); };
    StringGrid1->OnDrawCell = [this](vcl::TObject* sender, int col, int row, const vcl::TRect& rect,
                                     vcl::TGridDrawState state) {
        StringGrid1DrawCell(sender, col, row, rect, state);
    };
    // A workbook file dropped anywhere on the window, the table and the count field included,
    // opens; dropped text is typed through the key hooks as before.
    vcl::AcceptFileDrops(
        this, [this](const QList<QUrl>& urls) { OpenWorkbook(app::DroppedWorkbookFile(urls)); });
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::Button1Click(vcl::TObject* /*Sender*/) {
    Button2->SetEnabled(true);
    const int count = vcl::StrToInt(Edit1->Text());
    if (!table::IsValidBaseCount(count)) {
        vcl::MessageBoxA(this, table::kBaseCountWarning, table::kBaseCountWarningCaption,
                         vcl::MB_OK | vcl::MB_ICONWARNING);
        return;
    }
    table::SetUpTable(StringGrid1->Store(), count);
    StringGrid1->Repaint();
    // The new size shows only in the table, away from the control the user is on.
    vcl::Announce(Button1, table::SetUpTableText(count));
}

void TForm1::Button3Click(vcl::TObject* /*Sender*/) { Close(); }

void TForm1::StringGrid1Click(vcl::TObject* /*Sender*/) {}

void TForm1::StringGrid1KeyPress(vcl::TObject* /*Sender*/, vcl::Char& Key) {
    table::GridKeyPress(StringGrid1->Store(), Key);
}

void TForm1::StringGrid1DrawCell(vcl::TObject* /*Sender*/, int /*ACol*/, int /*ARow*/,
                                 const vcl::TRect& /*Rect*/, vcl::TGridDrawState /*State*/) {}

void TForm1::Button2Click(vcl::TObject* /*Sender*/) {
    Edit2->SetText("");
    Button2->setAccessibleDescription({});  // the route said on it is gone with the field's
    const int count = vcl::StrToInt(Edit1->Text());
    std::string route;
    // However the search ends, the field shows what it wrote: after a failed conversion, the
    // bases passed before it.
    const auto showRoute = qScopeGuard([&] { Edit2->SetText(route); });
    if (const auto warning = route::FindRoute(StringGrid1->Store(), count, route)) {
        vcl::MessageBoxA(this, *warning, route::kWarningCaption, vcl::MB_ICONWARNING);
        return;
    }
    // The route field takes no focus: the route is said on the control the user is on.
    vcl::Announce(Button2, route::RouteText(route));
}

void TForm1::Edit1KeyPress(vcl::TObject* /*Sender*/, vcl::Char& Key) {
    if (Key == vcl::kEnter) Edit1->SetFocus();
    table::CountFieldKeyPress(Key);
}

void TForm1::Button4Click(vcl::TObject* /*Sender*/) {
    const std::string fileName = "c:\\MyExcelFile.xls";
    WorkbookSaveFailure failure;
    bool saved = false;
    {
        const vcl::BusyCursor busy;
        saved = SaveGridToWorkbook(StringGrid1->Store(), fileName, &failure);
    }
    if (!saved) {
        // A failed save must not pass for nothing having happened: say so in the error box.
        throw vcl::Exception(SaveFailureMessage(fileName, failure));
    }
    vcl::ShowMessage("Готово!");
}

void TForm1::Button5Click(vcl::TObject* /*Sender*/) {
    Button2->SetEnabled(true);
    bool loaded = false;
    {
        const vcl::BusyCursor busy;
        loaded = LoadGridFromWorkbook(StringGrid1->Store(), "C:\\MyExcelFile.xls");
    }
    StringGrid1->Repaint();
    if (loaded) vcl::ShowMessage("Готово");
}

void TForm1::OpenWorkbook(const std::string& FileName) {
    bool loaded = false;
    {
        const vcl::BusyCursor busy;
        // A load that fails leaves the table as it was.
        loaded = LoadGridFromWorkbook(StringGrid1->Store(), FileName);
    }
    StringGrid1->Repaint();
    if (!loaded) return;
    Button2->SetEnabled(true);
    // The route search reads the count field: after a saved table it must count that table's
    // bases, not whatever the field held before.
    if (const auto count = table::SavedTableBaseCount(StringGrid1->Store())) {
        Edit1->SetText(std::to_string(*count));
    }
    vcl::ShowMessage("Готово");
}
