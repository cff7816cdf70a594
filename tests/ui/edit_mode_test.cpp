// Edit mode in the real plug-in: the cell editor and its keys, saving with Ctrl+S in each
// encoding, the save question on closing, and F2, Enter, Ctrl+X, Ctrl+E and double-clicks.
#include "edit_helpers.h"

using namespace mv::uitest;

namespace {

class EditModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({"start-mode=edit"});
    }
};

std::wstring positionPart(HWND viewer) {
    return statusText(viewer, 4);
}

bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int rowWithValue(HWND grid, int column, const std::wstring& value) {
    for (int row = 0; row < rowCount(grid); ++row) {
        if (cellText(grid, row, column) == value) {
            return row;
        }
    }
    return -1;
}

// Closes the viewer through ListCloseWindow, answering whatever question comes.
std::vector<BoxAnswers::Box> closeViewer(OpenViewer& view, std::vector<int> answers = {}) {
    BoxAnswers box(std::move(answers));
    plugin().listCloseWindow(view.viewer);
    pumpFor(10);
    return box.boxes;
}

TEST_F(EditModeTest, TheEditorLiesOverTheCellWithTheGridFontAndAllItsTextSelected) {
    OpenViewer view(writeSample(L"place.csv", "name,qty\r\napple,3\r\npear,15\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    EXPECT_TRUE(endsWith(positionPart(view.viewer), L" EDIT")) << positionPart(view.viewer);
    for (int column : {0, 1}) {
        SCOPED_TRACE(column);
        HWND editor = editCell(grid, 1, column);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(GetParent(editor), grid);
        EXPECT_EQ(windowText(editor), column == 0 ? L"pear" : L"15");
        RECT cell{};
        ListView_GetSubItemRect(grid, 1, column, LVIR_BOUNDS, &cell);
        if (column == 0) {
            cell.right = cell.left + ListView_GetColumnWidth(grid, 0); // not the whole row
        }
        RECT placed{};
        GetWindowRect(editor, &placed);
        MapWindowPoints(nullptr, grid, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, cell.left);
        EXPECT_EQ(placed.top, cell.top);
        EXPECT_EQ(placed.right, cell.right);
        EXPECT_EQ(placed.bottom, cell.bottom);
        EXPECT_EQ(SendMessageW(editor, WM_GETFONT, 0, 0), SendMessageW(grid, WM_GETFONT, 0, 0));
        DWORD start = 1;
        DWORD end = 0;
        SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, static_cast<DWORD>(windowText(editor).size()));
        EXPECT_EQ(GetFocus(), editor);
        pressKey(editor, VK_ESCAPE);
        EXPECT_EQ(cellEditor(grid), nullptr);
    }
    EXPECT_TRUE(closeViewer(view).empty());
}

TEST_F(EditModeTest, EnterStoresEscapeDiscardsAndClickingElsewhereStores) {
    const std::wstring path = writeSample(L"keys.csv", "name,qty\r\napple,3\r\npear,5\r\n");
    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();

    // The current text again changes nothing.
    typeIntoEditor(editCell(grid, 0, 1), L"3", VK_RETURN);
    EXPECT_EQ(cellEditor(grid), nullptr);
    EXPECT_TRUE(endsWith(positionPart(view.viewer), L" EDIT")) << positionPart(view.viewer);

    typeIntoEditor(editCell(grid, 0, 1), L"4", VK_RETURN);
    EXPECT_EQ(cellEditor(grid), nullptr);
    EXPECT_EQ(cellText(grid, 0, 1), L"4");
    EXPECT_TRUE(endsWith(positionPart(view.viewer), L" EDIT *")) << positionPart(view.viewer);
    EXPECT_EQ(GetFocus(), grid);

    typeIntoEditor(editCell(grid, 1, 1), L"9", VK_ESCAPE);
    EXPECT_EQ(cellEditor(grid), nullptr);
    EXPECT_EQ(cellText(grid, 1, 1), L"5");

    typeIntoEditor(editCell(grid, 1, 0), L"plum", 0);
    clickCell(grid, 0, 0);
    EXPECT_EQ(cellEditor(grid), nullptr);
    EXPECT_EQ(cellText(grid, 1, 0), L"plum");

    focusGrid(grid);
    pressCtrlKey(grid, 'S');
    EXPECT_EQ(fileBytes(path), "name,qty\r\napple,4\r\nplum,5\r\n");
    EXPECT_TRUE(endsWith(positionPart(view.viewer), L" EDIT")) << positionPart(view.viewer);
    EXPECT_TRUE(closeViewer(view).empty()); // saved: no question
}

TEST_F(EditModeTest, ARefusedJsonNumberKeepsTheEditorWithTheText) {
    const std::wstring path = writeSample(L"numbers.json", "{\"n\": 1, \"s\": \"x\"}");
    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    const int row = rowWithValue(grid, 1, L"1");
    ASSERT_GE(row, 0);
    HWND editor = editCell(grid, row, 1);
    ASSERT_NE(editor, nullptr);
    typeIntoEditor(editor, L"one", VK_RETURN);
    ASSERT_EQ(cellEditor(grid), editor);
    EXPECT_EQ(windowText(editor), L"one");
    EXPECT_TRUE(endsWith(positionPart(view.viewer), L" EDIT")) << positionPart(view.viewer);
    typeIntoEditor(editor, L"2.5", VK_RETURN);
    EXPECT_EQ(cellEditor(grid), nullptr);
    EXPECT_EQ(cellText(grid, row, 1), L"2.5");
    // Names are not values: F2 on the Name column opens nothing.
    EXPECT_EQ(editCell(grid, row, 0), nullptr);
    focusGrid(grid);
    pressCtrlKey(grid, 'S');
    EXPECT_EQ(fileBytes(path), "{\r\n  \"n\": 2.5,\r\n  \"s\": \"x\"\r\n}");
    EXPECT_TRUE(closeViewer(view).empty());
}

TEST_F(EditModeTest, KeysThatOpenTheEditorAndThoseThatDoNot) {
    OpenViewer view(writeSample(L"rows.csv", "a,b\r\n#note\r\n1,2\r\n3,4\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    // A comment row is not editable.
    EXPECT_EQ(editCell(grid, 0, 0), nullptr);

    // Enter opens the editor in edit mode; a double click on a cell too.
    clickCell(grid, 1, 1);
    focusGrid(grid);
    pressKey(grid, VK_RETURN);
    ASSERT_NE(cellEditor(grid), nullptr);
    EXPECT_EQ(windowText(cellEditor(grid)), L"2");
    pressKey(cellEditor(grid), VK_ESCAPE);
    clickCell(grid, 2, 1);
    RECT cell{};
    ListView_GetSubItemRect(grid, 2, 1, LVIR_BOUNDS, &cell);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    // The second press of a double click; its release would reach the editor now over the
    // cell, not the grid.
    SendMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ASSERT_NE(cellEditor(grid), nullptr);
    EXPECT_EQ(windowText(cellEditor(grid)), L"4");
    pressKey(cellEditor(grid), VK_ESCAPE);

    // Ctrl+E leaves edit mode: F2 and Enter open nothing, and Ctrl+R turns it on again.
    focusGrid(grid);
    pressCtrlKey(grid, 'E');
    EXPECT_FALSE(endsWith(positionPart(view.viewer), L" EDIT")) << positionPart(view.viewer);
    EXPECT_EQ(editCell(grid, 1, 1), nullptr);
    pressKey(grid, VK_RETURN);
    EXPECT_EQ(cellEditor(grid), nullptr);
    focusGrid(grid);
    pressCtrlKey(grid, 'R');
    EXPECT_TRUE(endsWith(positionPart(view.viewer), L" EDIT")) << positionPart(view.viewer);

    // Leaving edit mode commits the open edit; a modified file says so outside edit mode.
    typeIntoEditor(editCell(grid, 1, 0), L"7", 0);
    pressCtrlKey(cellEditor(grid), 'E'); // keys typed into the editor stay in the editor
    ASSERT_NE(cellEditor(grid), nullptr);
    focusGrid(grid); // the lost focus stores the value
    EXPECT_EQ(cellEditor(grid), nullptr);
    EXPECT_EQ(cellText(grid, 1, 0), L"7");
    pressCtrlKey(grid, 'E');
    EXPECT_TRUE(endsWith(positionPart(view.viewer), L" MODIFIED *")) << positionPart(view.viewer);
    closeViewer(view, {IDNO});
}

TEST_F(EditModeTest, CtrlXDeletesTheSelectedRowsInEditModeOnly) {
    const std::wstring path = writeSample(L"cut.csv", "h\r\nr0\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\r\n");
    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    // Selected out of order: the fifth, the first and the third row.
    ListView_SetItemState(grid, -1, 0, LVIS_SELECTED);
    for (int row : {4, 0, 2}) {
        ListView_SetItemState(grid, row, LVIS_SELECTED, LVIS_SELECTED);
    }
    focusGrid(grid);
    pressCtrlKey(grid, 'E');
    pressCtrlKey(grid, 'X'); // outside edit mode: nothing
    EXPECT_EQ(rowCount(grid), 6);
    pressCtrlKey(grid, 'E');
    pressCtrlKey(grid, 'X');
    EXPECT_EQ(columnCells(grid, 0), (std::vector<std::wstring>{L"r1", L"r3", L"r5"}));
    EXPECT_EQ(selectedRow(grid), -1);
    pressCtrlKey(grid, 'S');
    EXPECT_EQ(fileBytes(path), "h\r\nr1\r\nr3\r\nr5\r\n");
    EXPECT_TRUE(closeViewer(view).empty());
}

TEST_F(EditModeTest, TheMenuCommandsInsertDeleteAndSave) {
    const std::wstring path = writeSample(L"menu.csv", "a,b,c\r\n1,2,3\r\n4,5,6\r\n");
    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    const auto command = [&](int id) { SendMessageW(view.viewer, WM_COMMAND, id, 0); };
    clickCell(grid, 0, 1);
    command(5034); // Insert row below
    EXPECT_EQ(columnCells(grid, 0), (std::vector<std::wstring>{L"1", L"", L"4"}));
    EXPECT_EQ(selectedRow(grid), 1);
    {
        BoxAnswers box({IDYES});
        command(5042); // Delete column: the current column stayed b
        ASSERT_EQ(box.boxes.size(), 1u);
        EXPECT_EQ(box.boxes[0].text, L"Delete column \"b\"?");
    }
    clickCell(grid, 2, 0);
    command(5007); // Delete row(s)
    command(5041); // Save
    // The inserted row is now the last one: it is written without a line break after it.
    EXPECT_EQ(fileBytes(path), "a,c\r\n1,3\r\n,");
    command(5040); // Edit mode off
    EXPECT_FALSE(endsWith(positionPart(view.viewer), L" EDIT")) << positionPart(view.viewer);
    EXPECT_TRUE(closeViewer(view).empty());
}

TEST_F(EditModeTest, ClosingAModifiedFileAsksFirst) {
    const std::wstring path = writeSample(L"orders.csv", "id,total\r\n1,10\r\n");
    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    typeIntoEditor(editCell(grid, 0, 1), L"12", VK_RETURN);

    // Cancel, and closing the box, keep the viewer and its changes.
    for (int answer : {IDCANCEL, IDCANCEL}) {
        std::vector<BoxAnswers::Box> boxes = closeViewer(view, {answer});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, L"mirovel");
        EXPECT_EQ(boxes[0].text, L"Save changes to \"orders.csv\" before closing?");
        ASSERT_TRUE(IsWindow(view.viewer));
        EXPECT_EQ(cellText(grid, 0, 1), L"12");
    }
    // WM_CLOSE asks the same question; an open edit is committed before it is asked.
    typeIntoEditor(editCell(grid, 0, 0), L"2", 0);
    {
        BoxAnswers box({IDCANCEL});
        SendMessageW(view.viewer, WM_CLOSE, 0, 0);
        ASSERT_EQ(box.boxes.size(), 1u);
        EXPECT_EQ(box.boxes[0].text, L"Save changes to \"orders.csv\" before closing?");
    }
    ASSERT_TRUE(IsWindow(view.viewer));
    EXPECT_EQ(cellText(grid, 0, 0), L"2");
    EXPECT_EQ(fileBytes(path), "id,total\r\n1,10\r\n");
    // Yes saves, then closes.
    EXPECT_EQ(closeViewer(view, {IDYES}).size(), 1u);
    EXPECT_FALSE(IsWindow(view.viewer));
    EXPECT_EQ(fileBytes(path), "id,total\r\n2,12\r\n");

    // No closes and drops the changes.
    OpenViewer again(path);
    ASSERT_TRUE(again.load());
    typeIntoEditor(editCell(again.grid(), 0, 1), L"99", VK_RETURN);
    EXPECT_EQ(closeViewer(again, {IDNO}).size(), 1u);
    EXPECT_FALSE(IsWindow(again.viewer));
    EXPECT_EQ(fileBytes(path), "id,total\r\n2,12\r\n");
}

// Each encoding, in CSV, JSON and XML: only the edited bytes differ after a save.
TEST_F(EditModeTest, SavingKeepsTheFilesOwnEncoding) {
    struct Case {
        const wchar_t* name;
        std::string before;
        std::string after;
        const wchar_t* oldValue;
        int column;
    };
    const auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        for (char16_t unit : text) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    const std::u16string csvBefore = u"name,city\r\n\u00C5sa,K\u00F6ln\r\nBo,Berlin\r\n";
    const std::u16string csvAfter = u"name,city\r\n\u00C5sa,K\u00F6ln\r\nBo,Z\u00FCrich\r\n";
    const Case cases[] = {
        {L"utf8.csv", "name,city\r\n\xC3\x85sa,K\xC3\xB6ln\r\nBo,Berlin\r\n",
         "name,city\r\n\xC3\x85sa,K\xC3\xB6ln\r\nBo,Z\xC3\xBCrich\r\n", L"Berlin", 1},
        {L"bom.csv", "\xEF\xBB\xBFname,city\r\n\xC3\x85sa,K\xC3\xB6ln\r\nBo,Berlin\r\n",
         "\xEF\xBB\xBFname,city\r\n\xC3\x85sa,K\xC3\xB6ln\r\nBo,Z\xC3\xBCrich\r\n", L"Berlin", 1},
        {L"le.csv", utf16(csvBefore, false), utf16(csvAfter, false), L"Berlin", 1},
        {L"be.csv", utf16(csvBefore, true), utf16(csvAfter, true), L"Berlin", 1},
        {L"ansi.csv", "name,city\r\n\xC5sa,K\xF6ln\r\nBo,Berlin\r\n",
         "name,city\r\n\xC5sa,K\xF6ln\r\nBo,Z\xFCrich\r\n", L"Berlin", 1},
        {L"le.json", utf16(u"{\r\n  \"city\": \"Berlin\",\r\n  \"k\": \"K\u00F6ln\"\r\n}", false),
         utf16(u"{\r\n  \"city\": \"Z\u00FCrich\",\r\n  \"k\": \"K\u00F6ln\"\r\n}", false),
         L"Berlin", 1},
        {L"ansi.xml",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<c k=\"K\xF6ln\">Berlin</c>\r\n",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<c k=\"K\xF6ln\">Z\xFCrich</c>\r\n",
         L"Berlin", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = writeSample(c.name, c.before);
        OpenViewer view(path);
        ASSERT_TRUE(view.load());
        HWND grid = view.grid();
        const int row = rowWithValue(grid, c.column, c.oldValue);
        ASSERT_GE(row, 0);
        HWND editor = editCell(grid, row, c.column);
        ASSERT_NE(editor, nullptr);
        typeIntoEditor(editor, L"Z\u00FCrich", VK_RETURN);
        ASSERT_EQ(cellEditor(grid), nullptr);
        focusGrid(grid);
        pressCtrlKey(grid, 'S');
        EXPECT_EQ(fileBytes(path), c.after);
        EXPECT_TRUE(closeViewer(view).empty());
    }
}

} // namespace
