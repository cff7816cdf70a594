// The outline's keys and mouse in the real plug-in: opening and closing nodes, moving to the
// parent and the first child, expand and collapse all, type-ahead, clicks on the expander.
#include "grid_helpers.h"

using namespace mv::uitest;

namespace {

class OutlineKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

// Every row open: <<root>>, a, b, c, d, [0], [1], e.
const char* const kNested = "{\"a\":{\"b\":{\"c\":1}},\"d\":[1,2],\"e\":5}";

int rowNamed(HWND grid, const std::wstring& name) {
    for (int row = 0; row < rowCount(grid); ++row) {
        if (cellText(grid, row, 0) == name) {
            return row;
        }
    }
    return -1;
}

std::wstring selectedName(HWND grid) {
    const int row = selectedRow(grid);
    return row >= 0 ? cellText(grid, row, 0) : L"(none)";
}

// Makes the named row current the way a user does, by clicking its value.
void selectNamed(HWND grid, const std::wstring& name) {
    const int row = rowNamed(grid, name);
    ASSERT_GE(row, 0) << std::string(name.begin(), name.end());
    clickCell(grid, row, 1);
    ASSERT_EQ(selectedRow(grid), row);
}

void press(HWND grid, WPARAM key) {
    focusGrid(grid);
    pressKey(grid, key);
}

TEST_F(OutlineKeys, LeftAndRightCollapseExpandAndMove) {
    OpenViewer view(writeSample(L"nested.json", kNested));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    ASSERT_EQ(rowCount(grid), 8);

    const struct {
        const wchar_t* start; // the row made current first, "" to keep the selection
        WPARAM key;
        int rows;                // row count afterwards
        const wchar_t* selected; // the selected row's name afterwards
    } steps[] = {
        {L"c", VK_LEFT, 8, L"b"},               // a leaf: to its parent
        {L"", VK_LEFT, 7, L"b"},                // an expanded branch: collapses, stays on it
        {L"", VK_LEFT, 7, L"a"},                // a collapsed child: to its parent
        {L"", VK_RIGHT, 7, L"b"},               // expanded: to its first child
        {L"", VK_RIGHT, 8, L"b"},               // collapsed: expands, stays on it
        {L"", VK_RIGHT, 8, L"c"},               // expanded: to its first child
        {L"e", VK_RIGHT, 8, L"e"},              // a leaf: nothing for the outline
        {L"d", VK_SUBTRACT, 6, L"d"},           // Num -: collapses
        {L"", VK_SUBTRACT, 6, L"d"},            // Num - on a collapsed row: nothing
        {L"", VK_OEM_PLUS, 8, L"d"},            // main-keyboard plus: expands
        {L"", VK_ADD, 8, L"d"},                 // Num + on an expanded row: nothing
        {L"", VK_OEM_MINUS, 6, L"d"},           // main-keyboard minus: collapses
        {L"<<root>>", VK_LEFT, 1, L"<<root>>"}, // the expanded root collapses
        {L"", VK_LEFT, 1, L"<<root>>"},         // the collapsed root: nothing, but consumed
        {L"", VK_RIGHT, 6, L"<<root>>"},        // and opens again as it was
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << "start " << std::string(step.start, step.start + wcslen(step.start))
                     << " key " << step.key);
        if (step.start[0] != 0) {
            selectNamed(grid, step.start);
        }
        press(grid, step.key);
        EXPECT_EQ(rowCount(grid), step.rows);
        EXPECT_EQ(selectedName(grid), step.selected);
    }
    // The keys the outline takes are not handed to Lister.
    EXPECT_TRUE(view.lister.keys.empty());
}

TEST_F(OutlineKeys, AllAndSubtreeKeepTheNodeOrItsAncestor) {
    OpenViewer view(writeSample(L"all.json", kNested));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    selectNamed(grid, L"c");
    press(grid, VK_DIVIDE);       // collapse all: the root stays open
    EXPECT_EQ(rowCount(grid), 4); // <<root>>, a, d, e
    EXPECT_EQ(selectedName(grid), L"a");

    press(grid, VK_MULTIPLY);
    EXPECT_EQ(rowCount(grid), 8);
    EXPECT_EQ(selectedName(grid), L"a");

    press(grid, VK_DIVIDE);
    selectNamed(grid, L"a");
    {
        Modifiers shift({VK_SHIFT});
        press(grid, VK_MULTIPLY); // only a's subtree opens
    }
    EXPECT_EQ(rowCount(grid), 6); // <<root>>, a, b, c, d, e
    EXPECT_EQ(selectedName(grid), L"a");
    EXPECT_GE(rowNamed(grid, L"c"), 0);
    EXPECT_EQ(rowNamed(grid, L"[0]"), -1);
}

TEST_F(OutlineKeys, CharactersOfTheKeysAreSwallowedAndLettersJump) {
    OpenViewer view(writeSample(L"ahead.json", "{\"alpha\":1,\"beta\":2,\"delta\":3,\"dx\":4}"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    selectNamed(grid, L"alpha");
    for (wchar_t c : {L'*', L'+', L'-', L'/'}) {
        focusGrid(grid);
        SendMessageW(grid, WM_CHAR, c, 1);
        EXPECT_EQ(selectedName(grid), L"alpha") << static_cast<char>(c);
    }
    focusGrid(grid);
    SendMessageW(grid, WM_CHAR, L'd', 1);
    pumpFor(10);
    EXPECT_EQ(selectedName(grid), L"delta");
}

// The row's expander box at 96 DPI (the test window's), as the outline draws it.
RECT expanderOf(HWND grid, int row, int depth) {
    RECT item{};
    ListView_GetItemRect(grid, row, &item, LVIR_BOUNDS);
    const int left = item.left + 2 + 3 + 16 * depth;
    const int top = (item.top + item.bottom) / 2 - 5;
    return RECT{left, top, left + 10, top + 10};
}

void clickAt(HWND grid, int x, int y, bool twice = false) {
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(grid, WM_LBUTTONUP, 0, at);
    SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
    pumpFor(20);
    if (twice) {
        PostMessageW(grid, WM_LBUTTONUP, 0, at);
        SendMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        pumpFor(20);
    }
}

TEST_F(OutlineKeys, ClicksOnTheExpanderToggleElsewhereOnlySelect) {
    OpenViewer view(writeSample(L"click.json", kNested));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    const int b = rowNamed(grid, L"b");
    ASSERT_EQ(b, 2);
    const RECT box = expanderOf(grid, b, 2);
    const int midY = (box.top + box.bottom) / 2;
    // Just outside the 2-pixel tolerance on the left: the row is selected, nothing opens.
    selectNamed(grid, L"e");
    clickAt(grid, box.left - 3, midY);
    EXPECT_EQ(rowCount(grid), 8);
    EXPECT_EQ(selectedName(grid), L"b");
    // The tolerance's left and right edges toggle.
    clickAt(grid, box.left - 2, midY);
    EXPECT_EQ(rowCount(grid), 7);
    clickAt(grid, box.right + 1, midY);
    EXPECT_EQ(rowCount(grid), 8);
    clickAt(grid, box.right + 2, midY);
    EXPECT_EQ(rowCount(grid), 8);
    // A double click on the name toggles the node; on the expander each click toggles.
    const int a = rowNamed(grid, L"a");
    RECT name{};
    ListView_GetSubItemRect(grid, a, 0, LVIR_BOUNDS, &name);
    clickAt(grid, name.left + 70, (name.top + name.bottom) / 2, true);
    EXPECT_EQ(rowCount(grid), 6);
    EXPECT_EQ(selectedName(grid), L"a");
}

} // namespace
