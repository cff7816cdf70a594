// The copy commands in the real plug-in, read back from the clipboard byte for byte: the key C
// with and without Shift and Ctrl, the menu's copy items, and "Copy node as" over selections.
#include "grid_helpers.h"

#include <string>
#include <vector>

using namespace mv::uitest;

namespace {

bool openClipboard() {
    // Another program of the run may hold the clipboard for a moment.
    return pumpUntil([] { return OpenClipboard(nullptr) != FALSE; }, 5000);
}

void putClipboard(const std::wstring& text) {
    if (!openClipboard()) {
        return;
    }
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// The clipboard's text; "<none>" when it holds no text at all.
std::wstring clipboard() {
    std::wstring text = L"<none>";
    if (!openClipboard()) {
        return L"<busy>";
    }
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
        const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
        if (units != nullptr) {
            text.assign(units, wcsnlen(units, GlobalSize(data) / sizeof(wchar_t)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void selectRows(HWND grid, std::initializer_list<int> rows) {
    ListView_SetItemState(grid, -1, 0, LVIS_SELECTED);
    for (int row : rows) {
        ListView_SetItemState(grid, row, LVIS_SELECTED, LVIS_SELECTED);
    }
}

// The key C in the grid with the modifiers held.
std::wstring pressCopy(HWND grid, std::vector<int> modifiers = {}) {
    putClipboard(L"before");
    Modifiers held(std::move(modifiers));
    pressKey(grid, 'C');
    return clipboard();
}

std::wstring menuCopy(HWND viewer, int id) {
    putClipboard(L"before");
    SendMessageW(viewer, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return clipboard();
}

const char* const kTable =
    "id,name,city\r\n1,Ada,Paris\r\n2,,Rome\r\n3,Bob,\r\n4,\"x, y\",Oslo\r\n";

TEST(CopyCommands, CellAndColumn) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"cells.csv", kTable));
    ASSERT_TRUE(open.load());
    HWND grid = open.grid();
    EXPECT_EQ(pressCopy(grid), L""); // no current cell yet: an empty text
    clickCell(grid, 3, 1);
    EXPECT_EQ(pressCopy(grid), L"x, y"); // as shown, no quotes
    EXPECT_EQ(menuCopy(open.viewer, 5000), L"x, y");
    // One selected row: the whole column; an empty cell after a text is an empty line.
    EXPECT_EQ(pressCopy(grid, {VK_CONTROL}), L"Ada\r\n\r\nBob\r\nx, y");
    clickCell(grid, 0, 2);
    EXPECT_EQ(menuCopy(open.viewer, 5002), L"Paris\r\nRome\r\n\r\nOslo");
    selectRows(grid, {1, 2});
    EXPECT_EQ(pressCopy(grid, {VK_CONTROL}), L"Rome\r\n");
    EXPECT_EQ(pressCopy(grid), L"Paris"); // C alone stays the cell without copy-column
}

TEST(CopyCommands, CopyColumnSettingMakesCCopyTheSelectedCells) {
    plugin().writeIni({"copy-column=1"});
    OpenViewer open(writeSample(L"column.csv", kTable));
    ASSERT_TRUE(open.load());
    HWND grid = open.grid();
    clickCell(grid, 0, 1);
    selectRows(grid, {1, 2, 3});
    EXPECT_EQ(pressCopy(grid), L"Bob\r\nx, y"); // the empty cell first leaves no line
    selectRows(grid, {2});
    EXPECT_EQ(pressCopy(grid), L"Ada");
}

TEST(CopyCommands, RowsInDisplayOrderWithoutHiddenColumnsOrLineNumbers) {
    plugin().writeIni({"column-delimiter=;,", "show-line-numbers=1"});
    OpenViewer open(writeSample(L"rows.csv", kTable));
    ASSERT_TRUE(open.load());
    HWND grid = open.grid();
    ASSERT_EQ(columnCount(grid), 4); // "#", id, name, city
    selectRows(grid, {0, 3});
    EXPECT_EQ(pressCopy(grid, {VK_SHIFT}), L"1;Ada;Paris\r\n4;x, y;Oslo");
    {
        Modifiers ctrl({VK_CONTROL});
        clickHeader(grid, 2); // Ctrl+Click hides "name"
    }
    ASSERT_EQ(ListView_GetColumnWidth(grid, 2), 0);
    int order[] = {0, 3, 1, 2}; // city before id
    ListView_SetColumnOrderArray(grid, 4, order);
    selectRows(grid, {0, 3});
    EXPECT_EQ(menuCopy(open.viewer, 5001), L"Paris;1\r\nOslo;4");
    selectRows(grid, {});
    EXPECT_EQ(pressCopy(grid, {VK_SHIFT}), L"");
}

TEST(CopyCommands, TabIsTheDefaultDelimiter) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"tabs.csv", kTable));
    ASSERT_TRUE(open.load());
    selectRows(open.grid(), {1});
    EXPECT_EQ(pressCopy(open.grid(), {VK_SHIFT}), L"2\t\tRome");
}

TEST(CopyCommands, JsonNodesInTheThreeFormats) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"nodes.json", "{\"name\": \"Ada\", \"tags\": [\"x\", \"y\"]}"));
    ASSERT_TRUE(open.load());
    HWND grid = open.grid();
    ASSERT_EQ(cellText(grid, 1, 0), L"name");
    selectRows(grid, {1, 2});
    EXPECT_EQ(menuCopy(open.viewer, 5060),
              L"{\r\n  \"name\": \"Ada\"\r\n}\r\n"
              L"{\r\n  \"tags\": [\r\n    \"x\",\r\n    \"y\"\r\n  ]\r\n}");
    EXPECT_EQ(menuCopy(open.viewer, 5061),
              L"<name>Ada</name>\r\n<tags>\r\n  <item>x</item>\r\n  <item>y</item>\r\n</tags>");
    selectRows(grid, {1, 2, 4});
    EXPECT_EQ(menuCopy(open.viewer, 5062), L"$.name\r\n$.tags\r\n$.tags[1]");
}

