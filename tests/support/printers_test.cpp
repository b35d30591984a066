// A failed comparison must show the values compared, not "<null>" or a byte dump.
#include <gtest/gtest.h>

#include <QtTest>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_names.h"
#include "support/gtest_printers.h"
#include "support/qt_printers.h"

namespace {

using automation::Variant;
using spreadsheet::CellKind;
using spreadsheet::CellValue;

// QTest hands the text over as a string it allocated with new[].
std::string QtText(char* text) {
    // The array form of unique_ptr frees the text with delete[], which must match the new[] behind
    // it, once the copy has been made. A null pointer becomes "<null>", so a type left without a
    // printer fails the comparison with readable text instead of crashing it.
    const std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

// Each expected text carries its own quotes. UTF-8 bytes are 0x20 or above as unsigned char, so
// Cyrillic passes unchanged, while the newline (0x0a) becomes \x0a, padded to two digits. The
// empty element of the vector still shows, as "".
TEST(QtPrinters, ShowStandardStrings) {
    EXPECT_EQ(QtText(QTest::toString(std::string_view("a"))), "\"a\"");
    EXPECT_EQ(QtText(QTest::toString(std::string("Маршрут 1->2"))), "\"Маршрут 1->2\"");
    EXPECT_EQ(QtText(QTest::toString(std::string("a\nb"))), "\"a\\x0ab\"");
    EXPECT_EQ(QtText(QTest::toString(std::vector<std::string>{"broken", ""})),
              "{\"broken\", \"\"}");
}

// Holds text that is already printed, not the value, so one test body serves variants, cell kinds
// and cells alike.
struct PrintCase {
    const char* name;
    std::string printed;
    std::string expected;
};

class GTestPrinters : public testing::TestWithParam<PrintCase> {};

TEST_P(GTestPrinters, ShowTheValue) { EXPECT_EQ(GetParam().printed, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Values, GTestPrinters,
    testing::Values(
        PrintCase{"variantText", testing::PrintToString(Variant("a")), "String \"a\""},
        PrintCase{"variantNumber", testing::PrintToString(Variant(2.5)), "Double 2.5"},
        PrintCase{"variantOmitted", testing::PrintToString(Variant::Omitted()), "Error 0x80020004"},
        PrintCase{"variantsInAVector",
                  testing::PrintToString(std::vector<Variant>{Variant(1), Variant(true)}),
                  "{ Int32 1, Bool True }"},
        PrintCase{"cellKind", testing::PrintToString(CellKind::Boolean), "Boolean"},
        PrintCase{
            "textCell",
            testing::PrintToString(CellValue{CellKind::Text, 0, base::SharedText("a"), 3, false}),
            "Text \"a\""},
        PrintCase{"numberCell",
                  testing::PrintToString(CellValue{CellKind::Number, -4, {}, 0, false}),
                  "Number -4"}),
    case_names::ByText<&PrintCase::name>());

}  // namespace
