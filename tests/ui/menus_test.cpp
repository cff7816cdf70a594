// The context menu and the status bar's menus in the real plug-in: item states read while the
// menu is open, choices driven through the menu, and the settings they write.
#include "grid_helpers.h"

#include "config/themes.h"

#include <map>
#include <string>

using namespace mv::uitest;

namespace {

// A menu is gone by the time a test checks it, so its text and state bits are copied here while it
// is open.
struct ItemState {
    std::wstring text;
    bool checked = false;
    bool grayed = false;
    bool radio = false;
};
using MenuSnapshot = std::map<UINT, ItemState>; // by command ID; submenu items included

// Walks the menu by position and goes into each submenu, so `out` ends up as one flat map. The
// entry that opens a submenu is not stored itself, which is why size checks count commands only.
// An ID met twice keeps the values read last.
void readMenu(HMENU menu, MenuSnapshot& out) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        // On input this is the room in `text`, and the call overwrites it with the length of the
        // item's text. Filling a fresh `info` for each item gives the full size back; a reused one
        // could cut the next text short.
        info.cch = 128;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) {
            continue;
        }
        if (info.hSubMenu != nullptr) {
            readMenu(info.hSubMenu, out);
            continue;
        }
        // A separator has no command behind it. Storing it would add an entry under its ID and
        // upset the tests that compare `items.size()`.
        if ((info.fType & MFT_SEPARATOR) != 0) {
            continue;
        }
        ItemState& item = out[info.wID];
        item.text = text;
        item.checked = (info.fState & MFS_CHECKED) != 0;
        item.grayed = (info.fState & MFS_GRAYED) != 0;
        // The radio mark is a type flag and not a state flag, so it is read from `fType`, and
        // MIIM_FTYPE has to be in the mask.
        item.radio = (info.fType & MFT_RADIOCHECK) != 0;
    }
}

// Inside the menu's modal loop a thread timer finds the open popup, reads it through
// MN_GETHMENU, then either closes it or presses keys in it.
class OpenMenu {
public:
    // Create this before sending the message that opens the menu: the send does not return while
    // the menu's modal loop runs, so only the timer can act in there. With no keys the menu is
    // read and closed without a choice.
    explicit OpenMenu(std::vector<WPARAM> keys = {})
        : keys_(std::move(keys)), timer_([this] { visit(); }) {}

    MenuSnapshot items;
    // Tells "no menu came up" apart from a menu without commands, as `items` is empty in both
    // cases.
    bool seen = false;
    int shownAgain = 0;

private:
    // Runs on each timer tick. As long as no popup is visible, or it does not hand out its menu
    // yet, it returns without setting `seen`, and the next tick tries again.
    void visit() {
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup == nullptr || !IsWindowVisible(popup)) {
            return;
        }
        if (seen) {
            ++shownAgain; // a menu loop after the first one: closed, and counted
            EndMenu();
            return;
        }
        auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        if (menu == nullptr) {
            return;
        }
        seen = true;
        // The items are read before EndMenu or any key, because the code that opened the menu may
        // destroy it once its loop ends.
        readMenu(menu, items);
        if (keys_.empty()) {
            EndMenu();
            return;
        }
        // The keys are posted, not sent, because the menu loop takes its keyboard input from the
        // message queue. They have to end the menu themselves, for instance with VK_RETURN: a
        // popup still up at a later visit is counted in `shownAgain` and closed.
        for (WPARAM key : keys_) {
            PostMessageW(popup, WM_KEYDOWN, key, keyLParam(key));
            PostMessageW(popup, WM_KEYUP, key, keyLParam(key, true));
        }
    }
    std::vector<WPARAM> keys_;
    // Declared last, so `keys_` and the results exist before the timer can call visit(), and the
    // timer is destroyed before them.
    ThreadTimer timer_;
};

