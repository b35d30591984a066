/*
 * Checks how Variant converts its value to text and numbers, how it holds and shares strings, and
 * how VariantArray is indexed and filled. Conversions run as tables of cases through parameterized
 * tests, and a value that cannot be converted must throw EOleException with a type mismatch code.
 * String tests compare buffer addresses as well as contents, since sharing is part of what is
 * promised. Arrays either own their values or read them from an ArraySource until the first write.
 */
#include "platform/automation/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/automation/hresult.h"
#include "support/gtest_printers.h"

namespace automation {
namespace {

// The label becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits and underscores, as GoogleTest requires.
struct TextCase {
    const char* label;
    Variant value;
    std::string text;
};

class VariantToTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(VariantToTextTest, GivesTheTextAReaderExpects) {
    EXPECT_EQ(GetParam().value.ToText(), GetParam().text);
}

// Doubles show at most 15 significant digits: 0.1 + 0.2 is stored as 0.30000000000000004 and reads
// "0.3", and two thirds round up to a final 7. Whole doubles have no decimal point even at 1e20,
// and -0.0 loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, VariantToTextTest,
    testing::Values(
        TextCase{"empty", Variant{}, ""}, TextCase{"string", Variant("abc"), "abc"},
        TextCase{"stringKeepsSpaces", Variant(" 05 "), " 05 "},
        TextCase{"int16", Variant(std::int16_t{-4167}), "-4167"},
        TextCase{"int32", Variant(2001), "2001"}, TextCase{"wholeDouble", Variant(3.0), "3"},
        TextCase{"negativeWholeDouble", Variant(-12.0), "-12"},
        TextCase{"negativeZero", Variant(-0.0), "0"},
        TextCase{"bigWholeDouble", Variant(1e20), "100000000000000000000"},
        TextCase{"fraction", Variant(2.5), "2.5"},
        TextCase{"shortestFraction", Variant(0.1), "0.1"},
        TextCase{"thirdsTo15Digits", Variant(1.0 / 3.0), "0.333333333333333"},
        TextCase{"negativeTwoThirds", Variant(-2.0 / 3.0), "-0.666666666666667"},
        TextCase{"sumWithBinaryNoise", Variant(0.1 + 0.2), "0.3"},
        TextCase{"smallFraction", Variant(1.5e-7), "1.5E-07"},
        TextCase{"largeFraction", Variant(123456789.125), "123456789.125"},
        TextCase{"true", Variant(true), "True"}, TextCase{"false", Variant(false), "False"},
        TextCase{"sheetDivisionError", Variant(ErrorValue{MakeHResult(0x800A07D7)}), "#DIV/0!"},
        TextCase{"sheetNotAvailable", Variant(ErrorValue{MakeHResult(0x800A07FA)}), "#N/A"}),
    [](const testing::TestParamInfo<TextCase>& param) { return std::string(param.param.label); });

// A value with no text form is a type mismatch with a readable message.
TEST(VariantTest, ValuesWithoutTextAreTypeMismatches) {
    for (const Variant& value : {Variant::Omitted(), Variant(std::make_shared<VariantArray>(1, 1)),
                                 Variant(DispatchPtr{})}) {
        try {
            (void)value.ToText();
            ADD_FAILURE() << "no failure for kind " << static_cast<int>(value.Type());
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Code(), DISP_E_TYPEMISMATCH);
            // rfind with position 0 matches only at the start, so the message has to begin with
            // these words.
            EXPECT_EQ(std::string(e.what()).rfind("Несоответствие типа", 0), 0u) << e.what();
        }
    }
}

struct IntCase {
    const char* label;
    Variant value;
    std::optional<std::int32_t> result;  // nullopt: a type mismatch
};

class VariantAsInt32Test : public testing::TestWithParam<IntCase> {};

TEST_P(VariantAsInt32Test, ConvertsOrRefuses) {
    const IntCase& c = GetParam();
    // One body serves both outcomes: a row with a number checks the conversion, a row with nullopt
    // checks the code and message of the refusal.
    if (c.result) {
        EXPECT_EQ(c.value.AsInt32(), *c.result);
    } else {
        try {
            (void)c.value.AsInt32();
            ADD_FAILURE() << "converted";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Code(), DISP_E_TYPEMISMATCH);
            EXPECT_NE(std::string(e.what()).find("Несоответствие типа"), std::string::npos);
        }
    }
}

