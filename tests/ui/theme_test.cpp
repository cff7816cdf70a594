// Theme colours as a user sees them: the current cell, and the chrome of the dark themes.
#include "grid_helpers.h"

#include "config/color.h"
#include "config/themes.h"

#include <string>

using namespace mv::uitest;

namespace {

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().loaded()); }
    void TearDown() override { plugin().writeIni({}); }
};

// What the control shows at a point of its client area, freshly painted.
COLORREF pixelAt(HWND window, int x, int y) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
}

const char* const kNumbers = "id,value\r\na,1.5\r\nb,22.25\r\nc,3\r\n";

TEST_F(ThemeTest, TheCurrentCellShowsTheThemesColour) {
    for (const char* theme : {"Light", "Paper"}) {
        plugin().writeIni({std::string("theme=") + theme});
        OpenViewer view(writeSample(L"current.csv", kNumbers));
        ASSERT_TRUE(view.load());
        HWND grid = view.grid();
        clickCell(grid, 1, 0);
        RECT cell{};
        ListView_GetSubItemRect(grid, 1, 0, LVIR_BOUNDS, &cell);
        const COLORREF expected =
            mv::themeAt(std::string(theme) == "Light" ? 0 : 1)[mv::ThemeSlot::CurrentCellBack];
        // A point of the cell's background, right of its short text.
        EXPECT_EQ(pixelAt(grid, cell.left + ListView_GetColumnWidth(grid, 0) - 4, cell.top + 3),
                  expected)
            << theme;
    }
}

// No bright system colours in a dark theme: the grid lines (the list view's and those around
// the aligned numbers), the header right of its last item, the status bar and the tabs.
TEST_F(ThemeTest, DarkThemesDrawTheirChromeInTheThemesColours) {
    for (int index = 2; index < 5; ++index) {
        const mv::ThemeDef& row = mv::themeAt(index);
        const std::string name(row.name.begin(), row.name.end());
        plugin().writeIni({"theme=" + name});
        OpenViewer view(writeSample(L"chrome.csv", kNumbers));
        ASSERT_TRUE(view.load());
        HWND grid = view.grid();
        HWND header = ListView_GetHeader(grid);
        const COLORREF line =
            mv::blendColor(row[mv::ThemeSlot::Back], row[mv::ThemeSlot::Text], 48);
        RECT client{};
        GetClientRect(grid, &client);
        const int firstRight = ListView_GetColumnWidth(grid, 0);
        const int secondRight = firstRight + ListView_GetColumnWidth(grid, 1);
        // Below the rows and at the right edge of the number column, inside its row.
        EXPECT_EQ(pixelAt(grid, firstRight - 1, client.bottom - 3), line) << name;
        RECT cell{};
        ListView_GetSubItemRect(grid, 0, 1, LVIR_BOUNDS, &cell);
        EXPECT_EQ(pixelAt(grid, secondRight - 1, (cell.top + cell.bottom) / 2), line) << name;

        RECT headerClient{};
        GetClientRect(header, &headerClient);
        EXPECT_EQ(pixelAt(header, headerClient.right - 3, headerClient.bottom / 2),
                  row[mv::ThemeSlot::HeaderBack])
            << name;

        HWND status = child(view.viewer, kStatusId);
        RECT bar{};
        GetClientRect(status, &bar);
        EXPECT_EQ(pixelAt(status, bar.right - 3, bar.bottom / 2), row[mv::ThemeSlot::HeaderBack])
            << name;
        EXPECT_EQ(statusText(view.viewer, 3), L" Rows: 3/3") << name;

        // The Source tab, not selected, has no light frame round its header-coloured face.
        HWND tabs = child(view.viewer, kTabsId);
        RECT item{};
        ASSERT_TRUE(TabCtrl_GetItemRect(tabs, 1, &item));
        EXPECT_EQ(pixelAt(tabs, item.left, (item.top + item.bottom) / 2),
                  row[mv::ThemeSlot::HeaderBack])
            << name;
        EXPECT_EQ(pixelAt(tabs, (item.left + item.right) / 2, item.top),
                  row[mv::ThemeSlot::HeaderBack])
            << name;
    }
}

} // namespace