// WM_CONTEXTMENU carries screen coordinates, hence the conversion from the client point 60,60. If
// no menu opens, the expectation fails and the map comes back empty, so a later `items.at()`
// throws.
MenuSnapshot contextMenuOf(HWND viewer) {
    OpenMenu menu;
    POINT point{60, 60};
    ClientToScreen(viewer, &point);
    SetCursorPos(point.x, point.y);
    SendMessageW(viewer, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer),
                 MAKELPARAM(point.x, point.y));
    EXPECT_TRUE(menu.seen) << "no context menu came up";
    return menu.items;
}

// A click on a part of the status bar, as the mouse gives it; the menu that opens is read and
// then closed, or driven by `keys`.
MenuSnapshot clickStatusPart(HWND viewer, int part, std::vector<WPARAM> keys = {},
                             bool right = false) {
    HWND bar = child(viewer, kStatusId);
    RECT rect{};
    SendMessageW(bar, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&rect));
    POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    POINT screen = at;
    ClientToScreen(bar, &screen);
    SetCursorPos(screen.x, screen.y);
    // Made after the cursor is in place and before the button message, as the menu may already run
    // its loop inside the first SendMessageW.
    OpenMenu menu(std::move(keys));
    SendMessageW(bar, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
                 MAKELPARAM(at.x, at.y));
    SendMessageW(bar, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    // Gives a second, late menu the chance to open and be counted before `shownAgain` is checked.
    // `seen` is not checked, since some parts have no menu and the tests expect an empty map from
    // them.
    pumpFor(20);
    EXPECT_EQ(menu.shownAgain, 0) << "one click, one menu";
    return menu.items;
}

std::string iniText() {
    return fileBytes(plugin().iniPath());
}

// The line end belongs to the search, so the value has to match to its last character:
// "default-column-delimiter=" is found only when nothing follows the equals sign, not when the
// line ends in ";".
bool iniHas(const std::string& line) {
    return iniText().find(line + "\r\n") != std::string::npos;
}

// Enabled (not greyed) state of each command, by ID.
void expectEnabled(const MenuSnapshot& items, std::initializer_list<UINT> ids, bool enabled) {
    for (UINT id : ids) {
        // Checked first because `at()` throws for a missing ID. A failed ASSERT leaves only this
        // helper: the remaining IDs are skipped, but the calling test goes on.
        ASSERT_EQ(items.count(id), 1u) << id;
        EXPECT_EQ(!items.at(id).grayed, enabled)
            << id << " " << std::string(items.at(id).text.begin(), items.at(id).text.end());
    }
}

// Returns the theme's index, which is its command ID less 5100, so a check on 5103 gives 3. The
// result is -1 when no theme is checked, and the highest index if several are.
int checkedTheme(const MenuSnapshot& items) {
    int checked = -1;
    for (UINT id = 5100; id <= 5104; ++id) {
        if (items.count(id) == 1 && items.at(id).checked) {
            EXPECT_TRUE(items.at(id).radio) << id;
            checked = static_cast<int>(id) - 5100;
        }
    }
    return checked;
}

TEST(ContextMenu, DelimitedFile) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"menu.csv", "a,b\r\n1,2\r\n3,4\r\n"));
    ASSERT_TRUE(open.load());
    const MenuSnapshot items = contextMenuOf(open.viewer);
    ASSERT_EQ(items.size(), 29u); // 21 commands, 3 in "Copy node as", 5 themes
    EXPECT_EQ(items.at(5000).text, L"Copy cell");
    EXPECT_EQ(items.at(5001).text, L"Copy row(s)\tShift+C");
    EXPECT_EQ(items.at(5072).text, L"Source font...");
    EXPECT_EQ(items.at(5062).text, L"XPath");
    expectEnabled(items, {5060, 5061, 5062, 5050, 5051, 5052, 5053, 5034, 5007, 5042}, false);
    expectEnabled(items, {5000, 5001, 5002, 5004, 5003, 5070, 5040, 5041, 5043, 5071}, true);
    EXPECT_TRUE(items.at(5004).checked);  // header row
    EXPECT_TRUE(items.at(5003).checked);  // filters
    EXPECT_TRUE(items.at(5070).checked);  // value pane
    EXPECT_FALSE(items.at(5040).checked); // edit mode
    EXPECT_FALSE(items.at(5006).checked); // line numbers
    EXPECT_FALSE(items.at(5050).checked); // outline view
    EXPECT_EQ(items.at(5103).text, L"Midnight");
    EXPECT_EQ(checkedTheme(items), 0);
}

