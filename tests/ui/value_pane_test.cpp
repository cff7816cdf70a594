// The value pane and links: the current cell's whole value, Ctrl+D, and the links found in cells.
#include "grid_helpers.h"

#include "ui/links.h"
#include "ui/value_pane.h"

using namespace mv::uitest;

namespace {

// A line feed gains a carriage return unless one already stands before it, so an existing pair is
// not doubled: "\r\n\n" becomes "\r\n\r\n". A carriage return on its own is left as it is.
TEST(ValuePaneText, LineFeedsGetTheirCarriageReturns) {
    struct Case {
        std::u16string_view text;
        std::u16string_view shown;
    };
    const Case cases[] = {
        {u"a\nb", u"a\r\nb"},       {u"a\r\nb", u"a\r\nb"},   {u"a\rb", u"a\rb"}, {u"\n", u"\r\n"},
        {u"a\n\nb", u"a\r\n\r\nb"}, {u"\r\n\n", u"\r\n\r\n"}, {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(mv::detail::withCrLf(c.text) == c.shown);
    }
}

// The cap counts UTF-16 units. A value of exactly cap units comes back unchanged; one unit more
// and the text is cut to cap units with an ellipsis added after them, so the result can be longer
// than the cap.
TEST(ValuePaneText, AValueBeyondTheCapIsCutOnAWholeCharacter) {
    const size_t cap = mv::detail::ValuePaneMaxUnits;
    const std::u16string plain(cap, u'a');
    EXPECT_TRUE(mv::detail::shownValue(plain) == plain);
    EXPECT_TRUE(mv::detail::shownValue(plain + u"b") == plain + u"\u2026");
    // A pair that would be split at the cap goes whole to what is cut off.
    const std::u16string pairAtCap = std::u16string(cap - 1, u'a') + u"\U0001F953" + u"z";
    // The high surrogate sits at index cap - 1 and the low one at index cap. Cutting at the cap
    // would leave half a character, so the cut moves back by one unit and cap - 1 letters remain
    // before the ellipsis.
    EXPECT_TRUE(mv::detail::shownValue(pairAtCap) == std::u16string(cap - 1, u'a') + u"\u2026");
    // Line ends of the part shown still get their carriage returns.
    const std::u16string lines = u"x\n" + std::u16string(cap, u'b');
    // The cut is measured on the source text, before carriage returns go in: "x\n" uses 2 units,
    // which leaves cap - 2 for the letters. With the added carriage return and the ellipsis the
    // result has cap + 2 units.
    EXPECT_TRUE(mv::detail::shownValue(lines) ==
                u"x\r\n" + std::u16string(cap - 2, u'b') + u"\u2026");
}

TEST(Links, TheFirstPrefixFoundWinsAndEndsAreTrimmed) {
    struct Case {
        std::u16string_view text;
        std::u16string_view link;
    };
    const Case cases[] = {
        {u"see www.example.org/a, then more", u"https://www.example.org/a"},
        {u"www.first.org and http://second.org", u"http://second.org"},
        {u"(https://example.org/x)", u"https://example.org/x"},
        {u"<a href=\"https://q.org/p?x=1\">", u"https://q.org/p?x=1"},
        {u"ftp://files.org/f.txt.;", u"ftp://files.org/f.txt"},
        {u"'http://x.org'", u"http://x.org"},
        {u"mail me at someone@host.org", u""},
        {u"HTTPS://upper.org", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        const std::u16string link = mv::findLink(c.text);
        EXPECT_TRUE(link == c.link) << std::string(c.text.begin(), c.text.end());
    }
}

// The actions are those an edit control passes to its word break procedure. WB_LEFT goes back to
// the start of a word, past several blanks if need be; without a blank it steps back one whole
// character, so index 5 in the surrogate pairs gives 4 and index 4 gives 2. An index past the end
// counts as the end: 99 in "abcdef" gives 5. WB_RIGHT finds the next word or the end of the text.
TEST(ValuePaneText, WordsEndAtBlanksAndALineWithoutOneBreaksBeforeTheEnd) {
    // U+1F953 as its surrogate pair.
    const std::u16string astral = u"\U0001F953\U0001F953\U0001F953";
    struct Case {
        std::u16string_view text;
        int index;
        int action;
        int expected;
    };
    const Case cases[] = {
        {u"ab cd ef", 7, WB_LEFT, 6},     {u"ab cd ef", 6, WB_LEFT, 3},
        {u"ab  cd", 4, WB_LEFT, 0},       {u"ab\tcd", 5, WB_LEFT, 3},
        {u"abcdef", 4, WB_LEFT, 3},       {u"abcdef", 1, WB_LEFT, 0},
        {u"abcdef", 0, WB_LEFT, 0},       {u"abcdef", 99, WB_LEFT, 5},
        {astral, 5, WB_LEFT, 4},          {astral, 4, WB_LEFT, 2},
        {astral, 2, WB_LEFT, 0},          {u"ab cd", 0, WB_RIGHT, 3},
        {u"ab   cd", 2, WB_RIGHT, 5},     {u"abcd", 1, WB_RIGHT, 4},
        {u"ab cd", 2, WB_ISDELIMITER, 1}, {u"ab\r\ncd", 3, WB_ISDELIMITER, 1},
        {u"ab cd", 1, WB_ISDELIMITER, 0}, {u"ab", 2, WB_ISDELIMITER, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mv::detail::valuePaneWordBreak(c.text, c.index, c.action), c.expected)
            << "index " << c.index << ", action " << c.action << ", "
            << std::string(c.text.begin(), c.text.end());
    }
}

class ValuePaneTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The INI is rewritten before every
    // test because some of them store settings of their own.
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

// The quotes keep both inner line breaks inside their fields. One is a bare line feed and the
// other a full pair, so the pane has to convert the first and leave the second alone.
const char* const kNotes =
    "name,note\r\nfirst,\"line one\nline two\"\r\nsecond,\"kept\r\nas is\"\r\n";

TEST_F(ValuePaneTest, ShowsTheCurrentCellWithItsLineBreaks) {
    OpenViewer view(writeSample(L"notes.csv", kNotes));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    EXPECT_TRUE(IsWindowVisible(child(view.viewer, kValuePaneId)));
    EXPECT_EQ(valuePaneText(view.viewer), L"");
    clickCell(grid, 0, 1);
    EXPECT_EQ(valuePaneText(view.viewer), L"line one\r\nline two");
    clickCell(grid, 1, 1);
    EXPECT_EQ(valuePaneText(view.viewer), L"kept\r\nas is");
    clickCell(grid, 1, 0);
    EXPECT_EQ(valuePaneText(view.viewer), L"second");
    // A filter that hides the current row empties the pane.
    typeFilter(view.viewer, 0, L"first");
    // Row 1 was current and its name is "second", which the filter text "first" does not match.
    EXPECT_EQ(valuePaneText(view.viewer), L"");
}

TEST_F(ValuePaneTest, TheLineNumberColumnShowsTheFirstDataColumn) {
    plugin().writeIni({"show-line-numbers=1"});
    OpenViewer view(writeSample(L"numbers.csv", kNotes));
    ASSERT_TRUE(view.load());
    clickCell(view.grid(), 1, 0);
    EXPECT_EQ(valuePaneText(view.viewer), L"second");
}

TEST_F(ValuePaneTest, CtrlDTwiceHidesAndShowsThePane) {
    OpenViewer view(writeSample(L"toggle.csv", kNotes));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    HWND pane = child(view.viewer, kValuePaneId);
    const std::wstring ini = plugin().iniPath();
    RECT before{};
    GetWindowRect(grid, &before);
    focusGrid(grid);
    {
        Modifiers ctrl({VK_CONTROL});
        // The block destroys the Modifiers object right after the key press, so the pumping and
        // clicks that follow run outside it.
        pressKey(grid, 'D');
    }
    pumpFor(20);
    EXPECT_FALSE(IsWindowVisible(pane));
    // The default of 7 is neither stored state, so a key missing from the INI fails this check and
    // the later one for 1.
    EXPECT_EQ(GetPrivateProfileIntW(L"mirovel", L"value-pane", 7, ini.c_str()), 0u);
    RECT hidden{};
    GetWindowRect(grid, &hidden);
    EXPECT_GT(hidden.bottom, before.bottom); // the grid takes the pane's room
    // The cell is chosen while the pane is hidden, so the text checked at the end must have been
    // fetched when the pane came back.
    clickCell(grid, 0, 0);
    {
        Modifiers ctrl({VK_CONTROL});
        pressKey(grid, 'D');
    }
    pumpFor(20);
    EXPECT_TRUE(IsWindowVisible(pane));
    EXPECT_EQ(GetPrivateProfileIntW(L"mirovel", L"value-pane", 7, ini.c_str()), 1u);
    EXPECT_EQ(valuePaneText(view.viewer), L"first"); // refreshed when shown again
}

// A value of one run of emoji, with no blank to wrap at: the pane holds it whole and wraps it
// into lines that each begin on a whole character.
TEST_F(ValuePaneTest, WrapsALongRunWithoutBlanksOnWholeCharacters) {
    std::string bacon;
    for (int i = 0; i < 1500; ++i) {
        bacon += "\xF0\x9F\xA5\x93";
    }
    OpenViewer view(writeSample(L"run.csv", "k\r\n" + bacon + "\r\n"));
    ASSERT_TRUE(view.load());
    HWND pane = child(view.viewer, kValuePaneId);
    ASSERT_TRUE(IsWindowVisible(pane));
    clickCell(view.grid(), 0, 0);
    const std::wstring text = valuePaneText(view.viewer);
    // The 1500 characters are four bytes each in the file but two UTF-16 units each in the pane,
    // which makes 3000.
    ASSERT_EQ(text.size(), 3000u);
    const int lines = static_cast<int>(SendMessageW(pane, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 1);
    for (int line = 0; line < lines; ++line) {
        const LRESULT start = SendMessageW(pane, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        ASSERT_GE(start, 0);
        ASSERT_LE(start, 3000);
        // Since every character takes two units, an even offset is the start of a character and an
        // odd one would split a pair.
        EXPECT_EQ(start % 2, 0) << "line " << line;
    }
}

// A cell of half a megabyte in one paragraph: the pane shows its first part at once rather than
// holding the viewer while the edit control wraps all of it.
TEST_F(ValuePaneTest, AHugeValueShowsItsFirstPartWithAnEllipsis) {
    std::string big(512 * 1024, 'Q');
    // Blanks at 97, 195 and so on leave words of 97 letters, so this value can be wrapped at
    // blanks, unlike the emoji run.
    for (size_t i = 97; i < big.size(); i += 98) {
        big[i] = ' ';
    }
    OpenViewer view(writeSample(L"huge.csv", "k\r\n" + big + "\r\n"));
    ASSERT_TRUE(view.load());
    clickCell(view.grid(), 0, 0);
    const std::wstring text = valuePaneText(view.viewer);
    // The value holds no line feeds, so no carriage returns are added and the length is exactly
    // the cap plus the ellipsis.
    ASSERT_EQ(text.size(), mv::detail::ValuePaneMaxUnits + 1);
    EXPECT_EQ(text.back(), L'\u2026');
    EXPECT_EQ(text.substr(0, 97), std::wstring(97, L'Q'));
}

} // namespace