// Nothing is rounded, wrapped or parsed: 2147483647.0 converts, while 2147483648.0, one past the
// largest 32-bit integer, is refused, as are 7.5 and the text "12". An empty value is refused too
// and does not count as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, VariantAsInt32Test,
    testing::Values(IntCase{"int16", Variant(std::int16_t{-5}), -5},
                    IntCase{"int32", Variant(2001), 2001}, IntCase{"wholeDouble", Variant(7.0), 7},
                    IntCase{"largestDouble", Variant(2147483647.0), 2147483647},
                    IntCase{"trueIsMinusOne", Variant(true), -1},
                    IntCase{"false", Variant(false), 0},
                    IntCase{"fraction", Variant(7.5), std::nullopt},
                    IntCase{"tooLarge", Variant(2147483648.0), std::nullopt},
                    IntCase{"notANumber", Variant(std::nan("")), std::nullopt},
                    IntCase{"string", Variant("12"), std::nullopt},
                    IntCase{"empty", Variant{}, std::nullopt},
                    IntCase{"omitted", Variant::Omitted(), std::nullopt}),
    [](const testing::TestParamInfo<IntCase>& param) { return std::string(param.param.label); });

// A text value hands on the text it holds: copies of the value, and the text taken from it for
// a cell, share one buffer; a value made from a plain string holds a copy of its own.
TEST(VariantTest, TextValuesShareTheirTextInsteadOfCopyingIt) {
    const base::SharedText text(std::string(4096, 't'));
    const Variant value(text);
    const Variant copy = value;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_TRUE(copy.ToSharedText().SharesWith(text));
    // On char pointers these macros compare addresses, not characters, which is what tells a
    // shared buffer from an equal copy.
    EXPECT_EQ(copy.AsString().data(), text.data());
    EXPECT_EQ(copy, Variant(std::string(4096, 't')));  // equal by content

    const std::string plain(4096, 'p');
    EXPECT_NE(Variant(plain).AsString().data(), plain.data());
    EXPECT_EQ(Variant(12).ToSharedText(), "12");
    EXPECT_EQ(Variant(true).ToSharedText(), "True");
}

// A text of every length up to what a value holds in itself, and past it, reads back whole
// however it was made, copied or moved: the short ones are copied in pieces that overlap.
TEST(VariantTest, TextsOfEveryLengthReadBackWholeHoweverHeld) {
    // All characters differ, so a piece copied to the wrong place shows. The string has 36 of
    // them, and substr stops there without complaint, so a capacity above 34 would need a longer
    // one.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Going two past the capacity runs both ways of holding a text, along with the change from one
    // to the other.
    for (std::size_t length = 0; length <= Variant::kShortTextCapacity + 2; ++length) {
        const std::string text = alphabet.substr(0, length);
        const Variant value(text);
        EXPECT_EQ(value.Type(), VarType::String) << length;
        EXPECT_EQ(value.AsString(), text) << length;
        EXPECT_EQ(value.ToText(), text) << length;
        EXPECT_EQ(value.ToSharedText(), text) << length;
        // Equal by content to the same text shared, and to nothing else.
        EXPECT_EQ(value, Variant(base::SharedText(text))) << length;
        EXPECT_EQ(Variant(base::SharedText(text)), value) << length;
        // At exactly the capacity the longer text no longer fits inside a value, so this also
        // compares the two ways of holding.
        EXPECT_NE(value, Variant(text + "!")) << length;
        // Not const, because a const value would be copied instead of moved below.
        Variant copy = value;  // NOLINT(performance-unnecessary-copy-initialization)
        EXPECT_EQ(copy.AsString(), text) << length;
        const Variant moved = std::move(copy);
        EXPECT_EQ(moved.AsString(), text) << length;
    }
    // Kind counts in equality: a text is not equal to the number it spells, and an empty text is
    // still a text and not an empty value.
    EXPECT_NE(Variant("1"), Variant(1));
    EXPECT_NE(Variant(""), Variant());
}