// Takes the menu in three situations: 5007 needs only edit mode, 5034 also a current row, and 5042
// a current model column as well.
TEST(ContextMenu, EditModeEnablesRowAndColumnCommands) {
    plugin().writeIni({"start-mode=edit", "show-line-numbers=1"});
    OpenViewer open(writeSample(L"edit.csv", "a,b\r\n1,2\r\n3,4\r\n"));
    ASSERT_TRUE(open.load());
    MenuSnapshot items = contextMenuOf(open.viewer);
    EXPECT_TRUE(items.at(5040).checked);
    EXPECT_TRUE(items.at(5006).checked);
    expectEnabled(items, {5007}, true);
    expectEnabled(items, {5034, 5042}, false); // no current cell yet
    // Line numbers are on, so list column 0 is "#" and list column 2 is the file's second column,
    // "b".
    clickCell(open.grid(), 1, 2);
    items = contextMenuOf(open.viewer);
    expectEnabled(items, {5034, 5007, 5042}, true);
    // The row stays current while the column does not, so 5034 remains enabled and 5042 turns
    // grey.
    clickCell(open.grid(), 1, 0); // the "#" column is no model column
    items = contextMenuOf(open.viewer);
    expectEnabled(items, {5034}, true);
    expectEnabled(items, {5042}, false);
}

TEST(ContextMenu, TreeFiles) {
    // Edit mode is on so that the grey row and column commands below can only come from the kind
    // of file.
    plugin().writeIni({"start-mode=edit"});
    {
        OpenViewer open(writeSample(L"menu.json", "{\"a\": [1, 2], \"b\": {\"c\": 3}}"));
        ASSERT_TRUE(open.load());
        const MenuSnapshot items = contextMenuOf(open.viewer);
        EXPECT_EQ(items.at(5060).text, L"JSON");
        EXPECT_EQ(items.at(5061).text, L"XML");
        EXPECT_EQ(items.at(5062).text, L"JSON path");
        expectEnabled(items, {5060, 5061, 5062, 5050, 5051, 5052, 5053}, true);
        expectEnabled(items, {5004, 5034, 5007, 5042}, false); // always, even in edit mode
        EXPECT_TRUE(items.at(5050).checked);
    }
    {
        // The tree pane beside a record table: no outline commands, no nodes to copy.
        plugin().writeIni({"tree-outline=0"});
        OpenViewer open(writeSample(L"tree.json", "{\"a\": [{\"x\": 1}, {\"x\": 2}]}"));
        ASSERT_TRUE(open.load());
        const MenuSnapshot items = contextMenuOf(open.viewer);
        EXPECT_FALSE(items.at(5050).checked);
        expectEnabled(items, {5050}, true);
        expectEnabled(items, {5060, 5061, 5062, 5051, 5052, 5053, 5004}, false);
        // The file is JSON, yet the item reads "JSON path" only in the outline case above; beside
        // the record table it has the same label as for a CSV file.
        EXPECT_EQ(items.at(5062).text, L"XPath");
        EXPECT_EQ(clickStatusPart(open.viewer, 0).size(), 4u);
        EXPECT_TRUE(clickStatusPart(open.viewer, 1).empty());
    }
    plugin().writeIni({"start-mode=edit"});
    OpenViewer open(writeSample(L"menu.xml", "<r><i id=\"1\">x</i><i/></r>"));
    ASSERT_TRUE(open.load());
    const MenuSnapshot items = contextMenuOf(open.viewer);
    EXPECT_EQ(items.at(5062).text, L"XPath");
    expectEnabled(items, {5060, 5061, 5062, 5050, 5051, 5052}, true);
    expectEnabled(items, {5004, 5034, 5007, 5042}, false);
}

