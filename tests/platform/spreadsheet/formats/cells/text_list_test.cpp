// A file's list of texts: each text reaches the sink once, the first time a cell shows it.
#include "platform/spreadsheet/formats/cells/text_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spreadsheet {
namespace {

// Keeps what it is given; the cells themselves do not matter here.
class RecordingSink final : public CellSink {
  public:
    void Reserve(int, int) override {}
    void ExpectTexts(std::size_t, std::size_t) override {}
    void ForeseeText(std::string_view) override {}
    void SetNumber(int, int, double) override {}
    void SetWholeNumber(int, int, std::uint64_t) override {}
    void SetText(int, int, std::string_view) override {}
    std::uint32_t AddText(std::string_view text) override {
        added.emplace_back(text);
        return static_cast<std::uint32_t>(100 + added.size() - 1);
    }
    void SetTextIndex(int, int, std::uint32_t) override {}
    void SetBoolean(int, int, bool) override {}

    std::vector<std::string> added;
};

TEST(TextListTest, KeepsTheTextsAsListedWithTheirSizes) {
    TextList list;
    list.Add("первый");
    list.Bytes() += "вто";
    EXPECT_EQ(list.OpenBytes(), std::string("вто").size());
    list.Bytes() += "рой";
    list.End();
    list.Add("");
    list.Add("первый");  // listed twice: two places, as the file has them
    ASSERT_EQ(list.Count(), 4U);
    EXPECT_EQ(list.TextAt(0), "первый");
    EXPECT_EQ(list.TextAt(1), "второй");
    EXPECT_EQ(list.TextAt(2), "");
    EXPECT_EQ(list.TextAt(3), "первый");
    EXPECT_EQ(list.OpenBytes(), 0U);
    EXPECT_EQ(list.TotalBytes(), std::string("первыйвторойпервый").size());
}

TEST(TextListTest, GivesEachTextToTheSinkOnceWhenFirstShown) {
    TextList list;
    for (int i = 0; i < 20; ++i) list.Add("t" + std::to_string(i));
    RecordingSink sink;
    const int shown[] = {3, 0, 3, 19, 0, 12, 3};
    std::vector<std::uint32_t> indexes;
    for (const int i : shown) indexes.push_back(list.IndexIn(sink, static_cast<std::uint32_t>(i)));
    EXPECT_EQ(indexes, (std::vector<std::uint32_t>{100, 101, 100, 102, 101, 103, 100}));
    EXPECT_EQ(sink.added, (std::vector<std::string>{"t3", "t0", "t19", "t12"}));
}

}  // namespace
}  // namespace spreadsheet