TEST(VariantTest, TypedAccessRefusesOtherKinds) {
    const Variant text("abc");
    EXPECT_EQ(text.AsString(), "abc");
    EXPECT_THROW((void)text.AsDouble(), EOleException);
    EXPECT_THROW((void)text.AsDispatch(), EOleException);
    EXPECT_THROW((void)text.AsArray(), EOleException);
    EXPECT_THROW((void)text.AsError(), EOleException);
    EXPECT_THROW((void)Variant(3).AsString(), EOleException);
    // Among numbers the typed reads do convert: a short integer reads as a double, and a number is
    // true unless it is zero.
    EXPECT_EQ(Variant(std::int16_t{4}).AsDouble(), 4.0);
    EXPECT_TRUE(Variant(2.0).AsBool());
    EXPECT_FALSE(Variant(0).AsBool());
    EXPECT_EQ(Variant::Omitted().AsError().code, DISP_E_PARAMNOTFOUND);
}

TEST(VariantArrayTest, HoldsValuesByRowAndColumnFromOne) {
    VariantArray array(2, 3);
    for (int row = 1; row <= 2; ++row) {
        // The value spells its own position, so 13 can only come from row 1, column 3, and swapped
        // indexes would show.
        for (int col = 1; col <= 3; ++col) array.At(row, col) = Variant(row * 10 + col);
    }
    EXPECT_EQ(array.At(1, 1).AsInt32(), 11);
    EXPECT_EQ(array.At(1, 3).AsInt32(), 13);
    EXPECT_EQ(array.At(2, 1).AsInt32(), 21);
    EXPECT_EQ(array.At(2, 3).AsInt32(), 23);

    const Variant value(std::make_shared<VariantArray>(std::move(array)));
    EXPECT_EQ(value.AsArray().At(2, 2).AsInt32(), 22);
    EXPECT_TRUE(VariantArray(1, 1).At(1, 1).IsEmpty());
}

// Counts its reads, giving row * 10 + column.
class CountingSource final : public automation::ArraySource {
  public:
    [[nodiscard]] Variant ValueAt(int row, int col) const override {
        ++reads;
        return Variant(row * 10 + col);
    }
    // Mutable because ValueAt is const and still has to count.
    mutable int reads = 0;
};

TEST(VariantArrayTest, ReadsASourceAsAskedAndTakesItInOnTheFirstWrite) {
    const auto source = std::make_shared<CountingSource>();
    VariantArray array(2, 3, source);
    // Reading through a const reference picks the const At, which fetches just the value asked
    // for, and not the At that hands out a place to write.
    const VariantArray& reading = array;
    EXPECT_EQ(reading.At(2, 3).AsInt32(), 23);
    EXPECT_EQ(source->reads, 1);
    EXPECT_THROW((void)reading.At(3, 1), EOleException);

    array.At(1, 1) = Variant("new");
    // One read from before plus 2 * 3 for the whole array gives 7. The refused index above did not
    // reach the source, and later reads no longer go there.
    EXPECT_EQ(source->reads, 7);  // every value taken in once
    EXPECT_EQ(reading.At(1, 1), Variant("new"));
    EXPECT_EQ(reading.At(2, 2).AsInt32(), 22);
    EXPECT_EQ(source->reads, 7);
}

TEST(VariantArrayTest, IndexesOutsideTheBoundsAreBadIndexes) {
    VariantArray array(2, 3);
    // Each index is checked on its own: in a 2 by 3 array laid out row by row, {1, 4} would
    // otherwise land on the value of {2, 1}.
    const struct {
        int row;
        int col;
    } outside[] = {{0, 1}, {1, 0}, {3, 1}, {1, 4}, {-1, -1}, {3, 4}};
    for (const auto& index : outside) {
        try {
            (void)array.At(index.row, index.col);
            ADD_FAILURE() << "no failure at " << index.row << ", " << index.col;
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Code(), DISP_E_BADINDEX);
            EXPECT_NE(std::string(e.what()).find("Недопустимый индекс"), std::string::npos);
        }
    }
    // An array of no rows and columns may be made but has no valid index, while a negative size is
    // refused on construction.
    EXPECT_THROW((void)VariantArray(0, 0).At(1, 1), EOleException);
    EXPECT_THROW(VariantArray(-1, 2), EOleException);
}

}  // namespace
}  // namespace automation