// The menu is closed without a choice, so what shows the new current column is the "Hide column"
// command sent afterwards: it has to act on column 1, the one clicked.
TEST(ContextMenu, HeaderRightClickMakesTheColumnCurrent) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"header.csv", "a,b,c\r\n1,2,3\r\n"));
    ASSERT_TRUE(open.load());
    HWND header = ListView_GetHeader(open.grid());
    RECT item{};
    Header_GetItemRect(header, 1, &item);
    POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    POINT screen = at;
    ClientToScreen(header, &screen);
    SetCursorPos(screen.x, screen.y);
    {
        OpenMenu menu;
        SendMessageW(header, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(header, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        pumpFor(20);
        EXPECT_TRUE(menu.seen);
        EXPECT_EQ(menu.shownAgain, 0);
    }
    SendMessageW(open.viewer, WM_COMMAND, MAKEWPARAM(5008, 0), 0); // "Hide column"
    // A hidden column stays in the list with width 0, so the indexes of the other columns do not
    // move.
    EXPECT_EQ(ListView_GetColumnWidth(open.grid(), 1), 0);
    EXPECT_GT(ListView_GetColumnWidth(open.grid(), 0), 0);
    SendMessageW(open.viewer, WM_COMMAND, MAKEWPARAM(5009, 0), 0); // "Show all columns"
    EXPECT_GT(ListView_GetColumnWidth(open.grid(), 1), 0);
}

// The click goes to row index 1 and column index 2. The status bar counts from one, so the
// expected text is " 2:3".
TEST(ContextMenu, RightClickInTheGridOpensItOnceOnTheClickedCell) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"cellclick.csv", "a,b,c\r\n1,2,3\r\n4,5,6\r\n"));
    ASSERT_TRUE(open.load());
    HWND grid = open.grid();
    RECT cell{};
    ListView_GetSubItemRect(grid, 1, 2, LVIR_BOUNDS, &cell);
    POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    POINT screen = at;
    ClientToScreen(grid, &screen);
    SetCursorPos(screen.x, screen.y);
    OpenMenu menu;
    // The list view watches the queue for the button's release while it tests for a drag.
    PostMessageW(grid, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(grid, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    pumpUntil([&] { return menu.seen; }, 5000);
    // Keeps the messages going after the first menu, so that a second one from the same click
    // would show up in `shownAgain`.
    pumpFor(50);
    EXPECT_TRUE(menu.seen);
    EXPECT_EQ(menu.shownAgain, 0);
    EXPECT_EQ(statusText(open.viewer, 4), L" 2:3");
}

TEST(ContextMenu, LocateByKeyAndByMenuShowsTheSourceTab) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"locate.csv", "a,b\r\n1,2\r\n"));
    ASSERT_TRUE(open.load());
    HWND tabs = child(open.viewer, kTabsId);
    clickCell(open.grid(), 0, 1);
    {
        Modifiers ctrl({VK_CONTROL});
        pressKey(open.grid(), 'L');
    }
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 1);
    // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE, so the notification is
    // built and sent by hand, as if the user had picked the tab.
    SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
    NMHDR change{tabs, static_cast<UINT_PTR>(kTabsId), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(open.viewer, WM_NOTIFY, kTabsId, reinterpret_cast<LPARAM>(&change));
    ASSERT_EQ(TabCtrl_GetCurSel(tabs), 0);
    SendMessageW(open.viewer, WM_COMMAND, MAKEWPARAM(5043, 0), 0);
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 1);
}

