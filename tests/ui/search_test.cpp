// The host's Find through ListSearchTextW: directions, reversing, match case and whole words.
#include "grid_helpers.h"

#include "ui/host_search.h"

using namespace mv::uitest;

namespace {

// The flags argument is a sum of these bits. With no bit set, the search runs forwards, ignores
// case and continues from the previous match.
constexpr int FindFirst = 1;
constexpr int MatchCase = 2;
constexpr int WholeWords = 4;
constexpr int Backwards = 8;

// The third argument is a position as well: findInCell accepts a match that starts at it or later,
// findLastInCell only one that starts before it. Both answer 0 when there is no match.
TEST(CellMatch, PositionsAreOneBasedAndWordsEndAtSeparators) {
    using mv::detail::findInCell;
    using mv::detail::findLastInCell;
    EXPECT_EQ(findInCell(u"abcXabc", u"abc", 1, false, false), 1);
    EXPECT_EQ(findInCell(u"abcXabc", u"abc", 2, false, false), 5);
    // From position 6 only "bc" is left, so the match at 5 no longer counts. A start beyond the
    // end of the cell, such as 9 in three characters, is allowed and finds nothing.
    EXPECT_EQ(findInCell(u"abcXabc", u"abc", 6, false, false), 0);
    EXPECT_EQ(findInCell(u"abc", u"abc", 9, false, false), 0);
    // For findLastInCell 0 means no limit, so the last match, at 5, is found. Passing that 5 back
    // gives the one before it, at 1, and passing 1 ends the walk.
    EXPECT_EQ(findLastInCell(u"abcXabc", u"abc", 0, false, false), 5);
    EXPECT_EQ(findLastInCell(u"abcXabc", u"abc", 5, false, false), 1);
    EXPECT_EQ(findLastInCell(u"abcXabc", u"abc", 1, false, false), 0);
    EXPECT_EQ(findInCell(u"xABCx", u"abc", 1, false, false), 2);
    EXPECT_EQ(findInCell(u"xABCx", u"abc", 1, true, false), 0);
    struct Word {
        std::u16string_view cell;
        bool found;
    };
    // Blank, hyphen and comma end a word; the underscore and the accented letter belong to it. In
    // "xid id" the hit at 2 lies inside a word, so the search has to go on to the one at 5.
    const Word words[] = {
        {u"id", true},   {u"name id", true}, {u"a-id", true},      {u"id,x", true},
        {u"idx", false}, {u"_id", false},    {u"\u00e9id", false}, {u"xid id", true},
    };
    for (const Word& w : words) {
        EXPECT_EQ(findInCell(w.cell, u"id", 1, false, true) > 0, w.found)
            << std::string(w.cell.begin(), w.cell.end());
    }
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
    static int find(HWND viewer, const wchar_t* text, int flags) {
        return plugin().listSearchTextW(viewer, text, flags);
    }
};

TEST_F(SearchTest, ReversingStepsBackOverTheMatch) {
    OpenViewer view(writeSample(L"one.csv", "title abc\r\nabcXabc\r\n"));
    ASSERT_TRUE(view.load());
    EXPECT_EQ(find(view.viewer, L"abc", FindFirst), 1); // position 1
    EXPECT_EQ(find(view.viewer, L"abc", 0), 1);         // position 5
    EXPECT_EQ(find(view.viewer, L"abc", Backwards), 1); // position 1 again
    EXPECT_EQ(find(view.viewer, L"abc", Backwards), 0); // the column title is not searched
    EXPECT_EQ(find(view.viewer, L"abc", Backwards), 0);
    // After the failed steps backwards only FindFirst leaves the front of the file. Combined with
    // Backwards it begins behind the last cell and meets position 5 of the only row.
    EXPECT_EQ(find(view.viewer, L"abc", FindFirst | Backwards), 1); // starts over at the end
    EXPECT_EQ(selectedRow(view.grid()), 0);
    EXPECT_EQ(valuePaneText(view.viewer), L"abcXabc");
}

TEST_F(SearchTest, WalksRowByRowAndColumnByColumn) {
    OpenViewer view(
        writeSample(L"walk.csv", "a,b\r\nred,blue\r\ngreen,reed\r\nblack,white\r\nred wine,x\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    struct Step {
        int flags;
        int result;
        int row;
        const wchar_t* cell;
    };
    // The steps share one search position, so their order matters. A step that finds nothing
    // expects the row and the value pane of the last match to remain.
    const Step steps[] = {
        {FindFirst, 1, 0, L"red"},
        {0, 1, 1, L"green"},
        {0, 1, 1, L"reed"},
        {0, 1, 3, L"red wine"},
        {0, 0, 3, L"red wine"},
        {0, 0, 3, L"red wine"}, // the end stays the end
        {FindFirst, 1, 0, L"red"},
        {Backwards, 0, 0, L"red"}, // reverses past the match: nothing before it
        {FindFirst | Backwards, 1, 3, L"red wine"},
        {Backwards, 1, 1, L"reed"},
        {Backwards, 1, 1, L"green"},
        {0, 1, 1, L"reed"}, // reverses forwards past "re" in green
    };
    int index = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(find(view.viewer, L"re", step.flags), step.result) << "step " << index;
        EXPECT_EQ(selectedRow(grid), step.row) << "step " << index;
        EXPECT_EQ(valuePaneText(view.viewer), step.cell) << "step " << index;
        ++index;
    }
    EXPECT_EQ(GetFocus(), grid);
}

TEST_F(SearchTest, MatchCaseAndWholeWords) {
    OpenViewer view(writeSample(L"case.csv", "v\r\nidx\r\nABC\r\nabc\r\n_id\r\nname id\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    EXPECT_EQ(find(view.viewer, L"abc", FindFirst), 1);
    EXPECT_EQ(selectedRow(grid), 1);
    EXPECT_EQ(find(view.viewer, L"abc", FindFirst | MatchCase), 1);
    EXPECT_EQ(selectedRow(grid), 2);
    // The last match was in row 2 and this call has no FindFirst. Row 1 lies before it, so it can
    // only be reached because the changed text restarts the search.
    EXPECT_EQ(find(view.viewer, L"ABC", MatchCase), 1); // another text starts over
    EXPECT_EQ(selectedRow(grid), 1);
    // Whole words pass over "idx" in row 0 and "_id" in row 3 and stop at "name id" in row 4.
    // Without the bit, the next search already stops at row 0.
    EXPECT_EQ(find(view.viewer, L"id", FindFirst | WholeWords), 1);
    EXPECT_EQ(selectedRow(grid), 4);
    EXPECT_EQ(find(view.viewer, L"id", FindFirst), 1);
    EXPECT_EQ(selectedRow(grid), 0);
}

TEST_F(SearchTest, NothingToSearchAnswersZero) {
    OpenViewer view(writeSample(L"none.csv", "v\r\nabc\r\n"));
    ASSERT_TRUE(view.load());
    EXPECT_EQ(find(view.viewer, L"", FindFirst), 0);
    EXPECT_EQ(find(view.viewer, L"zzz", FindFirst), 0);
    // Not a viewer: the Lister window itself, whose user data is something else entirely.
    EXPECT_EQ(find(view.lister.hwnd, L"abc", FindFirst), 0);
    EXPECT_EQ(find(nullptr, L"abc", FindFirst), 0);
}

} // namespace
