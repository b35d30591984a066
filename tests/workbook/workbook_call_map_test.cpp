// The workbook routines reach the spreadsheet application only by name, so nothing but a run
// shows which object answers a call. Each routine runs against the real application behind a
// watcher that notes every call and the object that answered it; the notes must match the
// table in the routine's header, and each entry there must point at code that exists.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "platform/automation/com.h"
#include "platform/automation/dispatch.h"
#include "platform/spreadsheet/application_object.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "support/temporary_folder.h"
#include "table/table_setup.h"
#include "workbook/load_grid_from_workbook.h"
#include "workbook/save_grid_to_workbook.h"

namespace {

using automation::Argument;
using automation::DispatchPtr;
using automation::DispId;
using automation::InvokeKind;
using automation::Variant;
using testing_support::TemporaryFolder;

// One row of a header's table: the name called, the file and the function that answer it.
using Entry = std::tuple<std::string, std::string, std::string>;

struct Noted {
    std::set<Entry> answered;
    std::vector<std::string> unanswered;  // calls the real object failed with an unknown name
};

// "spreadsheet::WorkbookObject" -> "WorkbookObject".
std::string ClassName(const automation::Dispatch& object) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string name = status == 0 ? demangled : typeid(object).name();
    std::free(demangled);
    const auto colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

// "WorkbookObject" -> "src/platform/spreadsheet/workbook_object.cpp".
std::string SourceOf(const std::string& className) {
    std::string file;
    for (const char c : className) {
        if (c >= 'A' && c <= 'Z') {
            if (!file.empty()) file += '_';
            file += static_cast<char>(c - 'A' + 'a');
        } else {
            file += c;
        }
    }
    return "src/platform/spreadsheet/" + file + ".cpp";
}

// Passes every call on to the real object and notes who answered it; objects handed back are
// watched too, and watched objects handed in are unwrapped, as the real objects look at them.
class Watcher final : public automation::Dispatch {
  public:
    Watcher(DispatchPtr real, std::shared_ptr<Noted> noted)
        : real_(std::move(real)), noted_(std::move(noted)) {}

    Variant Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) override {
        return Forward(name, "Invoke", [&] { return real_->Invoke(name, kind, Unwrapped(args)); });
    }
    DispId IdOfName(std::string_view name) override {
        const DispId id = real_->IdOfName(name);
        names_[id] = std::string(name);
        return id;
    }
    Variant InvokeById(DispId id, InvokeKind kind, std::span<Argument> args) override {
        return Forward(names_.at(id), "InvokeById",
                       [&] { return real_->InvokeById(id, kind, Unwrapped(args)); });
    }

  private:
    template <class Call>
    Variant Forward(std::string_view name, const char* function, Call call) {
        const std::string answerer = ClassName(*real_);
        try {
            Variant result = call();
            noted_->answered.emplace(std::string(name), SourceOf(answerer),
                                     answerer + "::" + function);
            if (result.Type() != automation::VarType::Dispatch) return result;
            return DispatchPtr(std::make_shared<Watcher>(result.AsDispatch(), noted_));
        } catch (const automation::EOleException& failure) {
            if (failure.Code() == automation::DISP_E_UNKNOWNNAME) {
                noted_->unanswered.push_back(answerer + "." + std::string(name));
            }
            throw;
        }
    }

    static std::span<Argument> Unwrapped(std::span<Argument> args) {
        for (Argument& arg : args) {
            Variant& value = arg.Value();
            if (value.Type() != automation::VarType::Dispatch) continue;
            if (const auto watched = std::dynamic_pointer_cast<Watcher>(value.AsDispatch())) {
                value = watched->real_;
            }
        }
        return args;
    }

    DispatchPtr real_;
    std::shared_ptr<Noted> noted_;
    std::map<DispId, std::string> names_;
};

std::string SourceText(const std::string& relative) {
    std::ifstream in(std::filesystem::path(ROUTEFINDER_SOURCE_DIR) / relative);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows "//   Name  src/...cpp  Class::Function" of a header's table. (Read word by word:
// GCC 12's std::regex trips its own uninitialised-use warning in the sanitizer build.)
std::set<Entry> TableOf(const std::string& header) {
    const auto isName = [](const std::string& word) {
        return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
        });
    };
    std::set<Entry> rows;
    std::istringstream lines(SourceText(header));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("//   ")) continue;
        std::istringstream words(line.substr(5));
        std::string name, file, function, more;
        if (!(words >> name >> file >> function) || (words >> more)) continue;
        const auto colons = function.find("::");
        if (isName(name) && file.starts_with("src/") && file.ends_with(".cpp") &&
            colons != std::string::npos && isName(function.substr(0, colons)) &&
            isName(function.substr(colons + 2))) {
            rows.emplace(name, file, function);
        }
    }
    return rows;
}

class WorkbookCallMapTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(automation::Succeeded(automation::CoInitialize()));
        const auto files =
            std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER);
        automation::RegisterClass(
            std::string(spreadsheet::kProgId), std::string(spreadsheet::kClassId), [this, files] {
                return DispatchPtr(std::make_shared<Watcher>(
                    std::make_shared<spreadsheet::ApplicationObject>(files), noted_));
            });
    }
    void TearDown() override {
        automation::UnregisterClass(spreadsheet::kProgId);
        automation::CoUninitialize();
    }

    // What was noted since the last call, for the next routine.
    Noted Take() {
        Noted taken = std::move(*noted_);
        *noted_ = {};
        return taken;
    }

    // Every entry of the table names a function defined in the file it names.
    static void ExpectEntriesPointAtCode(const std::set<Entry>& table) {
        for (const auto& [name, file, function] : table) {
            EXPECT_NE(SourceText(file).find(function + "("), std::string::npos)
                << name << ": " << function << " is not in " << file;
        }
    }

    std::shared_ptr<Noted> noted_ = std::make_shared<Noted>();
};

TEST_F(WorkbookCallMapTest, EveryCallIsAnsweredWhereTheHeaderSays) {
    TemporaryFolder folder;
    const std::string file = (folder.Path() / "MyExcelFile.xls").string();
    vcl::StringGridStore saved;
    table::SetUpTable(saved, 3);
    saved.SetCells(2, 1, "7");
    ASSERT_TRUE(SaveGridToWorkbook(saved, file));
    const Noted save = Take();

    vcl::StringGridStore loaded;
    ASSERT_TRUE(LoadGridFromWorkbook(loaded, file));
    EXPECT_EQ(loaded.Cells(2, 1), "7");
    const Noted load = Take();

    for (const auto& [routine, header, noted] :
         {std::tuple{"save", "src/workbook/save_grid_to_workbook.h", &save},
          std::tuple{"load", "src/workbook/load_grid_from_workbook.h", &load}}) {
        SCOPED_TRACE(routine);
        EXPECT_EQ(noted->unanswered, std::vector<std::string>{});
        ASSERT_FALSE(noted->answered.empty());
        const std::set<Entry> table = TableOf(header);
        EXPECT_EQ(table, noted->answered) << "the table in " << header;
        ExpectEntriesPointAtCode(table);
    }
}

}  // namespace