// The cases cover a name in other letter case, no name with `dark-theme` deciding, a name that
// wins over a contrary `dark-theme`, and an unknown name, which falls back to index 0.
TEST(ContextMenu, ThemeRadioFollowsTheSettings) {
    const struct {
        std::vector<std::string> ini;
        int expected;
    } cases[] = {
        {{"theme=midnight"}, 3},
        {{"theme=", "dark-theme=1"}, 2},
        {{"theme=Solarized Dark", "dark-theme=0"}, 4},
        {{"theme=nonsense"}, 0},
    };
    for (const auto& c : cases) {
        plugin().writeIni(c.ini);
        OpenViewer open(writeSample(L"theme.csv", "a\r\n1\r\n"));
        ASSERT_TRUE(open.load());
        EXPECT_EQ(checkedTheme(contextMenuOf(open.viewer)), c.expected) << c.ini[0];
    }
}

TEST(ContextMenu, ChoosingAThemeWritesItAndRecolours) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"recolour.csv", "a\r\n1\r\n"));
    ASSERT_TRUE(open.load());
    // 5103 is index 3, the same index that themeAt() gets below. `dark-theme` is written along
    // with the name: 1 for Midnight, 0 for Paper.
    SendMessageW(open.viewer, WM_COMMAND, MAKEWPARAM(5103, 0), 0);
    EXPECT_TRUE(iniHas("theme=Midnight")) << iniText();
    EXPECT_TRUE(iniHas("dark-theme=1")) << iniText();
    EXPECT_EQ(ListView_GetBkColor(open.grid()), mv::themeAt(3)[mv::ThemeSlot::Back]);
    EXPECT_EQ(checkedTheme(contextMenuOf(open.viewer)), 3);
    SendMessageW(open.viewer, WM_COMMAND, MAKEWPARAM(5101, 0), 0);
    EXPECT_TRUE(iniHas("theme=Paper")) << iniText();
    EXPECT_TRUE(iniHas("dark-theme=0")) << iniText();
    EXPECT_EQ(ListView_GetBkColor(open.grid()), mv::themeAt(1)[mv::ThemeSlot::Back]);
}

TEST(ContextMenu, NothingBeforeTheLoadAndNothingAfterAFailedOne) {
    plugin().writeIni({});
    {
        OpenViewer open(writeSample(L"early.csv", "a\r\n1\r\n"));
        OpenMenu menu;
        SendMessageW(open.viewer, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(open.viewer), 0);
        SendMessageW(open.viewer, WM_COMMAND, MAKEWPARAM(5003, 0), 0);
        EXPECT_FALSE(menu.seen);
        ASSERT_TRUE(open.load());
        // Looked at only after the load, so it also shows that the early filter command was
        // dropped and not kept for later.
        EXPECT_FALSE(iniHas("filter-row=0"));
    }
    // Has to exist before the viewer opens, because a message box from the failed load would
    // otherwise wait for a user.
    MessageBoxCatcher catcher;
    OpenViewer open(plugin().file(L"missing.csv"));
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(open.viewer); }));
    SendMessageW(open.viewer, WM_CONTEXTMENU, 0, 0); // a window that is gone: nothing happens
}

