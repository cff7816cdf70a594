// The viewer's own functions, linked into the test: the reload commands and the settings they
// write, a failed reload that keeps the document, the default tab, layout and DPI scaling.
#include "failing_new.h"
#include "linked_viewer.h"

#include "config/settings_store.h"
#include "csv/csv_model.h"
#include "table/row_view.h"
#include "ui/font_dialog.h"
#include "ui/fonts.h"
#include "ui/grid.h"
#include "ui/layout.h"
#include "ui/load.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/viewer_window.h"
#include "json/json_document.h"

#include <algorithm>
#include <string>

using namespace mv::uitest;

namespace {

// The viewer code is linked into this program: its settings come from an INI file of ours.
class ViewerFunctions : public LinkedViewerTest {
protected:
    ViewerFunctions() : LinkedViewerTest(L"reload.ini") {}
};

// The texts are computed from the state, not read from the status bar control. The tests use index
// 1 for the delimiter, 2 for the comments and 3 for the row counts.
std::u16string part(const mv::ViewerState& state, int index) {
    return mv::statusBarTexts(state)[index];
}

// The first data line, 1;2,5;3, splits differently by each delimiter: semicolons give three cells,
// the comma gives "1;2" and "5;3". The same viewer is reloaded three times, so every command
// starts from the choice left by the one before.
TEST_F(ViewerFunctions, DelimiterCommandsReloadAndRememberTheChoice) {
    mv::ViewerState& state = open(L"semi.csv", "a;b;c\r\n1;2,5;3\r\n4;5;6\r\n");
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(part(state, 1), u" Delimiter: Auto (;)");
    EXPECT_EQ(state.csvModel->columnCount(), 3);

    ASSERT_TRUE(mv::runReloadCommand(state, mv::ReloadCommand::DelimiterComma));
    EXPECT_FALSE(state.delimiterAuto);
    EXPECT_EQ(state.delimiter, u',');
    // Row 0 of the model is the header line, so the first data line is row 1.
    EXPECT_EQ(state.csvModel->cellText(1, 0), u"1;2");
    EXPECT_EQ(state.csvModel->cellText(1, 1), u"5;3");
    EXPECT_EQ(part(state, 1), u" Delimiter: ,");
    EXPECT_NE(iniText().find("default-column-delimiter=,"), std::string::npos) << iniText();

    ASSERT_TRUE(mv::runReloadCommand(state, mv::ReloadCommand::DelimiterTab));
    EXPECT_EQ(part(state, 1), u" Delimiter: TAB");
    EXPECT_NE(iniText().find("default-column-delimiter=TAB"), std::string::npos) << iniText();

    ASSERT_TRUE(mv::runReloadCommand(state, mv::ReloadCommand::DelimiterAuto));
    EXPECT_TRUE(state.delimiterAuto);
    // A delimiter of 0 in the state goes with automatic detection. The status text still names the
    // semicolon that was detected.
    EXPECT_EQ(state.delimiter, 0);
    EXPECT_EQ(part(state, 1), u" Delimiter: Auto (;)");
    // The file has three lines, but the header is not counted as a row.
    EXPECT_EQ(part(state, 3), u" Rows: 2/2");
}

TEST_F(ViewerFunctions, ConfiguredTabDelimiterInBothSpellings) {
    // The last spelling is a backslash followed by the letter t, two characters as they would be
    // typed into the INI file, not a tab character.
    for (const char* value : {"TAB", "tab", "\\t"}) {
        SCOPED_TRACE(value);
        writeIni({std::string("default-column-delimiter=") + value});
        // The sample contains one tab and one comma per line, so the configured delimiter decides
        // the split and not the lack of an alternative.
        mv::ViewerState& state = open(L"tabbed.csv", "a\tb,c\r\n1\t2,3\r\n");
        EXPECT_FALSE(state.delimiterAuto);
        EXPECT_EQ(state.csvModel->delimiter(), u'\t');
        EXPECT_EQ(part(state, 1), u" Delimiter: TAB");
        DestroyWindow(viewer_);
    }
}

// The number in parentheses counts the lines taken as comments. Automatic mode finds the two
// leading # lines, and parse mode counts none of them in the same file.
TEST_F(ViewerFunctions, CommentCommandsChangeTheMode) {
    mv::ViewerState& state = open(L"comments.csv", "# exported\r\n# by hand\r\na,b\r\n1,2\r\n");
    ASSERT_TRUE(mv::runReloadCommand(state, mv::ReloadCommand::CommentsAuto));
    EXPECT_TRUE(state.commentsAuto);
    EXPECT_EQ(state.commentsMode, 3);
    EXPECT_EQ(part(state, 2), u" Comments: auto (2)");
    ASSERT_TRUE(mv::runReloadCommand(state, mv::ReloadCommand::CommentsParse));
    EXPECT_FALSE(state.commentsAuto);
    EXPECT_EQ(part(state, 2), u" Comments: parse (0)");
}

// Read as UTF-16, the plain bytes pair up into unrelated characters: the opening 7B 22 becomes the
// single character U+227B. The text is then no JSON, so the reload fails and the old document and
// encoding must survive.
TEST_F(ViewerFunctions, FailedReloadKeepsTheDocumentAndSaysSo) {
    mv::ViewerState& state = open(L"doc.json", "{\"a\": [1, 2, 3], \"b\": \"text\"}");
    ASSERT_TRUE(state.loaded);
    ASSERT_NE(state.jsonDocument, nullptr);
    // Comparing the address proves that the very same document object is kept, not an equal one
    // parsed again.
    const mv::JsonDocument* before = state.jsonDocument.get();
    // The catcher has to exist before the command runs. The message box keeps its modal loop going
    // inside runReloadCommand, and the catcher's timer is what presses OK so that the call
    // returns.
    MessageBoxCatcher catcher;
    EXPECT_FALSE(mv::runReloadCommand(state, mv::ReloadCommand::EncodingUtf16Le));
    EXPECT_EQ(state.encodingName, u"UTF-8");
    EXPECT_EQ(state.jsonDocument.get(), before);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].title, L"mirovel");
    EXPECT_EQ(catcher.boxes[0].text, L"The file could not be reloaded.");
}

