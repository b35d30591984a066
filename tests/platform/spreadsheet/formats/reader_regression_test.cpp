// Files the fuzzers found that once crashed or leaked inside a reader: each is now refused in
// process with a short, readable reason naming the file.
#include <gtest/gtest.h>

#include <string>

#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "support/fixtures.h"

namespace spreadsheet {
namespace {

using testing_support::FixturesFolder;

class ReaderRegressionTest : public testing::TestWithParam<const char*> {};

TEST_P(ReaderRegressionTest, RefusedWithAShortReason) {
    const auto file = FixturesFolder() / "regress" / GetParam();
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    try {
        ReadWorkbookFile(file);
        FAIL() << "a damaged file was read as a workbook";
    } catch (const WorkbookFileError& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;
        EXPECT_LE(text.size(), file.string().size() + 300) << text;
    }
}

// xls-text-conversion-underflow: a stack-buffer underflow in libfreexl 1.0.6's text conversion;
// xls-leak: memory libfreexl 1.0.6 never freed for a damaged sheet list.
INSTANTIATE_TEST_SUITE_P(FuzzFindings, ReaderRegressionTest,
                         testing::Values("xls-text-conversion-underflow.xls", "xls-leak.xls"),
                         spreadsheet_test::FileCaseName);

}  // namespace
}  // namespace spreadsheet