TEST(PartMenus, ChecksPerFile) {
    plugin().writeIni({"skip-comments=2"});
    OpenViewer open(writeSample(L"parts.csv", "a;b\r\n1;2\r\n"));
    ASSERT_TRUE(open.load());
    MenuSnapshot items = clickStatusPart(open.viewer, 0);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items.at(5011).checked); // UTF-8
    EXPECT_FALSE(items.at(5010).checked);
    items = clickStatusPart(open.viewer, 1);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.at(5022).text, L"|");
    EXPECT_EQ(items.at(5023).text, L"TAB");
    // The check follows the setting and not the delimiter found: the file is split at ";", yet
    // Auto is checked and 5021, the ";" item, is not.
    EXPECT_TRUE(items.at(5025).checked); // Auto
    EXPECT_FALSE(items.at(5021).checked);
    items = clickStatusPart(open.viewer, 2);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items.at(5032).checked); // Hide
    EXPECT_EQ(items.at(5031).text, L"Do not parse");
    EXPECT_TRUE(clickStatusPart(open.viewer, 3).empty());
    EXPECT_TRUE(clickStatusPart(open.viewer, 1, {}, true).at(5025).checked); // the right button

    OpenViewer json(writeSample(L"parts.json", "[1]"));
    ASSERT_TRUE(json.load());
    EXPECT_EQ(clickStatusPart(json.viewer, 0).size(), 4u);
    EXPECT_TRUE(clickStatusPart(json.viewer, 1).empty());
    EXPECT_TRUE(clickStatusPart(json.viewer, 2).empty());
}

// The sample holds both delimiters, and either one gives two columns. The cell text tells them
// apart: row 0, column 1 is "2,3" when split at ";" but "3" when split at ",".
TEST(PartMenus, DelimiterChoicesReloadAndAreRemembered) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"split.csv", "a;b,c\r\n1;2,3\r\n"));
    ASSERT_TRUE(open.load());
    EXPECT_EQ(statusText(open.viewer, 1), L" Delimiter: Auto (,)");
    // Auto, ",", ";": the third item.
    clickStatusPart(open.viewer, 1, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(statusText(open.viewer, 1), L" Delimiter: ;");
    EXPECT_EQ(columnCount(open.grid()), 2);
    EXPECT_EQ(cellText(open.grid(), 0, 1), L"2,3");
    EXPECT_TRUE(iniHas("default-column-delimiter=;")) << iniText();
    EXPECT_TRUE(clickStatusPart(open.viewer, 1).at(5021).checked);

    // Nothing is selected when the menu opens, so the first VK_DOWN lands on the first item and
    // five of them reach the fifth, TAB.
    clickStatusPart(open.viewer, 1, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(statusText(open.viewer, 1), L" Delimiter: TAB");
    EXPECT_TRUE(iniHas("default-column-delimiter=TAB")) << iniText();

    // Auto is the first item although its ID, 5025, is the highest in this menu. It is stored as
    // an empty value.
    clickStatusPart(open.viewer, 1, {VK_DOWN, VK_RETURN});
    EXPECT_EQ(statusText(open.viewer, 1), L" Delimiter: Auto (,)");
    EXPECT_TRUE(iniHas("default-column-delimiter=")) << iniText();
}

// Read as UTF-16LE, the bytes pair up: the opening brace and quote, 7B 22, become the single
// character U+227B, so the text is no longer JSON and the reload fails.
TEST(PartMenus, AnEncodingThatBreaksTheFileKeepsTheOldOne) {
    plugin().writeIni({});
    OpenViewer open(writeSample(L"enc.json", "{\"a\": [1, 2, 3], \"b\": \"text\"}"));
    ASSERT_TRUE(open.load());
    const int rows = rowCount(open.grid());
    MessageBoxCatcher catcher;
    // ANSI, UTF-8, UTF-16LE: the third item.
    clickStatusPart(open.viewer, 0, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    // The box may come up after the click helper has returned, so the test waits for it. The
    // ASSERT also guards `boxes[0]` below.
    ASSERT_TRUE(pumpUntil([&] { return !catcher.boxes.empty(); }));
    EXPECT_EQ(catcher.boxes[0].title, L"mirovel");
    EXPECT_EQ(catcher.boxes[0].text, L"The file could not be reloaded.");
    EXPECT_EQ(statusText(open.viewer, 0), L" UTF-8");
    EXPECT_EQ(rowCount(open.grid()), rows);
    EXPECT_TRUE(clickStatusPart(open.viewer, 0).at(5011).checked);
}

} // namespace