TEST_F(ViewerFunctions, ReloadThatRunsOutOfMemoryRestoresTheOldSettings) {
    // Large enough that its decoded text is the one allocation of a megabyte or more.
    std::string json = "[";
    // The file of about 700,000 bytes stays below the limit of 1,048,576, while its text at two
    // bytes per character takes about 1,400,000 and goes over it.
    while (json.size() < 700000) {
        json += "{\"name\": \"item\", \"qty\": 12},";
    }
    // The empty object follows the last comma, which keeps the array valid JSON.
    json += "{}]";
    mv::ViewerState& state = open(L"big.json", json);
    ASSERT_TRUE(state.loaded);
    const mv::JsonDocument* before = state.jsonDocument.get();
    MessageBoxCatcher catcher;
    bool reloaded = true;
    {
        mv::test::FailingNewScope scope;
        mv::test::FailingNew::failFirstOfSize(1 << 20);
        // The sample is plain ASCII and reads the same in the ANSI encoding, so the failed
        // allocation is what stops this reload, not the content.
        reloaded = mv::runReloadCommand(state, mv::ReloadCommand::EncodingAnsi);
    }
    // Confirms that the planned failure took place, so the checks below cannot pass because of
    // some other error.
    EXPECT_TRUE(mv::test::FailingNew::failed);
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(state.encodingName, u"UTF-8");
    EXPECT_EQ(state.jsonDocument.get(), before);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, L"The file could not be reloaded.");
}

TEST_F(ViewerFunctions, ReloadReadsTheFileAgainAndResetsTheCurrentCell) {
    mv::ViewerState& state = open(L"grow.csv", "a,b\r\n1,2\r\n");
    // The current cell and the search text get values first, so that their reset by the reload can
    // be seen.
    mv::setCurrentCell(state, 0, 1);
    state.searchText.assign(1, u'2');
    Plugin::writeFile(plugin().file(L"grow.csv"), "a,b\r\n1,2\r\n3,4\r\n5,6\r\n");
    ASSERT_TRUE(mv::reloadDocument(state));
    EXPECT_EQ(state.currentRow, -1);
    EXPECT_EQ(state.currentColumn, -1);
    EXPECT_TRUE(state.searchText.empty());
    // The source view is only marked as out of date here, while the grid already counts the three
    // new rows.
    EXPECT_TRUE(state.sourceStale);
    EXPECT_EQ(part(state, 3), u" Rows: 3/3");
    EXPECT_EQ(ListView_GetItemCount(state.grid), 3);
}

