// The filter row: boxes over the header items, typing narrows the rows, keys stay in the box.
#include "grid_helpers.h"

using namespace mv::uitest;

namespace {

class FilterRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

const char* const kCities = "city,people\r\nOslo,709000\r\nBergen,291000\r\nOsaka,2750000\r\n"
                            "Tromso,77000\r\n";

TEST_F(FilterRowTest, TypingNarrowsTheRowsAndClearingRestoresThem) {
    OpenViewer view(writeSample(L"cities.csv", kCities));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    struct Case {
        int column;
        const wchar_t* filter;
        std::vector<std::wstring> cities;
    };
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
        MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&item), 2);
        EXPECT_EQ(boxRect.left, item.left) << column;
        EXPECT_EQ(boxRect.right, item.right) << column;
        EXPECT_EQ(boxRect.bottom - boxRect.top, 24) << column;
        EXPECT_LE(boxRect.bottom, gridRect.top + 2) << column;
    }
}

TEST_F(FilterRowTest, KeysTypedInABoxStayThereAndEscapeGoesToTheGrid) {
    OpenViewer view(writeSample(L"keys.csv", kCities));
    ASSERT_TRUE(view.load());
    pumpFor(550); // keys are not passed back in the first 500 ms
    HWND box = filterBox(view.viewer, 0);
    SetFocus(box);
    pressKey(box, 'N');
    pressKey(box, VK_F3);
    pumpFor(20);
    EXPECT_TRUE(view.lister.keys.empty());
    pressKey(box, VK_ESCAPE);
    pumpFor(20);
    EXPECT_EQ(GetFocus(), view.grid());
    EXPECT_TRUE(view.lister.keys.empty());
    pressKey(view.grid(), VK_ESCAPE);
    pumpFor(20);
    EXPECT_EQ(view.lister.keys, std::vector<WPARAM>{VK_ESCAPE});
}

TEST_F(FilterRowTest, LargeTablesFilterAfterAPauseAndAnotherBoxFlushesThePendingOne) {
    // 250000 rows: (a,x), (a,y), (b,x), (b,y) repeated.
    std::string text = "k,m\r\n";
    const char* const rows[] = {"a,x\r\n", "a,y\r\n", "b,x\r\n", "b,y\r\n"};
    for (int i = 0; i < 250000; ++i) {
        text += rows[i % 4];
    }
    OpenViewer view(writeSample(L"large.csv", text));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    ASSERT_EQ(rowCount(grid), 250000);
    typeFilter(view.viewer, 0, L"a");
    EXPECT_EQ(rowCount(grid), 250000); // not yet: the change waits for the pause
    typeFilter(view.viewer, 1, L"x");
    EXPECT_EQ(rowCount(grid), 125000); // the first box's change went through at once
    EXPECT_TRUE(pumpUntil([grid] { return rowCount(grid) == 62500; }, 3000));
}

} // namespace
