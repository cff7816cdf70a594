// The filter row: boxes over the header items, typing narrows the rows, keys stay in the box.
#include "grid_helpers.h"
#include "linked_viewer.h"

#include "ui/columns.h"
#include "ui/filter_row.h"
#include "ui/fonts.h"

using namespace mv::uitest;

namespace {

// Starts each test from an INI file without setting lines. Tests that need a setting write the
// file again before they open their viewer.
class FilterRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

// The values are picked so that filters tell them apart: "os" in either case is in Oslo and Osaka
// but not in Tromso, and Bergen is the one name without an "o". As text "77000" would sort after
// "300000", so the filter >300000 passes only if the column is compared as numbers.
const char* const kCities = "city,people\r\nOslo,709000\r\nBergen,291000\r\nOsaka,2750000\r\n"
                            "Tromso,77000\r\n";

TEST_F(FilterRowTest, TypingNarrowsTheRowsAndClearingRestoresThem) {
    OpenViewer view(writeSample(L"cities.csv", kCities));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    // column is the box typed into; cities lists the first column's cells that must remain, in
    // file order, whichever column is filtered.
    struct Case {
        int column;
        const wchar_t* filter;
        std::vector<std::wstring> cities;
    };
    // The cases share one viewer and build on each other: a new text replaces the one before it in
    // the same box, and the empty text clears column 0 before column 1 is filtered.
    const Case cases[] = {
        {0, L"os", {L"Oslo", L"Osaka"}},
        {0, L"=Oslo", {L"Oslo"}},
        {0, L"!o", {L"Bergen"}},
        {0, L"", {L"Oslo", L"Bergen", L"Osaka", L"Tromso"}},
        {1, L">300000", {L"Oslo", L"Osaka"}},
        {1, L"", {L"Oslo", L"Bergen", L"Osaka", L"Tromso"}},
    };
    for (const Case& c : cases) {
        typeFilter(view.viewer, c.column, c.filter);
        EXPECT_EQ(columnCells(grid, 0), c.cities) << c.column << " " << c.filter;
    }
    // Filters of two boxes hold together.
    typeFilter(view.viewer, 0, L"o");
    // "o" leaves Oslo, Osaka and Tromso, and of these only Tromso, with 77000, is below 100000.
    typeFilter(view.viewer, 1, L"<100000");
    EXPECT_EQ(columnCells(grid, 0), (std::vector<std::wstring>{L"Tromso"}));
}

TEST_F(FilterRowTest, BoxesSitDirectlyAboveTheirHeaderItems) {
    OpenViewer view(writeSample(L"boxes.csv", kCities));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    HWND header = ListView_GetHeader(grid);
    RECT gridRect{};
    GetWindowRect(grid, &gridRect);
    for (int column = 0; column < 2; ++column) {
        HWND box = filterBox(view.viewer, column);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(IsWindowVisible(box));
        RECT boxRect{};
        GetWindowRect(box, &boxRect);
        RECT item{};
        Header_GetItemRect(header, column, &item);
        // The item's rectangle is in header coordinates and the box's in screen coordinates.
        // Mapping two points converts both corners of the rectangle at once.
        MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&item), 2);
        EXPECT_EQ(boxRect.left, item.left) << column;
        EXPECT_EQ(boxRect.right, item.right) << column;
        EXPECT_EQ(boxRect.bottom - boxRect.top, 24) << column;
        // The box may reach at most two pixels below the top edge of the grid's window.
        EXPECT_LE(boxRect.bottom, gridRect.top + 2) << column;
    }
}

TEST_F(FilterRowTest, AColumnScrolledHalfOutOfViewHasABoxOverItsVisiblePart) {
    const std::string wide(60, 'w'); // six columns at the 300-pixel cap overflow the grid
    std::string text = "a,b,c,d,e,f\r\n";
    for (int i = 0; i < 6; ++i) {
        text += wide + (i < 5 ? "," : "\r\n");
    }
    OpenViewer view(writeSample(L"scroll.csv", text));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    HWND header = ListView_GetHeader(grid);
    const int first = ListView_GetColumnWidth(grid, 0);
    // Half of the first column must be a clear distance, so that scrolling by it cuts the column
    // visibly and still leaves a part to hold a box.
    ASSERT_GT(first, 100);
    ListView_Scroll(grid, first / 2, 0);
    pumpFor(20);
    RECT client{};
    GetClientRect(grid, &client);
    MapWindowPoints(grid, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT item{};
    Header_GetItemRect(header, 0, &item);
    MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&item), 2);
    // Makes sure that the header item really starts left of the grid's view; otherwise the check
    // of the box's left edge would prove nothing about clipping.
    ASSERT_LT(item.left, client.left);
    RECT box{};
    GetWindowRect(filterBox(view.viewer, 0), &box);
    EXPECT_EQ(box.left, client.left);
    EXPECT_EQ(box.right, item.right);
    // The last column, partly right of the view, ends at the grid's edge.
    HWND last = filterBox(view.viewer, 5);
    Header_GetItemRect(header, 5, &item);
    MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&item), 2);
    // Which branch runs depends on the column widths: a column that starts at or beyond the right
    // edge has no visible part, so its box must be hidden.
    if (item.left >= client.right) {
        EXPECT_FALSE(IsWindowVisible(last));
    } else {
        GetWindowRect(last, &box);
        EXPECT_LE(box.right, client.right);
    }
}

