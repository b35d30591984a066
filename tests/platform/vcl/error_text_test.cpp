/*
 * Checks when an error box adds a full stop to its message: the last character decides, by its
 * code compared with that of the full stop, 46. So "-" (45) gets none, "/" (47) gets one, and a
 * message already ending in a full stop or empty stays as it is.
 */
#include "platform/vcl/error_text.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace {

struct TextCase {
    const char* message;
    const char* shown;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << '"' << c.message << '"'; }

class ErrorBoxTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxTextTest, AppendsAFullStopAfterCharactersAboveIt) {
    EXPECT_EQ(vcl::ErrorBoxText(GetParam().message), GetParam().shown);
}

// "Ошибка" ends in the UTF-8 byte 0xB0, which is negative in a signed char yet must count as above
// the full stop.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(TextCase{"'' is not a valid integer value", "'' is not a valid integer value."},
                    TextCase{"value 5", "value 5."}, TextCase{"why?", "why?."},
                    TextCase{"note:", "note:."}, TextCase{"Ошибка", "Ошибка."},
                    TextCase{"слово/", "слово/."}, TextCase{"done!", "done!"},
                    TextCase{"(x)", "(x)"}, TextCase{"a,", "a,"}, TextCase{"a-", "a-"},
                    TextCase{"a ", "a "}, TextCase{"end.", "end."}, TextCase{"", ""}),
    case_names::ByText<&TextCase::message>());

}  // namespace