TEST(CopyCommands, XmlNodesAndAttributes) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"nodes.xml", "<r><i id=\"1\">x</i><i>y</i></r>"));
    ASSERT_TRUE(open.load());
    HWND grid = open.grid();
    ASSERT_EQ(cellText(grid, 3, 0), L"id");
    selectRows(grid, {2, 3});
    EXPECT_EQ(menuCopy(open.viewer, 5060),
              L"{\r\n  \"i\": {\r\n    \"@id\": \"1\",\r\n    \"#text\": \"x\"\r\n  }\r\n}\r\n"
              L"{\r\n  \"@id\": \"1\"\r\n}");
    EXPECT_EQ(menuCopy(open.viewer, 5061), L"<i id=\"1\">x</i>\r\nid=\"1\"");
    EXPECT_EQ(menuCopy(open.viewer, 5062), L"/r/i[1]\r\n/r/i[1]/@id");
}

TEST(CopyCommands, NodesOnADelimitedFileLeaveTheClipboard) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"flat.csv", kTable));
    ASSERT_TRUE(open.load());
    selectRows(open.grid(), {0});
    EXPECT_EQ(menuCopy(open.viewer, 5060), L"before");
}

TEST(CopyCommands, ColumnOfAMillionRows) {
    plugin().writeIni({});
    std::string bytes = "n,m\n";
    bytes.reserve(1000000 * 6);
    for (int i = 0; i < 1000000; ++i) {
        bytes += std::to_string(i % 10);
        bytes += ",x\n";
    }
    OpenViewer open(writeSample(L"million.csv", bytes));
    ASSERT_TRUE(open.viewer != nullptr && waitForLoad(open.viewer, 300000));
    HWND grid = open.grid();
    ASSERT_EQ(rowCount(grid), 1000000);
    clickCell(grid, 0, 0);
    const std::wstring column = pressCopy(grid, {VK_CONTROL});
    ASSERT_EQ(column.size(), 1000000u * 3 - 2);
    EXPECT_EQ(column.substr(0, 9), L"0\r\n1\r\n2\r\n");
    EXPECT_EQ(column.substr(column.size() - 4), L"8\r\n9");

    // Deselecting item -1 would make Wine's list view visit every item.
    ListView_SetItemState(grid, 0, 0, LVIS_SELECTED);
    // Wine's list view makes every selection change slow on a long list: a few thousand rows.
    for (int row = 0; row < 5000; ++row) {
        ListView_SetItemState(grid, row, LVIS_SELECTED, LVIS_SELECTED);
    }
    const std::wstring rows = pressCopy(grid, {VK_SHIFT});
    ASSERT_EQ(rows.size(), 5000u * 5 - 2);
    EXPECT_EQ(rows.substr(0, 12), L"0\tx\r\n1\tx\r\n2\t");
    // The viewer is still there and answers.
    EXPECT_EQ(cellText(grid, 999999, 0), L"9");
    EXPECT_EQ(statusText(open.viewer, 3), L" Rows: 1000000/1000000");
}

} // namespace