// Whether anything but the box's background shows inside its frame (the edit control may draw
// its border inside the client area).
bool boxShowsSomething(HWND box) {
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pumpFor(30);
    RECT client{};
    GetClientRect(box, &client);
    HDC dc = GetDC(box);
    // The pixel at (2,2) stands for the background, and the first pixel of another colour ends
    // both loops. A text that covered this corner would turn the comparison round.
    const COLORREF back = GetPixel(dc, 2, 2);
    bool found = false;
    for (int y = 2; y < client.bottom - 2 && !found; ++y) {
        for (int x = 2; x < client.right - 2 && !found; ++x) {
            found = GetPixel(dc, x, y) != back;
        }
    }
    ReleaseDC(box, dc);
    return found;
}

TEST_F(FilterRowTest, TheHintShowsOnlyWhenItFits) {
    struct Case {
        std::vector<std::string> ini;
        bool shown;
    };
    // No setting gives the default hint, which fits; an empty hint leaves nothing to draw, and one
    // wider than the box must be left out altogether, not cut off.
    const Case cases[] = {
        {{}, true},
        {{"filter-hint="}, false},
        {{"filter-hint=A placeholder far too long for the narrow box"}, false},
    };
    for (const Case& c : cases) {
        plugin().writeIni(c.ini);
        OpenViewer view(writeSample(L"hint.csv", kCities));
        ASSERT_TRUE(view.load());
        // With the focus in the grid, the box has no blinking caret that the pixel search could
        // take for a hint.
        focusGrid(view.grid());
        EXPECT_EQ(boxShowsSomething(filterBox(view.viewer, 1)), c.shown)
            << (c.ini.empty() ? "default" : c.ini[0]);
    }
}

TEST_F(FilterRowTest, TheAlignmentSettingSetsTheBoxStyle) {
    struct Case {
        const char* line;
        LONG_PTR style;
    };
    // The value 5 is outside the known ones and must give the same centred box as 0.
    const Case cases[] = {{"filter-align=1", ES_RIGHT},
                          {"filter-align=-1", ES_LEFT},
                          {"filter-align=5", ES_CENTER},
                          {"filter-align=0", ES_CENTER}};
    for (const Case& c : cases) {
        plugin().writeIni({c.line});
        OpenViewer view(writeSample(L"align.csv", kCities));
        ASSERT_TRUE(view.load());
        const LONG_PTR style = GetWindowLongPtrW(filterBox(view.viewer, 0), GWL_STYLE);
        // ES_LEFT is zero, so the left-aligned case passes only when both the centre and the right
        // bit are clear.
        EXPECT_EQ(style & (ES_LEFT | ES_CENTER | ES_RIGHT), c.style) << c.line;
    }
}

TEST_F(FilterRowTest, KeysTypedInABoxStayThereAndEscapeGoesToTheGrid) {
    OpenViewer view(writeSample(L"keys.csv", kCities));
    ASSERT_TRUE(view.load());
    pumpFor(550); // keys are not passed back in the first 500 ms
    HWND box = filterBox(view.viewer, 0);
    focusOn(box);
    pressKey(box, 'N');
    focusOn(box);
    pressKey(box, VK_F3);
    pumpFor(20);
    // lister.keys holds the keys that were passed back to the lister window; neither the letter
    // nor F3 may turn up there.
    EXPECT_TRUE(view.lister.keys.empty());
    focusOn(box);
    pressKey(box, VK_ESCAPE);
    EXPECT_EQ(GetFocus(), view.grid());
    pumpFor(20);
    // The first Escape only moved the focus. The second, pressed in the grid, is the one that
    // reaches the lister.
    EXPECT_TRUE(view.lister.keys.empty());
    focusGrid(view.grid());
    pressKey(view.grid(), VK_ESCAPE);
    pumpFor(20);
    EXPECT_EQ(view.lister.keys, std::vector<WPARAM>{VK_ESCAPE});
}

