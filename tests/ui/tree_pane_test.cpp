// The tree pane beside the record table in the real plug-in: tree-outline=0, lazy branches, the
// record table following the selection, Ctrl+T both ways and the record array it opens on.
#include "grid_helpers.h"

#include "config/themes.h"

#include <fstream>

using namespace mv::uitest;

namespace {

constexpr int kTreeId = 1004;

class TreePane : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

HWND treeOf(const OpenViewer& view) {
    return child(view.viewer, kTreeId);
}

std::wstring itemText(HWND tree, HTREEITEM item) {
    wchar_t buffer[256] = {};
    TVITEMW data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = buffer;
    data.cchTextMax = 256;
    TreeView_GetItem(tree, &data);
    return buffer;
}

std::vector<std::wstring> childTexts(HWND tree, HTREEITEM item) {
    std::vector<std::wstring> texts;
    for (HTREEITEM c = TreeView_GetChild(tree, item); c != nullptr;
         c = TreeView_GetNextSibling(tree, c)) {
        texts.push_back(itemText(tree, c));
    }
    return texts;
}

HTREEITEM childNamed(HWND tree, HTREEITEM item, const std::wstring& text) {
    for (HTREEITEM c = TreeView_GetChild(tree, item); c != nullptr;
         c = TreeView_GetNextSibling(tree, c)) {
        if (itemText(tree, c) == text) {
            return c;
        }
    }
    return nullptr;
}

// A branch shows its button before it holds any item: the tree view asks it to fill itself.
bool markedAsBranch(HWND tree, HTREEITEM item) {
    TVITEMW data{};
    data.mask = TVIF_CHILDREN;
    data.hItem = item;
    TreeView_GetItem(tree, &data);
    return data.cChildren > 0;
}

bool expanded(HWND tree, HTREEITEM item) {
    return (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

std::vector<std::wstring> titles(HWND grid) {
    std::vector<std::wstring> all;
    for (int c = 0; c < columnCount(grid); ++c) {
        all.push_back(columnTitle(grid, c));
    }
    return all;
}

std::string iniText() {
    const std::wstring path = plugin().iniPath();
    std::ifstream in(std::string(path.begin(), path.end()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void pressCtrlT(HWND grid) {
    focusGrid(grid);
    Modifiers ctrl({VK_CONTROL});
    pressKey(grid, 'T');
}

// The record array, three levels below the root, holds five objects.
const char* const kDeep = "{\"meta\":{\"v\":1},\"data\":{\"inner\":{\"rows\":["
                          "{\"a\":1,\"b\":2},{\"a\":3,\"c\":4},{\"a\":5},{\"a\":6},{\"a\":7}]}}}";

TEST_F(TreePane, TreeOutlineZeroOpensInTheTreePaneFilledLazily) {
    plugin().writeIni({"tree-outline=0"});
    OpenViewer view(writeSample(L"deep.json", kDeep));
    ASSERT_TRUE(view.load());
    HWND tree = treeOf(view);
    HWND grid = view.grid();
    ASSERT_TRUE(IsWindowVisible(tree));
    RECT pane{};
    GetWindowRect(tree, &pane);
    EXPECT_EQ(pane.right - pane.left, 250); // min(half the width, 250)

    HTREEITEM root = TreeView_GetRoot(tree);
    EXPECT_EQ(itemText(tree, root), L"<<root>>");
    EXPECT_TRUE(expanded(tree, root));
    EXPECT_EQ(childTexts(tree, root), (std::vector<std::wstring>{L"meta", L"data"}));
    // The first child is selected and its members are the table.
    HTREEITEM meta = TreeView_GetSelection(tree);
    EXPECT_EQ(itemText(tree, meta), L"meta");
    EXPECT_EQ(titles(grid), (std::vector<std::wstring>{L"Attribute", L"Value"}));
    EXPECT_EQ(cellText(grid, 0, 0), L"v");
    EXPECT_EQ(statusText(view.viewer, 1), L" JSON");
    EXPECT_EQ(statusText(view.viewer, 2), L" OBJECT");

    // A branch not yet opened holds no items; opening it fills it once.
    HTREEITEM data = childNamed(tree, root, L"data");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(childTexts(tree, data).empty());
    EXPECT_TRUE(markedAsBranch(tree, data));
    TreeView_Expand(tree, data, TVE_EXPAND);
    EXPECT_EQ(childTexts(tree, data), (std::vector<std::wstring>{L"inner"}));
    TreeView_Expand(tree, data, TVE_COLLAPSE);
    TreeView_Expand(tree, data, TVE_EXPAND);
    EXPECT_EQ(childTexts(tree, data), (std::vector<std::wstring>{L"inner"}));

    HTREEITEM inner = childNamed(tree, data, L"inner");
    TreeView_Expand(tree, inner, TVE_EXPAND);
    HTREEITEM rows = childNamed(tree, inner, L"rows");
    ASSERT_NE(rows, nullptr);
    TreeView_Expand(tree, rows, TVE_EXPAND);
    EXPECT_EQ(childTexts(tree, rows),
              (std::vector<std::wstring>{L"[0]", L"[1]", L"[2]", L"[3]", L"[4]"}));
    // The record table follows the selection: one row per object, one column per key.
    TreeView_SelectItem(tree, rows);
    EXPECT_EQ(titles(grid), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(rowCount(grid), 5);
    EXPECT_EQ(cellText(grid, 1, 0), L"3");
    EXPECT_EQ(cellText(grid, 1, 1), L"N/A");
    EXPECT_EQ(statusText(view.viewer, 2), L" ARRAY");
    EXPECT_EQ(statusText(view.viewer, 3), L" Rows: 5/5");
}

TEST_F(TreePane, TheSameNodeSelectedAgainKeepsItsTable) {
    plugin().writeIni({"tree-outline=0"});
    OpenViewer view(writeSample(L"again.json", "[{\"k\":\"x\"},{\"k\":\"y\"},{\"k\":\"xy\"}]"));
    ASSERT_TRUE(view.load());
    HWND tree = treeOf(view);
    HWND grid = view.grid();
    HTREEITEM root = TreeView_GetRoot(tree);
    TreeView_SelectItem(tree, root);
    ASSERT_EQ(rowCount(grid), 3);
    typeFilter(view.viewer, 0, L"x");
    ASSERT_EQ(rowCount(grid), 2);
    // The tree's notification for the same item again, as a second click on it sends it.
    NMTREEVIEWW change{};
    change.hdr.hwndFrom = tree;
    change.hdr.idFrom = kTreeId;
    change.hdr.code = TVN_SELCHANGEDW;
    change.itemNew.hItem = root;
    SendMessageW(view.viewer, WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(rowCount(grid), 2);
    EXPECT_EQ(windowText(filterBox(view.viewer, 0)), L"x");
}

TEST_F(TreePane, CtrlTOpensTheRecordArrayAndComesBack) {
    OpenViewer view(writeSample(L"switch.json", kDeep));
    ASSERT_TRUE(view.load());
    HWND tree = treeOf(view);
    HWND grid = view.grid();
    ASSERT_FALSE(IsWindowVisible(tree));
    EXPECT_EQ(titles(grid), (std::vector<std::wstring>{L"Name", L"Value"}));
    const std::wstring position = statusText(view.viewer, 4);
    EXPECT_NE(position.find(L"   5 records: Ctrl+T for table"), std::wstring::npos)
        << std::string(position.begin(), position.end());

    pressCtrlT(grid);
    ASSERT_TRUE(IsWindowVisible(tree));
    HTREEITEM selected = TreeView_GetSelection(tree);
    EXPECT_EQ(itemText(tree, selected), L"rows");
    for (HTREEITEM up = TreeView_GetParent(tree, selected); up != nullptr;
         up = TreeView_GetParent(tree, up)) {
        EXPECT_TRUE(expanded(tree, up));
    }
    EXPECT_EQ(titles(grid), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(rowCount(grid), 5);
    EXPECT_NE(iniText().find("tree-outline=0"), std::string::npos) << iniText();

    pressCtrlT(grid);
    EXPECT_FALSE(IsWindowVisible(tree));
    EXPECT_EQ(titles(grid), (std::vector<std::wstring>{L"Name", L"Value"}));
    EXPECT_EQ(cellText(grid, 0, 0), L"<<root>>");
    EXPECT_EQ(statusText(view.viewer, 1), L" JSON outline");
    EXPECT_NE(iniText().find("tree-outline=1"), std::string::npos) << iniText();
    EXPECT_TRUE(view.lister.keys.empty());
}

TEST_F(TreePane, XmlShowsElementsAndTextButNoAttributes) {
    plugin().writeIni({"tree-outline=0"});
    OpenViewer view(writeSample(L"books.xml",
                                "<?xml version=\"1.0\"?>\r\n<!-- shelf -->\r\n<shelf id=\"s1\">"
                                "<book id=\"1\"><t>One</t></book><book id=\"2\"><t>Two</t></book>"
                                "note</shelf>\r\n"));
    ASSERT_TRUE(view.load());
    HWND tree = treeOf(view);
    HWND grid = view.grid();
    HTREEITEM root = TreeView_GetRoot(tree);
    EXPECT_EQ(itemText(tree, root), L"#DOCUMENT");
    HTREEITEM shelf = TreeView_GetSelection(tree);
    EXPECT_EQ(itemText(tree, shelf), L"shelf");
    EXPECT_TRUE(expanded(tree, shelf));
    EXPECT_EQ(childTexts(tree, shelf), (std::vector<std::wstring>{L"book", L"book", L"#TEXT"}));
    // The two books are the records, their attributes and children the columns.
    EXPECT_EQ(rowCount(grid), 2);
    EXPECT_EQ(statusText(view.viewer, 2), L" shelf");
    // A book whose children are text-only elements is a branch, t itself is not.
    HTREEITEM book = TreeView_GetChild(tree, shelf);
    EXPECT_TRUE(childTexts(tree, book).empty());
    EXPECT_TRUE(markedAsBranch(tree, book));
    TreeView_Expand(tree, book, TVE_EXPAND);
    HTREEITEM t = TreeView_GetChild(tree, book);
    EXPECT_EQ(itemText(tree, t), L"t");
    EXPECT_EQ(TreeView_GetChild(tree, t), nullptr);
    EXPECT_FALSE(markedAsBranch(tree, t));
}

TEST_F(TreePane, MalformedDocumentsNameTheirRoot) {
    plugin().writeIni({"tree-outline=0"});
    OpenViewer xml(writeSample(L"broken.xml", "<a></b></a>"));
    ASSERT_TRUE(xml.load());
    EXPECT_EQ(itemText(treeOf(xml), TreeView_GetRoot(treeOf(xml))), L"<<malformed>>");
    plugin().writeIni({"tree-outline=0", "parse-mode=1"});
    // Two values side by side: recovered as one array of both.
    OpenViewer json(writeSample(L"broken.json", "{\"a\":1} {\"b\":2}"));
    ASSERT_TRUE(json.load());
    HWND tree = treeOf(json);
    EXPECT_EQ(itemText(tree, TreeView_GetRoot(tree)), L"<<malformed>>");
    EXPECT_EQ(childTexts(tree, TreeView_GetRoot(tree)),
              (std::vector<std::wstring>{L"[0]", L"[1]"}));
    EXPECT_EQ(statusText(json.viewer, 1), L" JSON (malformed)");
}

TEST_F(TreePane, HugeBranchesOpenWithoutHanging) {
    // A root array and an element of many children: the branch the tree pane opens at once is
    // filled whole, and the viewer answers afterwards. (The sizes stay below the benchmark's
    // million: Wine's tree view frees its items in time by the square of their count.)
    plugin().writeIni({"tree-outline=0"});
    std::string json = "[0";
    for (int i = 1; i < 200000; ++i) {
        json += ",1";
    }
    json += "]";
    OpenViewer array(writeSample(L"million.json", json));
    ASSERT_TRUE(waitForLoad(array.viewer, 180000));
    HWND tree = treeOf(array);
    EXPECT_EQ(TreeView_GetCount(tree), 200001u);
    // The first element is selected: its table is its one value.
    EXPECT_EQ(itemText(tree, TreeView_GetSelection(tree)), L"[0]");
    EXPECT_EQ(cellText(array.grid(), 0, 0), L"0");

    std::string xml = "<r>";
    for (int i = 0; i < 100000; ++i) {
        xml += "<i/>";
    }
    xml += "</r>";
    OpenViewer element(writeSample(L"wide.xml", xml));
    ASSERT_TRUE(waitForLoad(element.viewer, 180000));
    tree = treeOf(element);
    EXPECT_EQ(itemText(tree, TreeView_GetSelection(tree)), L"r");
    EXPECT_EQ(TreeView_GetCount(tree), 100002u);
    EXPECT_EQ(rowCount(element.grid()), 100000);
    EXPECT_EQ(statusText(element.viewer, 3), L" Rows: 100000/100000");
}

TEST_F(TreePane, TheSelectedItemStaysReadableWithoutTheFocus) {
    plugin().writeIni({"tree-outline=0", "theme=Dark"});
    OpenViewer view(writeSample(L"dark.json", kDeep));
    ASSERT_TRUE(view.load());
    HWND tree = treeOf(view);
    focusGrid(view.grid());
    HTREEITEM selected = TreeView_GetSelection(tree);
    RECT text{};
    ASSERT_TRUE(TreeView_GetItemRect(tree, selected, &text, TRUE));
    RECT client{};
    GetClientRect(tree, &client);
    HDC screen = GetDC(tree);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(tree, screen);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    PrintWindow(tree, memory, PW_CLIENTONLY);
    const COLORREF back = GetPixel(memory, text.left + 1, text.top + 1);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    const mv::ThemeDef& dark = mv::themeAt(2);
    EXPECT_EQ(back, dark[mv::ThemeSlot::SelectionBack]);
}

} // namespace
