// Wide tables: the columns of the first screens stand at once and the rest are appended after
// the first paint; whatever a user does while columns are still due gives what it gives after.
#include "clipboard_text.h"
#include "edit_helpers.h"

#include "ui/commands.h"

#include <string>
#include <vector>

using namespace mv::uitest;

namespace {

constexpr int kColumns = 400;

// "h0".."h399" over rows "r1c0".., every third column a number, so that decimal alignment and
// the widths of numbers take part too.
std::wstring wideSample() {
    std::string text;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (row == 0) {
                text += "h" + std::to_string(column);
            } else if (column % 3 == 2) {
                text +=
                    std::to_string((row * 7919 + column * 31) % 1000) + "." + std::to_string(row);
            } else {
                text += "r" + std::to_string(row) + "c" + std::to_string(column);
            }
            text += column + 1 < kColumns ? "," : "\r\n";
        }
    }
    return writeSample(L"wide-400.csv", text);
}

// Holds the columns beyond the first screens back until a command needs them, or lets them be
// appended as usual.
class AppendHold {
public:
    explicit AppendHold(bool hold) {
        SetEnvironmentVariableW(L"MV_COLUMN_APPEND", hold ? L"hold" : nullptr);
    }
    ~AppendHold() { SetEnvironmentVariableW(L"MV_COLUMN_APPEND", nullptr); }
    AppendHold(const AppendHold&) = delete;
    AppendHold& operator=(const AppendHold&) = delete;
};

// What a user can see of the grid after a command.
struct Seen {
    int columns = 0;
    std::vector<int> widths;
    std::vector<std::wstring> titles;
    int sortedColumn = -1;
    int rows = 0;
    std::wstring value;
    std::wstring clipboard;
    int scroll = 0;
};

Seen look(HWND viewer) {
    HWND grid = child(viewer, kGridId);
    HWND header = ListView_GetHeader(grid);
    // A command that needs no column beyond the first screens (a larger font) leaves the rest
    // due; the end of a scroll, which moves nothing, has them all stand before they are read.
    SendMessageW(grid, WM_HSCROLL, SB_ENDSCROLL, 0);
    Seen seen;
    seen.columns = columnCount(grid);
    for (int column = 0; column < seen.columns; ++column) {
        seen.widths.push_back(ListView_GetColumnWidth(grid, column));
        seen.titles.push_back(columnTitle(grid, column));
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        if (Header_GetItem(header, column, &item) &&
            (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != 0) {
            seen.sortedColumn = column;
        }
    }
    seen.rows = rowCount(grid);
    seen.value = valuePaneText(viewer);
    seen.clipboard = clipboardText();
    seen.scroll = GetScrollPos(grid, SB_HORZ);
    return seen;
}

void command(HWND viewer, int id) {
    SendMessageW(viewer, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    pumpFor(20);
}

void ctrlKey(HWND grid, WPARAM key) {
    focusGrid(grid);
    Modifiers ctrl({VK_CONTROL});
    pressKey(grid, key);
    pumpFor(20);
}

class WideColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }

    // Opens the sample with the appending held (columns stay due) or let run until all stand.
    bool open(std::unique_ptr<OpenViewer>& view, bool hold,
              const std::vector<std::string>& settings = {}) {
        plugin().writeIni(settings); // a command before may have stored one (the font size)
        AppendHold appendHold(hold);
        view = std::make_unique<OpenViewer>(wideSample());
        if (!view->load()) {
            return false;
        }
        HWND grid = view->grid();
        if (hold) {
            // The first screens only: far fewer columns than the file has.
            const int standing = columnCount(grid);
            EXPECT_GE(standing, 5);
            return standing < kColumns / 2;
        }
        return pumpUntil([grid] { return columnCount(grid) == kColumns; }, 120000);
    }
};

