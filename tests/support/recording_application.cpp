/*
 * Builds a tree of fake automation objects that answer by member name and log each call into one
 * shared Recording. Creating the registered class makes an application object; its members hand
 * out workbooks, sheets, cells and ranges, each made anew on request. Invoke is the single way in:
 * it logs the call, tells the observer, fails if scripted to, and only then runs the member.
 * Scripted values are read from the Recording when a member runs, so a test may set them up to
 * that moment.
 */
#include "support/recording_application.h"

#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "platform/automation/com.h"
#include "support/variant_text.h"

namespace workbook_test {
namespace {

using automation::Argument;
using automation::DispatchPtr;
using automation::EOleException;
using automation::InvokeKind;
using automation::Variant;

// The switch has no default, so a compiler can warn when a kind is added without a word here.
const char* KindWord(InvokeKind kind) {
    switch (kind) {
        case InvokeKind::Method:
            return "call";
        case InvokeKind::PropertyGet:
            return "get";
        case InvokeKind::PropertyPut:
            return "put";
    }
    return "?";
}

// Changes ASCII letters only, so the bytes of UTF-8 names stay intact. On and Invoke both use it,
// which makes "WorkSheets" and "Worksheets" the same member.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// One object of the stand-in: records, fails where told, then answers from its members.
class StandIn : public automation::Dispatch {
  public:
    using Member = std::function<Variant(std::span<Argument>)>;

    StandIn(std::shared_ptr<Recording> recording, std::string label)
        : recording_(std::move(recording)), label_(std::move(label)) {
        // Counted up here and down in the destructor, so liveObjects follows the real lifetime.
        // The object's own shared_ptr keeps the Recording alive for that last decrement.
        ++recording_->liveObjects;
    }
    ~StandIn() override { --recording_->liveObjects; }

    // Setting a name again, in any letter case, replaces the earlier member.
    void On(std::string_view name, Member member) { members_[Lower(name)] = std::move(member); }

    // The order matters: arguments are described before the member can change them, and a call
    // that fails is in the log all the same. Reading App.Workbooks without arguments gives "get
    // App.Workbooks()".
    Variant Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) override {
        std::string line =
            std::string(KindWord(kind)) + " " + label_ + "." + std::string(name) + "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i > 0) line += ", ";
            if (args[i].IsByRef()) line += "&";
            line += testing_support::DescribeVariant(args[i].Value());
        }
        line += ")";
        recording_->calls.push_back(line);
        if (recording_->observer) recording_->observer(line);
        // The call just logged has index size() - 1, so failAt = 0 fails the first call. An unset
        // failAt equals no index. The member does not run, so a failed call creates no object.
        if (recording_->failAt == recording_->calls.size() - 1) {
            throw EOleException(automation::E_FAIL, kFailureText);
        }
        const auto member = members_.find(Lower(name));
        // An unscripted name is an error rather than an empty answer, so a misspelt or unexpected
        // call shows up. The message keeps the caller's spelling.
        if (member == members_.end()) {
            throw EOleException(automation::DISP_E_UNKNOWNNAME,
                                "Неизвестное имя: " + label_ + "." + std::string(name));
        }
        // The kind of call is not passed on: a get and a put of the same name run the same member.
        return member->second(args);
    }

    [[nodiscard]] const std::shared_ptr<Recording>& Rec() const { return recording_; }

  private:
    std::shared_ptr<Recording> recording_;
    std::string label_;
    std::map<std::string, Member> members_;
};

Variant Nothing(std::span<Argument>) { return {}; }

// Every object handed out is new and owned only by the caller, so a reference the routine
// forgets to release keeps liveObjects above zero.
DispatchPtr MakeSheet(const std::shared_ptr<Recording>& recording) {
    auto sheet = std::make_shared<StandIn>(recording, "Sheet");
    sheet->On("Name", Nothing);
    // The members capture the Recording, never the object that holds them; capturing that object
    // would form a cycle and liveObjects would not return to zero.
    sheet->On("Cells", [recording](std::span<Argument>) -> Variant {
        auto cells = std::make_shared<StandIn>(recording, "Sheet.Cells");
        cells->On("SpecialCells", [recording](std::span<Argument>) -> Variant {
            auto last = std::make_shared<StandIn>(recording, "LastCell");
            last->On("Activate", Nothing);
            return DispatchPtr(last);
        });
        return DispatchPtr(cells);
    });
    return sheet;
}

