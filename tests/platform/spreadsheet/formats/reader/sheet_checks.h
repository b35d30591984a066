// Checks shared by the tests of the file formats.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/spreadsheet/sheet.h"
#include "support/automation_failure.h"

namespace spreadsheet_test {

using testing_support::FailureOf;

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

}  // namespace spreadsheet_test
