// Checks shared by the tests of the file formats.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/spreadsheet/document/sheet.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "support/automation_failure.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

namespace spreadsheet_test {

// The message of the file failure the action throws; empty when it throws none.
inline std::string FailureOf(const std::function<void()>& action) {
    return testing_support::FailureOf<spreadsheet::WorkbookFileError>(action);
}

// Same name, same used range, and every cell of it the same.
inline void ExpectSameCells(const spreadsheet::Sheet& expected, const spreadsheet::Sheet& actual) {
    EXPECT_EQ(actual.Name(), expected.Name());
    ASSERT_EQ(actual.LastCell(), expected.LastCell()) << expected.Name();
    for (int r = 1; r <= expected.LastCell().row; ++r) {
        for (int c = 1; c <= expected.LastCell().column; ++c) {
            const spreadsheet::CellValue want = expected.Get(r, c);
            const spreadsheet::CellValue got = actual.Get(r, c);
            EXPECT_EQ(got.kind, want.kind) << "R" << r << "C" << c;
            EXPECT_EQ(got.number, want.number) << "R" << r << "C" << c;
            EXPECT_EQ(got.text, want.text) << "R" << r << "C" << c;
            EXPECT_EQ(got.boolean, want.boolean) << "R" << r << "C" << c;
        }
    }
}

// A case named after its fixture file: "route4.xlsx" is "route4_xlsx".
inline std::string FileCaseName(const testing::TestParamInfo<const char*>& param) {
    std::string name = param.param;
    for (char& c : name) {
        if (c == '.' || c == '-') c = '_';
    }
    return name;
}

// The workbook in these bytes, read from a file of this name.
inline std::shared_ptr<spreadsheet::Workbook> Load(const std::string& bytes,
                                                   const std::string& name) {
    testing_support::TemporaryFolder folder;
    testing_support::WriteBytes(folder.Path() / name, bytes);
    return spreadsheet::ReadWorkbookFile(folder.Path() / name);
}

}  // namespace spreadsheet_test