// Each command gives the same grid whether it ran while columns were due or after all stood.
TEST_F(WideColumnsTest, CommandsWhileColumnsAreDueMatchThoseAfter) {
    struct Case {
        const char* name;
        void (*run)(HWND viewer, HWND grid);
        std::vector<std::string> settings;
    };
    const Case cases[] = {
        {"Ctrl+Right to the last column",
         [](HWND, HWND grid) {
             clickCell(grid, 0, 0);
             ctrlKey(grid, VK_RIGHT);
         },
         {}},
        {"copy the current row",
         [](HWND viewer, HWND grid) {
             clickCell(grid, 1, 0);
             command(viewer, mv::CMD_COPY_ROWS);
         },
         {}},
        {"sort by a header click",
         [](HWND, HWND grid) {
             clickHeader(grid, 2);
             clickHeader(grid, 2);
         },
         {}},
        {"hide a column, then show all",
         [](HWND viewer, HWND grid) {
             clickCell(grid, 0, 1);
             command(viewer, mv::CMD_HIDE_COLUMN);
             command(viewer, mv::CMD_SHOW_ALL_COLUMNS);
         },
         {}},
        {"a larger font",
         [](HWND, HWND grid) {
             const LPARAM at = MAKELPARAM(40, 40);
             SendMessageW(grid, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), at);
             pumpFor(20);
         },
         {}},
        {"a filter", [](HWND viewer, HWND) { typeFilter(viewer, 1, L"r4"); }, {}},
        {"find text in the last column",
         [](HWND viewer, HWND) {
             plugin().listSearchTextW(viewer, const_cast<wchar_t*>(L"r3c399"), 1);
             pumpFor(20);
         },
         {}},
        {"scroll to the far right",
         [](HWND, HWND grid) {
             SendMessageW(grid, WM_HSCROLL, SB_RIGHT, 0);
             pumpFor(20);
         },
         {}},
        {"edit a sampled cell after a double click",
         [](HWND, HWND grid) {
             RECT cell{};
             ListView_GetSubItemRect(grid, 0, 5, LVIR_BOUNDS, &cell);
             const LPARAM at =
                 MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
             SendMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
             HWND editor = FindWindowExW(grid, nullptr, L"Edit", nullptr);
             ASSERT_NE(editor, nullptr);
             // Wider than any cell of the due columns' sample, were it measured afterwards.
             SendMessageW(editor, EM_SETSEL, 0, -1);
             SendMessageW(editor, EM_REPLACESEL, TRUE,
                          reinterpret_cast<LPARAM>(L"a much longer text than any other cell"));
             pressKey(editor, VK_RETURN);
             pumpFor(20);
             EXPECT_EQ(cellText(grid, 0, 5), L"a much longer text than any other cell");
         },
         {"start-mode=edit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OpenViewer> due;
        ASSERT_TRUE(open(due, true, c.settings));
        clearClipboard();
        c.run(due->viewer, due->grid());
        const Seen whileDue = look(due->viewer);
        {
            BoxAnswers discard({IDNO}); // an edited file is closed without saving
            due.reset();
        }

        std::unique_ptr<OpenViewer> standing;
        ASSERT_TRUE(open(standing, false, c.settings));
        clearClipboard();
        c.run(standing->viewer, standing->grid());
        const Seen after = look(standing->viewer);
        {
            BoxAnswers discard({IDNO});
            standing.reset();
        }

        EXPECT_EQ(whileDue.columns, kColumns);
        EXPECT_EQ(whileDue.columns, after.columns);
        EXPECT_EQ(whileDue.widths, after.widths);
        EXPECT_EQ(whileDue.titles, after.titles);
        EXPECT_EQ(whileDue.sortedColumn, after.sortedColumn);
        EXPECT_EQ(whileDue.rows, after.rows);
        EXPECT_EQ(whileDue.value, after.value);
        EXPECT_EQ(whileDue.clipboard, after.clipboard);
        EXPECT_EQ(whileDue.scroll, after.scroll);
    }
}

// A rebuild of the columns while some are due (here: line numbers on, then the header row
// off) gives up the old build: no column of it is appended to the new one.
TEST_F(WideColumnsTest, ARebuildWhileColumnsAreDueStartsOver) {
    std::unique_ptr<OpenViewer> view;
    ASSERT_TRUE(open(view, true));
    HWND grid = view->grid();
    {
        AppendHold appendHold(true);
        command(view->viewer, mv::CMD_LINE_NUMBERS);
        EXPECT_LT(columnCount(grid), kColumns / 2);
        command(view->viewer, mv::CMD_HEADER_ROW);
        EXPECT_LT(columnCount(grid), kColumns / 2);
    }
    clickCell(grid, 0, 1);
    ctrlKey(grid, VK_RIGHT);
    ASSERT_EQ(columnCount(grid), kColumns + 1);
    EXPECT_EQ(columnTitle(grid, 0), L"#");
    EXPECT_EQ(columnTitle(grid, kColumns), L"Column 400");
    EXPECT_EQ(valuePaneText(view->viewer), L"h399");
    EXPECT_EQ(cellText(grid, 1, kColumns), L"r1c399");
    // Nothing left to append: the count stays.
    pumpFor(200);
    EXPECT_EQ(columnCount(grid), kColumns + 1);
}

// Another file opened, and the first closed, while the first still has columns due: each
// viewer shows its own columns, and the closed one leaves nothing behind that runs.
TEST_F(WideColumnsTest, AnotherFileWhileColumnsAreDue) {
    for (const bool hold : {true, false}) {
        SCOPED_TRACE(hold ? "held" : "appending");
        AppendHold appendHold(hold);
        auto wide = std::make_unique<OpenViewer>(wideSample());
        ASSERT_TRUE(wide->load());
        OpenViewer narrow(writeSample(L"narrow.csv", "a,b,c\r\n1,2,3\r\n"));
        ASSERT_TRUE(narrow.load());
        wide.reset(); // closed with columns still due, at least when held
        pumpFor(100);
        HWND grid = narrow.grid();
        ASSERT_EQ(columnCount(grid), 3);
        EXPECT_EQ(columnTitle(grid, 2), L"c");
        EXPECT_EQ(cellText(grid, 0, 2), L"3");
    }
}

} // namespace