// Tab 0 is the grid and tab 1 the source. The setting takes effect when a viewer opens, hence a
// second viewer for the second value.
TEST_F(ViewerFunctions, DefaultTabSourceOpensOnTheSourceTab) {
    writeIni({"default-tab=Source"});
    mv::ViewerState& state = open(L"src.csv", "a,b\r\n1,2\r\n");
    EXPECT_EQ(state.currentTab, 1);
    EXPECT_EQ(TabCtrl_GetCurSel(state.tabStrip), 1);
    EXPECT_FALSE(IsWindowVisible(state.grid));
    DestroyWindow(viewer_);
    writeIni({"default-tab=grid"});
    mv::ViewerState& other = open(L"src.csv", "a,b\r\n1,2\r\n");
    EXPECT_EQ(other.currentTab, 0);
}

TEST_F(ViewerFunctions, LayoutGivesTheValuePaneHalfOfASmallContent) {
    mv::ViewerState& state = open(L"small.csv", "a,b\r\n1,2\r\n");
    RECT status{};
    GetWindowRect(state.statusBar, &status);
    // The height of the status bar is measured instead of assumed and then added to the window
    // height, so the content keeps its intended 100 pixels however high the bar is.
    const int statusHeight = status.bottom - status.top;
    // Content height 100: the pane takes 50 (half of it), not its first height of 76.
    SetWindowPos(viewer_, nullptr, 0, 0, 400, 26 + statusHeight + 100,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT pane{};
    GetWindowRect(state.valuePane, &pane);
    EXPECT_EQ(pane.bottom - pane.top, 50);
    const RECT strip = mv::splitterRect(state);
    EXPECT_EQ(strip.bottom - strip.top, 5);
    EXPECT_EQ(strip.right - strip.left, 400);
}

TEST_F(ViewerFunctions, StartModeTurnsEditModeOn) {
    // "Edit" is among the values that leave edit mode off, so a value that merely names editing is
    // not enough.
    const struct {
        const char* value;
        bool edit;
    } cases[] = {{"myedit", true}, {"1", true}, {"Edit", false}, {"default", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        writeIni({std::string("start-mode=") + c.value});
        mv::ViewerState& state = open(L"mode.csv", "a\r\n");
        EXPECT_EQ(state.editMode, c.edit);
        DestroyWindow(viewer_);
    }
}

TEST_F(ViewerFunctions, SizesFollowTheViewersDpi) {
    mv::ViewerState& state = open(L"dpi.csv", "a,b\r\n1,2\r\n");
    LOGFONTW font{};
    GetObjectW(state.gridFont.get(), sizeof(font), &font);
    // A negative height asks GDI for the character height without internal leading. 16 * 96 / 72
    // is 21.3, rounded to 21.
    EXPECT_EQ(font.lfHeight, -21); // 16 points at 96 DPI

    // As after WM_DPICHANGED on a 144-DPI monitor: fonts and every scaled size follow.
    state.dpi = 144;
    // The fonts come first because the layout takes its tab and filter row heights from the text
    // height of the grid font.
    mv::createFonts(state);
    mv::layoutViewer(state);
    GetObjectW(state.gridFont.get(), sizeof(font), &font);
    // 16 * 144 / 72 gives exactly 32.
    EXPECT_EQ(font.lfHeight, -32);
    GetObjectW(state.boldFont.get(), sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, -32);
    EXPECT_EQ(font.lfWeight, 700);
    RECT tabs{};
    GetWindowRect(state.tabStrip, &tabs);
    // The tabs are 24 scaled high and the filter row as well, or as high as the font's text.
    const int textHeight = std::max(36, static_cast<int>(state.gridTextHeight));
    // At 144 DPI the base height of 24 becomes 24 * 144 / 96 = 36, and a taller grid font replaces
    // it.
    EXPECT_EQ(tabs.bottom - tabs.top, textHeight + 3);
    RECT grid{};
    GetWindowRect(state.grid, &grid);
    // The filter row fills the space between the tabs and the grid, so the gap is its height.
    EXPECT_EQ(grid.top - tabs.bottom, textHeight);
    // The pane keeps the height it was given at 96 DPI; only a fresh pane starts at 76 scaled.
    state.valuePaneHeight = 0;
    // A stored height of 0 means that none has been chosen, so the layout falls back to its
    // starting height: 76 * 144 / 96 = 114.
    mv::layoutViewer(state);
    RECT pane{};
    GetWindowRect(state.valuePane, &pane);
    EXPECT_EQ(pane.bottom - pane.top, 114);
}

// At 28 points the tab labels and the filter boxes grow with the font instead of cutting it.
TEST_F(ViewerFunctions, TabsAndFilterRowFollowALargeFont) {
    mv::ViewerState& state = open(L"big.csv", "a,b\r\n1,2\r\n");
    mv::setFontSize(state, 28);
    TEXTMETRICW metrics{};
    int labelWidth = 0;
    {
        HDC dc = GetDC(state.tabStrip);
        // The label is measured in the bold font, and the previous font goes back into the device
        // context before it is released, so the viewer's font is not left selected there.
        HGDIOBJ old = SelectObject(dc, state.boldFont.get());
        GetTextMetricsW(dc, &metrics);
        SIZE size{};
        GetTextExtentPoint32W(dc, L"Source", 6, &size);
        labelWidth = size.cx;
        SelectObject(dc, old);
        ReleaseDC(state.tabStrip, dc);
    }
    RECT item{};
    TabCtrl_GetItemRect(state.tabStrip, 1, &item);
    EXPECT_GE(item.bottom - item.top, metrics.tmHeight);
    EXPECT_GT(item.right - item.left, labelWidth);
    RECT box{};
    GetWindowRect(GetDlgItem(viewer_, 2000), &box);
    EXPECT_GE(box.bottom - box.top, static_cast<int>(state.gridTextHeight));
    // 24 is the base height of the row at 96 DPI. Exceeding it shows that the box has grown with
    // the font.
    EXPECT_GT(box.bottom - box.top, 24);
}

TEST_F(ViewerFunctions, SplitterDragResizesOrClosesTheValuePane) {
    mv::ViewerState& state = open(L"split.csv", "a,b\r\n1,2\r\n");
    // The splitter is located anew for every drag because the first drag moves it. The press lands
    // 2 pixels below its top, inside the strip of 5. Sent messages are handled before SendMessageW
    // returns, so no pumping is needed between the steps.
    auto drag = [&](int toY) {
        const RECT strip = mv::splitterRect(state);
        const LPARAM start = MAKELPARAM(strip.left + 20, strip.top + 2);
        SendMessageW(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, start);
        SendMessageW(viewer_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(strip.left + 20, toY));
        SendMessageW(viewer_, WM_LBUTTONUP, 0, MAKELPARAM(strip.left + 20, toY));
    };
    RECT pane{};
    GetWindowRect(state.valuePane, &pane);
    // GetWindowRect gives screen coordinates, but mouse messages carry client coordinates of the
    // viewer. The bottom edge of the pane stays put during a drag, so this one rectangle serves
    // both drags.
    MapWindowPoints(nullptr, viewer_, reinterpret_cast<POINT*>(&pane), 2);
    drag(pane.bottom - 120);
    EXPECT_TRUE(state.valuePaneShown);
    // The new height is the distance from the pointer to the pane's bottom edge. The 2 pixels
    // between the top of the strip and the grab point do not enter into it.
    EXPECT_EQ(state.valuePaneHeight, 120);
    EXPECT_EQ(iniText().find("value-pane"), std::string::npos) << "a resize is not written";

    drag(pane.bottom - 10); // under 16 pixels: the pane closes and the choice is written
    EXPECT_FALSE(state.valuePaneShown);
    // The dragged height is dropped when the pane closes, so showing it again starts from the
    // default height, not from a sliver of 10 pixels.
    EXPECT_EQ(state.valuePaneHeight, 0);
    EXPECT_FALSE(IsWindowVisible(state.valuePane));
    EXPECT_NE(iniText().find("value-pane=0"), std::string::npos) << iniText();
    // A closed pane leaves an empty splitter rectangle, so there is no strip left to grab.
    const RECT none = mv::splitterRect(state);
    EXPECT_TRUE(IsRectEmpty(&none));
}

TEST_F(ViewerFunctions, FontSettingsAndZoomLimits) {
    writeIni({"font-weight=7", "font-size=47"});
    mv::ViewerState& state = open(L"zoom.csv", "a\r\n");
    // The INI file stores the weight as hundreds: 7 becomes 700. The value 10 further down is out
    // of range and gives 0.
    EXPECT_EQ(state.fontWeight, 700);
    mv::setFontSize(state, 48);
    EXPECT_EQ(state.fontSize, 48);
    EXPECT_NE(iniText().find("font-size=48"), std::string::npos) << iniText();
    mv::setFontSize(state, 49); // above 48: ignored
    EXPECT_EQ(state.fontSize, 48);
    DestroyWindow(viewer_);

    writeIni({"font-weight=10", "font-size=10"});
    mv::ViewerState& other = open(L"zoom.csv", "a\r\n");
    EXPECT_EQ(other.fontWeight, 0);
    mv::setFontSize(other, 9); // below 10: ignored
    EXPECT_EQ(other.fontSize, 10);
}

// The structure starts zeroed, so a handle that GetObjectW rejects yields height 0 and an empty
// face name instead of leftover memory.
LOGFONTW fontOf(HFONT font) {
    LOGFONTW info{};
    GetObjectW(font, sizeof(info), &info);
    return info;
}

TEST_F(ViewerFunctions, ChosenGridFontIsWrittenAndApplied) {
    // Sizes arrive in tenths of a point, lose their fraction and are held between 10 and 48: 135
    // becomes 13, 80 becomes 10 and 600 becomes 48. The weight is written as a rounded number of
    // hundreds, so 550 is stored as 6.
    const struct {
        int weight;
        int tenths;
        int size;
        const char* written;
    } cases[] = {
        {700, 120, 12, "font-weight=7"},
        {550, 135, 13, "font-weight=6"},
        {0, 80, 10, "font-weight=0"},
        {400, 600, 48, "font-weight=4"},
    };
    mv::ViewerState& state = open(L"font.csv", "a,b\r\n1.5,2\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // The second argument chooses the target: false for the grid font, true for the source
        // font.
        mv::applyChosenFont(state, false, {u"Courier New", c.weight, c.tenths});
        EXPECT_EQ(state.fontSize, c.size);
        EXPECT_EQ(state.fontFace, u"Courier New");
        // The state keeps the exact weight, such as 550, although the INI file holds the rounded
        // digit.
        EXPECT_EQ(state.fontWeight, c.weight);
        EXPECT_NE(iniText().find("font=Courier New\r\n"), std::string::npos) << iniText();
        // The line end belongs to the searched text, so a longer value that merely begins with the
        // same digits does not match.
        EXPECT_NE(iniText().find(std::string(c.written) + "\r\n"), std::string::npos) << iniText();
        EXPECT_NE(iniText().find("font-size=" + std::to_string(c.size) + "\r\n"), std::string::npos)
            << iniText();
        const LOGFONTW grid = fontOf(state.gridFont.get());
        // MulDiv rounds to the nearest pixel, which a plain integer division would not do: 13
        // points at 96 DPI are 17.3 pixels and give 17.
        EXPECT_EQ(grid.lfHeight, -MulDiv(c.size, static_cast<int>(state.dpi), 72));
        EXPECT_EQ(grid.lfWeight, c.weight);
        EXPECT_STREQ(grid.lfFaceName, L"Courier New");
        // The control must hold the new handle itself. A font created in the state but never sent
        // to the grid would pass the checks above.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(state.grid, WM_GETFONT, 0, 0)),
                  state.gridFont.get());
        EXPECT_EQ(fontOf(state.sourceFont.get()).lfHeight, grid.lfHeight); // one size for both
    }
}

TEST_F(ViewerFunctions, ChosenSourceFontKeepsTheGridFace) {
    writeIni({"font=Tahoma", "font-weight=7"});
    mv::ViewerState& state = open(L"source.csv", "a\r\n");
    // The size is shared by both fonts, so 200 tenths set 20 points for the grid as well. The face
    // goes to the source font alone, and the weight of 400 does not replace the grid's 700.
    mv::applyChosenFont(state, true, {u"Lucida Console", 400, 200});
    EXPECT_EQ(state.fontSize, 20);
    EXPECT_EQ(state.fontFace, u"Tahoma");
    EXPECT_EQ(state.fontWeight, 700);
    EXPECT_NE(iniText().find("source-font=Lucida Console\r\n"), std::string::npos) << iniText();
    EXPECT_NE(iniText().find("font-size=20\r\n"), std::string::npos) << iniText();
    EXPECT_NE(iniText().find("font-weight=7\r\n"), std::string::npos) << iniText();
    EXPECT_STREQ(fontOf(state.sourceFont.get()).lfFaceName, L"Lucida Console");
    EXPECT_EQ(fontOf(state.gridFont.get()).lfHeight, -MulDiv(20, static_cast<int>(state.dpi), 72));
}

// The dialog itself: a thread timer inside its modal loop reads the start values and confirms
// or cancels it.
class FontDialogDriver {
public:
    // Create the driver before sending the command that opens the dialog: that call returns only
    // after the dialog has closed, and the timer is what closes it.
    explicit FontDialogDriver(int button) : button_(button), timer_([this] { visit(); }) {}
    bool seen = false;
    std::wstring face;
    std::wstring size;

private:
    void visit() {
        for (HWND window : threadDialogs()) {
            // The timer may tick again before the posted button press has closed the dialog, and
            // the flag prevents a second press. threadDialogs also returns hidden windows, so
            // visibility is tested here.
            if (seen || !IsWindowVisible(window)) {
                continue;
            }
            seen = true;
            // Both boxes are read before the button is pressed, because they are destroyed
            // together with the dialog.
            face = windowText(GetDlgItem(window, 0x470)); // the face box (cmb1)
            size = windowText(GetDlgItem(window, 0x472)); // the size box (cmb3)
            // Posting lets this tick finish first. The dialog's own loop then handles the button.
            PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(button_), 0);
        }
    }
    int button_;
    // Declared last, the timer is destroyed first, so no tick can reach members that are already
    // gone.
    ThreadTimer timer_;
};