TEST_F(FilterRowTest, LargeTablesFilterAfterAPauseAndAnotherBoxFlushesThePendingOne) {
    // 250000 rows: (a,x), (a,y), (b,x), (b,y) repeated.
    std::string text = "k,m\r\n";
    // Each of the four rows comes 62500 times, so "a" alone keeps 125000 rows, and "a" together
    // with "x" keeps 62500.
    const char* const rows[] = {"a,x\r\n", "a,y\r\n", "b,x\r\n", "b,y\r\n"};
    for (int i = 0; i < 250000; ++i) {
        text += rows[i % 4];
    }
    OpenViewer view(writeSample(L"large.csv", text));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    ASSERT_EQ(rowCount(grid), 250000);
    const auto typed = std::chrono::steady_clock::now();
    typeFilter(view.viewer, 0, L"a");
    // On a slow machine the pause may already be over when typeFilter returns, so the unfiltered
    // count is checked only if typing took less than 250 ms.
    if (std::chrono::steady_clock::now() - typed < std::chrono::milliseconds(250)) {
        EXPECT_EQ(rowCount(grid), 250000); // not yet: the change waits for the pause
    }
    typeFilter(view.viewer, 1, L"x");
    EXPECT_EQ(rowCount(grid), 125000); // the first box's change went through, at the latest now
    // The second box's own filter still waits for its pause, so the count is polled for up to 20
    // seconds.
    EXPECT_TRUE(pumpUntil([grid] { return rowCount(grid) == 62500; }, 20000));
}

} // namespace

namespace {

// Uses the linked viewer because the test calls the pool functions itself and compares window
// handles in ViewerState.
class FilterBoxPool : public LinkedViewerTest {
protected:
    FilterBoxPool() : LinkedViewerTest(L"pool.ini") {}
};

// The boxes made ahead while a load runs are the ones the columns then show: each in its own
// column's slot with that column's ID, the current grid font and the filter procedure (typing
// in one filters); one made with another alignment than the row has by then is not shown.
TEST_F(FilterBoxPool, PooledBoxesBecomeTheColumnsBoxes) {
    mv::ViewerState& state = open(L"pool.csv", kCities);
    mv::destroyFilterBoxes(state); // empty slots, as before the first install
    // Each call makes at most a step of progress and returns false when nothing is left to make,
    // so the loop runs until the pool is full.
    while (mv::poolNextFilterBox(state)) {
    }
    ASSERT_GE(state.filterBoxPool.size(), 2u);
    // The handles are copied first, because buildColumns empties the pool slots it takes boxes
    // from.
    const HWND pooled[2] = {state.filterBoxPool[0], state.filterBoxPool[1]};
    ASSERT_TRUE(IsWindow(pooled[0]) && IsWindow(pooled[1]));
    EXPECT_FALSE(IsWindowVisible(pooled[0]));
    mv::setFontSize(state, state.fontSize + 2); // the pool takes the new font too

    mv::buildColumns(state);
    for (int column = 0; column < 2; ++column) {
        HWND box = filterBox(viewer_, column);
        EXPECT_EQ(box, pooled[column]) << column;
        EXPECT_EQ(state.filterEdits[static_cast<size_t>(column)], pooled[column]) << column;
        EXPECT_EQ(state.filterBoxPool[static_cast<size_t>(column)], nullptr) << column;
        EXPECT_TRUE(IsWindowVisible(box)) << column;
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)),
                  state.gridFont.get())
            << column;
    }
    typeFilter(viewer_, 0, L"os");
    EXPECT_EQ(columnCells(state.grid, 0), (std::vector<std::wstring>{L"Oslo", L"Osaka"}));

    mv::destroyFilterBoxes(state);
    while (mv::poolNextFilterBox(state)) {
    }
    const HWND centred = state.filterBoxPool[0];
    // The order matters: the pool was filled under the default centred alignment, and only then
    // does the setting change, so buildColumns meets a box with an outdated style. It must destroy
    // that box and show a right-aligned one.
    writeIni({"filter-align=1"});
    mv::buildColumns(state);
    HWND box = filterBox(viewer_, 0);
    EXPECT_NE(box, centred);
    EXPECT_FALSE(IsWindow(centred));
    EXPECT_EQ(GetWindowLongPtrW(box, GWL_STYLE) & (ES_LEFT | ES_CENTER | ES_RIGHT), ES_RIGHT);
}

} // namespace