DispatchPtr MakeWorkbook(const std::shared_ptr<Recording>& recording) {
    auto book = std::make_shared<StandIn>(recording, "Workbook");
    // The arguments are logged but not used: any index or name gives a fresh sheet.
    book->On("WorkSheets",
             [recording](std::span<Argument>) -> Variant { return MakeSheet(recording); });
    book->On("SaveAs", Nothing);
    return book;
}

DispatchPtr MakeApplication(const std::shared_ptr<Recording>& recording) {
    auto app = std::make_shared<StandIn>(recording, "App");
    app->On("Visible", Nothing);
    app->On("DisplayAlerts", Nothing);
    app->On("Quit", Nothing);
    // With an argument, as in Workbooks(1), this answers with a workbook at once; without one it
    // gives the collection, whose Add and Open both lead to a new workbook.
    app->On("Workbooks", [recording](std::span<Argument> args) -> Variant {
        if (!args.empty()) return MakeWorkbook(recording);
        auto books = std::make_shared<StandIn>(recording, "Workbooks");
        const auto open = [recording](std::span<Argument>) -> Variant {
            return MakeWorkbook(recording);
        };
        books->On("Add", open);
        books->On("Open", open);
        return DispatchPtr(books);
    });
    // Row and Column come from the Recording whatever was activated before, since Activate on the
    // last cell changes nothing.
    app->On("ActiveCell", [recording](std::span<Argument>) -> Variant {
        auto cell = std::make_shared<StandIn>(recording, "ActiveCell");
        cell->On("Row", [recording](std::span<Argument>) { return recording->usedRows; });
        cell->On("Column", [recording](std::span<Argument>) { return recording->usedCols; });
        return DispatchPtr(cell);
    });
    app->On("Cells", [recording](std::span<Argument>) -> Variant {
        auto cells = std::make_shared<StandIn>(recording, "App.Cells");
        // A corner has no members: it serves only as an argument, and any call on it raises the
        // unknown name error.
        cells->On("Item", [recording](std::span<Argument>) -> Variant {
            return DispatchPtr(std::make_shared<StandIn>(recording, "Corner"));
        });
        return DispatchPtr(cells);
    });
    app->On("Range", [recording](std::span<Argument>) -> Variant {
        auto range = std::make_shared<StandIn>(recording, "Range");
        // The same values come back whichever corners Range was given.
        range->On("Value", [recording](std::span<Argument>) { return recording->values; });
        return DispatchPtr(range);
    });
    return app;
}

constexpr const char* kProgId = "Excel.Application";

}  // namespace

RecordingApplication::RecordingApplication() {
    // The factory captures copies of the two shared pointers, not this, so it does not depend on
    // the address or lifetime of the RecordingApplication.
    automation::RegisterClass(kProgId, "{0D7F3B52-6A1E-4C9B-8E27-51F0A4C6D913}",
                              [recording = recording_, created = created_] {
                                  ++*created;
                                  return MakeApplication(recording);
                              });
}

RecordingApplication::~RecordingApplication() { automation::UnregisterClass(kProgId); }

// Indices start at 1 and cells fill row by row. ArrayOf(2, 2, {a, b, c}) puts a at (1, 1), b at
// (1, 2) and c at (2, 1), and leaves (2, 2) as the array was constructed. Cells beyond rows * cols
// are ignored.
Variant ArrayOf(int rows, int cols, const std::vector<Variant>& cells) {
    auto array = std::make_shared<automation::VariantArray>(rows, cols);
    std::size_t next = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= cols && next < cells.size(); ++col) {
            array->At(row, col) = cells[next++];
        }
    }
    return Variant(std::move(array));
}

}  // namespace workbook_test
