// The value pane and links: the current cell's whole value, Ctrl+D, and the links found in cells.
#include "grid_helpers.h"

#include "ui/links.h"
#include "ui/value_pane.h"

using namespace mv::uitest;

namespace {

// A line feed without a carriage return before it gains one, while an existing pair and a lone
// carriage return stay as they are. In "\r\n\n" the first feed already has its return and the
// second gets one, which gives "\r\n\r\n".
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

class ValuePaneTest : public ::testing::Test {
protected:
    // The plug-in and its INI file are shared by the whole test program, and Ctrl+D writes to that
    // file, so each test starts from an INI with no keys. A failed assertion here also keeps the
    // test body from running.
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

// One quoted field holds a bare line feed and the other a full CR LF, so the same sample covers a
// break that must be converted and one that must be left alone.
const char* const kNotes =
    "name,note\r\nfirst,\"line one\nline two\"\r\nsecond,\"kept\r\nas is\"\r\n";

TEST_F(ValuePaneTest, ShowsTheCurrentCellWithItsLineBreaks) {
    OpenViewer view(writeSample(L"notes.csv", kNotes));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    EXPECT_TRUE(IsWindowVisible(child(view.viewer, kValuePaneId)));
    // Loading makes no cell current, so the pane is visible but empty until the first click.
    EXPECT_EQ(valuePaneText(view.viewer), L"");
    clickCell(grid, 0, 1);
    EXPECT_EQ(valuePaneText(view.viewer), L"line one\r\nline two");
    clickCell(grid, 1, 1);
    EXPECT_EQ(valuePaneText(view.viewer), L"kept\r\nas is");
    clickCell(grid, 1, 0);
    EXPECT_EQ(valuePaneText(view.viewer), L"second");
    // A filter that hides the current row empties the pane.
    typeFilter(view.viewer, 0, L"first");
    EXPECT_EQ(valuePaneText(view.viewer), L"");
}

TEST_F(ValuePaneTest, TheLineNumberColumnShowsTheFirstDataColumn) {
    plugin().writeIni({"show-line-numbers=1"});
    OpenViewer view(writeSample(L"numbers.csv", kNotes));
    ASSERT_TRUE(view.load());
    // With line numbers on, grid column 0 holds the row number. A click there shows the row's
    // first data value instead.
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
        // The inner block releases Ctrl as soon as the key press is delivered, so the messages
        // pumped afterwards and the later click run without it.
        Modifiers ctrl({VK_CONTROL});
        pressKey(grid, 'D');
    }
    pumpFor(20);
    EXPECT_FALSE(IsWindowVisible(pane));
    // The fallback of 7 tells a missing key apart from a written 0 or 1.
    EXPECT_EQ(GetPrivateProfileIntW(L"mirovel", L"value-pane", 7, ini.c_str()), 0u);
    RECT hidden{};
    GetWindowRect(grid, &hidden);
    EXPECT_GT(hidden.bottom, before.bottom); // the grid takes the pane's room
    // The current cell changes while the pane is hidden, so the last check can pass only if
    // showing the pane fetches the value anew.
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

} // namespace
