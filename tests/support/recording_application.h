// A stand-in for the spreadsheet application that records every automation call made on it and
// its objects and plays back scripted results, so the workbook routines' conversation can be
// checked call by call.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/dispatch.h"

namespace workbook_test {

// What the stand-in answers and where it fails; shared by all its objects.
struct Recording {
    // Every call, one line each: "<get|put|call> <Object>.<Name>(<Kind value>, ...)", a by-ref
    // argument marked with "&", e.g. "call Workbook.SaveAs(&String \"c:\\a.xls\")".
    std::vector<std::string> calls;
    // The call (index into calls) that fails with an automation error instead of running.
    std::optional<std::size_t> failAt;
    // The used range the last cell reports, as the application gives Row and Column back.
    automation::Variant usedRows = automation::Variant(1);
    automation::Variant usedCols = automation::Variant(1);
    // What the range from A1 to the last cell gives back as its value.
    automation::Variant values;
    // Told of every call as it is recorded, before it runs (a window test looks at the cursor).
    std::function<void(const std::string& call)> observer;
    // Stand-in objects alive now; zero once every reference has been released.
    int liveObjects = 0;
};

inline constexpr const char* kFailureText = "Сбой, заданный тестом";

// Registers the stand-in as "Excel.Application" while alive; each creation makes a new
// application object that records into the same Recording.
class RecordingApplication {
  public:
    RecordingApplication();
    ~RecordingApplication();
    RecordingApplication(const RecordingApplication&) = delete;
    RecordingApplication& operator=(const RecordingApplication&) = delete;

    [[nodiscard]] Recording& Log() { return *recording_; }
    [[nodiscard]] int Created() const { return *created_; }

  private:
    std::shared_ptr<Recording> recording_ = std::make_shared<Recording>();
    std::shared_ptr<int> created_ = std::make_shared<int>(0);
};

// A row-by-row array of values as a range gives it back.
automation::Variant ArrayOf(int rows, int cols, const std::vector<automation::Variant>& cells);

}  // namespace workbook_test
