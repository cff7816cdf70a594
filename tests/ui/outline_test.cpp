// JSON and XML in the grid's Name/Value outline: columns, the selected root, filters and Find.
#include "grid_helpers.h"

using namespace mv::uitest;

namespace {

class OutlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

int rowNamed(HWND grid, const std::wstring& name) {
    for (int row = 0; row < rowCount(grid); ++row) {
        if (cellText(grid, row, 0) == name) {
            return row;
        }
    }
    return -1;
}

TEST_F(OutlineTest, JsonOpensAsNameValueWithTheRootSelected) {
    OpenViewer view(
        writeSample(L"shop.json", "{\"name\":\"corner\",\"price\":12.5,\"tags\":[1,2]}"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    ASSERT_EQ(columnCount(grid), 2);
    EXPECT_EQ(columnTitle(grid, 0), L"Name");
    EXPECT_EQ(columnTitle(grid, 1), L"Value");
    EXPECT_GE(rowCount(grid), 4);
    EXPECT_EQ(selectedRow(grid), 0);
    EXPECT_EQ(cellText(grid, 0, 0), L"<<root>>");
    const int price = rowNamed(grid, L"price");
    ASSERT_GE(price, 0);
    EXPECT_EQ(cellText(grid, price, 1), L"12.5");
    // The value pane shows the Value column whichever column is current.
    clickCell(grid, price, 0);
    EXPECT_EQ(valuePaneText(view.viewer), L"12.5");
    // The last column takes the rest of the width.
    RECT client{};
    GetClientRect(grid, &client);
    EXPECT_GE(ListView_GetColumnWidth(grid, 0) + ListView_GetColumnWidth(grid, 1),
              client.right - 4 - 1);
    // Header clicks do not sort the outline.
    const std::wstring first = cellText(grid, 1, 0);
    clickHeader(grid, 0);
    EXPECT_EQ(cellText(grid, 1, 0), first);
}

TEST_F(OutlineTest, XmlSelectsTheRootElement) {
    OpenViewer view(writeSample(
        L"feed.xml", "<?xml version=\"1.0\"?>\r\n<feed lang=\"en\"><entry>one</entry></feed>\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    ASSERT_EQ(columnCount(grid), 2);
    const int selected = selectedRow(grid);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(cellText(grid, selected, 0), L"feed");
}

// The row count's total is what the outline shows fully expanded: a row for each node, the
// document node's included, and one for each attribute; the visible count never exceeds it.
TEST_F(OutlineTest, XmlRowCountsNeverShowMoreVisibleThanTotal) {
    OpenViewer view(
        writeSample(L"counts.xml", "<r a=\"1\" b=\"2\"><i c=\"3\">x</i><i d=\"4\" e=\"5\"/></r>"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    focusGrid(grid);
    pressKey(grid, VK_MULTIPLY); // expand all
    pumpFor(20);
    const std::wstring counts = statusText(view.viewer, 3);
    // Nodes #document, r, i, x, i and five attributes.
    EXPECT_EQ(counts.substr(counts.find(L'/')), L"/10") << counts;
    EXPECT_LE(rowCount(grid), 10);
    EXPECT_EQ(counts, L" Rows: " + std::to_wstring(rowCount(grid)) + L"/10");
}

TEST_F(OutlineTest, TheNameFilterKeepsMatchesAndTheirAncestors) {
    OpenViewer view(writeSample(
        L"filter.json",
        "{\"a\":{\"price\":1,\"other\":2},\"b\":{\"price\":3},\"c\":{\"name\":\"x\"}}"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    const int all = rowCount(grid);
    typeFilter(view.viewer, 0, L"price");
    const int filtered = rowCount(grid);
    EXPECT_LT(filtered, all);
    EXPECT_GE(rowNamed(grid, L"price"), 0);
    EXPECT_EQ(rowNamed(grid, L"other"), -1);
    EXPECT_EQ(rowNamed(grid, L"c"), -1);
    typeFilter(view.viewer, 0, L"");
    EXPECT_EQ(rowCount(grid), all);
}

TEST_F(OutlineTest, FindOpensTheNodesThatHoldTheText) {
    plugin().writeIni({"outline-expand-max=1"});
    OpenViewer view(writeSample(L"deep.json", "{\"a\":{\"b\":{\"c\":{\"d\":{\"needle\":7}}}}}"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    ASSERT_EQ(rowNamed(grid, L"needle"), -1);
    EXPECT_EQ(plugin().listSearchTextW(view.viewer, L"needle", 1), 1);
    const int row = rowNamed(grid, L"needle");
    ASSERT_GE(row, 0);
    EXPECT_EQ(selectedRow(grid), row);
}

} // namespace