TEST_F(ViewerFunctions, FontDialogsCancelledAndConfirmed) {
    writeIni({"font=Tahoma", "font-size=14", "source-font=Tahoma"});
    mv::ViewerState& state = open(L"dialog.csv", "a\r\n");
    const std::string before = iniText();
    {
        FontDialogDriver driver(IDCANCEL);
        // Command 5071 opens the dialog for the grid font and 5072 the one for the source font.
        // The call blocks until the driver has dismissed the dialog.
        SendMessageW(viewer_, WM_COMMAND, MAKEWPARAM(5071, 0), 0);
        EXPECT_TRUE(driver.seen);
    }
    EXPECT_EQ(iniText(), before);
    // Which faces the dialog offers depends on the machine's fonts: whatever it shows when OK
    // is pressed is what must be written.
    std::wstring lastFace;
    // The grid font's dialog comes second, so lastFace ends up with the grid face, which is
    // compared with the state after the loop.
    for (const int id : {5072, 5071}) {
        SCOPED_TRACE(id);
        FontDialogDriver driver(IDOK);
        SendMessageW(viewer_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        ASSERT_TRUE(driver.seen);
        lastFace = driver.face;
        const std::string face(driver.face.begin(), driver.face.end());
        // The size shown in the dialog goes through the same limits as a chosen one, so a
        // displayed 8 is expected to be stored as 10.
        const int size = std::clamp(_wtoi(driver.size.c_str()), 10, 48);
        EXPECT_EQ(state.fontSize, size);
        EXPECT_NE(iniText().find((id == 5072 ? "source-font=" : "font=") + face + "\r\n"),
                  std::string::npos)
            << iniText();
        EXPECT_NE(iniText().find("font-size=" + std::to_string(size) + "\r\n"), std::string::npos)
            << iniText();
    }
    EXPECT_EQ(std::wstring(state.fontFace.begin(), state.fontFace.end()), lastFace);
    EXPECT_NE(iniText().find("font-weight="), std::string::npos) << iniText();
}

} // namespace
