// The viewer shell through the real plug-in: loading label, tabs, status bar, keys back to
// Lister, load errors, closing while loading, several viewers, the help text.
#include "ui_harness.h"

#include "config/help_text.h"
#include "ui/help_window.h"
#include "ui/load.h"

#include <psapi.h>

#include <algorithm>
#include <string>

using namespace mv::uitest;

namespace {

// Four lines, the first of them a header, so the tests that load this sample with the default
// settings expect three data rows.
const char* const kStations = "id,name,score\r\n"
                              "1,Harbour Gate,12.5\r\n"
                              "2,Old Mill Road,7\r\n"
                              "3,Kestrel Park,19.25\r\n";

std::wstring writeSample(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = plugin().file(name);
    Plugin::writeFile(path, bytes);
    return path;
}

class ViewerShell : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body. Rewriting the INI here keeps the settings one
    // test stores from reaching the next.
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded()) << "mirovel.wlx64 could not be loaded beside the test";
        plugin().writeIni({});
    }
};

// The load runs from the message loop, so listLoadW returns a viewer that has not begun loading.
// Everything up to waitForLoad relies on no message being pumped in between; a pump there could
// start the load and change the label and the visible windows.
TEST_F(ViewerShell, ShowsTheLoadingLabelUntilTheLoadCompletes) {
    const std::wstring path = writeSample(L"stations.csv", kStations);
    ListerWindow& lister = sharedLister();
    HWND viewer = plugin().listLoadW(lister.hwnd, path.c_str(), 0);
    ASSERT_NE(viewer, nullptr);
    // Nothing has been pumped yet: the load has not started.
    HWND label = child(viewer, kLoadingId);
    EXPECT_EQ(windowText(label), L"Loading...");
    EXPECT_TRUE(IsWindowVisible(label));
    EXPECT_FALSE(IsWindowVisible(child(viewer, kTabsId)));
    EXPECT_FALSE(IsWindowVisible(child(viewer, kGridId)));
    EXPECT_EQ(statusText(viewer, 0), L" Loading...");
    EXPECT_EQ(statusText(viewer, 1), L"");

    RECT viewerRect{};
    RECT listerRect{};
    GetClientRect(viewer, &viewerRect);
    GetClientRect(lister.hwnd, &listerRect);
    EXPECT_EQ(viewerRect.right, listerRect.right);
    EXPECT_EQ(viewerRect.bottom, listerRect.bottom);

    ASSERT_TRUE(waitForLoad(viewer));
    // A load error also ends the loading, but by closing the viewer, so the window has to be
    // checked again before its children are read.
    ASSERT_TRUE(IsWindow(viewer));
    EXPECT_FALSE(IsWindowVisible(label));
    // The label showed the file name and its size while the loader ran.
    EXPECT_EQ(windowText(label).rfind(L"Loading stations.csv (0.0 MB)", 0), 0u);
    plugin().listCloseWindow(viewer);
    EXPECT_FALSE(IsWindow(viewer));
}

// A megabyte is 1048576 bytes here and the figure is cut, not rounded, to one decimal: 5000000 /
// 1048576 is 4.768 and shows as 4.7. A size of -1 leaves the size out of the label, while 0 still
// shows as 0.0 MB. Both slash and backslash end the folder part.
TEST_F(ViewerShell, LoadingLabelTextCarriesNameAndSize) {
    EXPECT_EQ(mv::loadingLabelText(u"C:\\data\\data.csv", 5000000),
              u"Loading data.csv (4.7 MB)\u2026");
    EXPECT_EQ(mv::loadingLabelText(u"/tmp/x/a.json", 0), u"Loading a.json (0.0 MB)\u2026");
    EXPECT_EQ(mv::loadingLabelText(u"plain.xml", 1048576), u"Loading plain.xml (1.0 MB)\u2026");
    EXPECT_EQ(mv::loadingLabelText(u"gone.csv", -1), u"Loading gone.csv\u2026");
}

TEST_F(ViewerShell, AfterLoadingShowsTabsStatusBarAndGrid) {
    OpenViewer open(writeSample(L"stations.csv", kStations));
    ASSERT_TRUE(open.load());
    HWND tabs = child(open.viewer, kTabsId);
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(IsWindowVisible(tabs));
    EXPECT_EQ(TabCtrl_GetItemCount(tabs), 2);
    EXPECT_EQ(tabText(tabs, 0), L"Data");
    EXPECT_EQ(tabText(tabs, 1), L"Source");
    RECT tabRect{};
    GetWindowRect(tabs, &tabRect);
    // The rectangle is in screen coordinates, so the height is taken as a difference and does not
    // depend on where the Lister window stands.
    EXPECT_EQ(tabRect.bottom - tabRect.top, 26); // 26 pixels at 96 DPI
    EXPECT_TRUE(IsWindowVisible(open.grid()));

    EXPECT_EQ(statusText(open.viewer, 0), L" UTF-8");
    // Auto marks a delimiter that was detected, with the one found in brackets. A delimiter set in
    // the INI is shown by its name alone, as the next test expects.
    EXPECT_EQ(statusText(open.viewer, 1), L" Delimiter: Auto (,)");
    EXPECT_EQ(statusText(open.viewer, 2), L" Comments: parse (0)");
    EXPECT_EQ(statusText(open.viewer, 3), L" Rows: 3/3");
    EXPECT_EQ(statusText(open.viewer, 4), L"");

    // The value pane sits under the grid with its first height of 76 pixels.
    HWND pane = child(open.viewer, kValuePaneId);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(IsWindowVisible(pane));
    RECT paneRect{};
    GetWindowRect(pane, &paneRect);
    EXPECT_EQ(paneRect.bottom - paneRect.top, 76);
}

// With header-row=0 the first line counts as data, so the two lines of the file give 2/2. The last
// part, empty in the default state, shows EDIT because start-mode opens the viewer in edit mode.
TEST_F(ViewerShell, StatusBarFollowsSettingsAndEditMode) {
    plugin().writeIni(
        {"default-column-delimiter=TAB", "skip-comments=2", "start-mode=myedit", "header-row=0"});
    OpenViewer open(writeSample(L"tabs.csv", "a\tb\r\n1\t2\r\n"));
    ASSERT_TRUE(open.load());
    EXPECT_EQ(statusText(open.viewer, 1), L" Delimiter: TAB");
    EXPECT_EQ(statusText(open.viewer, 2), L" Comments: hidden (0)");
    EXPECT_EQ(statusText(open.viewer, 3), L" Rows: 2/2");
    EXPECT_EQ(statusText(open.viewer, 4), L" EDIT");
}

// A part whose text is wider than the part's usual width takes the room the bar has to spare:
// here the record table's element name, with the parts after it still on the bar.
TEST_F(ViewerShell, StatusPartsWidenToTheirTexts) {
    plugin().writeIni({"tree-outline=0"});
    const std::string name(40, 'n');
    OpenViewer open(
        writeSample(L"long-name.xml", "<" + name + "><r a=\"1\"/><r a=\"2\"/></" + name + ">"));
    ASSERT_TRUE(open.load());
    const std::wstring text = statusText(open.viewer, 2);
    ASSERT_EQ(text, L" " + std::wstring(40, L'n'));
    HWND bar = child(open.viewer, kStatusId);
    HDC dc = GetDC(bar);
    // A device context from GetDC starts with the default font. The bar's own font is selected so
    // that the measured width is the one the text really takes on the bar.
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(bar, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The previous font goes back in before the context is released, so the bar's font is not left
    // selected in it.
    SelectObject(dc, previous);
    ReleaseDC(bar, dc);
    RECT namePart{};
    RECT rows{};
    RECT client{};
    SendMessageW(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&namePart));
    SendMessageW(bar, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&rows));
    GetClientRect(bar, &client);
    // This guards the test's own premise: if the font made 40 letters narrower than this, the part
    // would not have to widen and the check below would prove nothing.
    EXPECT_GT(extent.cx, 200) << "the name must not fit the usual width";
    EXPECT_GE(namePart.right - namePart.left, extent.cx);
    EXPECT_EQ(statusText(open.viewer, 3), L" Rows: 2/2");
    // Widening the name part pushes the rows part to the right, and it must still end inside the
    // bar.
    EXPECT_LE(rows.right, client.right);
}

// With no bytes there is not even a header line, and the count must stay at 0/0 rather than go
// below zero or count the missing header as a row.
TEST_F(ViewerShell, EmptyFileWithHeaderRowCountsNoRows) {
    OpenViewer open(writeSample(L"empty.csv", ""));
    ASSERT_TRUE(open.load());
    EXPECT_EQ(statusText(open.viewer, 3), L" Rows: 0/0");
}

TEST_F(ViewerShell, KeysGoBackToListerOnlyAsAllowed) {
    OpenViewer open(writeSample(L"keys.csv", kStations));
    ASSERT_TRUE(open.load());
    HWND grid = open.grid();
    SetFocus(grid);
    // Within 500 ms of creation nothing is passed: the key that opened Lister is not seen twice.
    // A busy machine may take longer than that to load, so the rule is checked for the time
    // the key was actually pressed at.
    const ULONGLONG pressedFrom = GetTickCount64();
    pressKey(grid, VK_ESCAPE);
    const ULONGLONG pressedBy = GetTickCount64();
    pumpFor(20);
    // The creation time is known only as lying between createdFrom and createdBy, so a key press
    // is judged when it falls clearly on one side. With creation between 1000 and 1040, a press
    // finished by 1499 must be swallowed and one begun at 1540 or later must arrive; a press at
    // 1520 could be either and is not checked.
    if (pressedBy < open.createdFrom + 500) {
        EXPECT_TRUE(open.lister.keys.empty());
    } else if (pressedFrom >= open.createdBy + 500) {
        EXPECT_EQ(open.lister.keys.size(), 1u);
    }
    // Whether the first Escape arrived depends on timing, so both lists are emptied to make the
    // indexes below start at the keys pressed next.
    open.lister.keys.clear();
    open.lister.keyData.clear();

    // Counting from the later bound plus 520 ms puts the following keys past the 500 ms limit
    // however long the load took.
    pumpUntil([&] { return GetTickCount64() >= open.createdBy + 520; });
    SetFocus(grid);
    pressKey(grid, VK_ESCAPE);
    pressKey(grid, VK_F3);
    pressKey(grid, '3');
    pressKey(grid, '9');
    pressKey(grid, 'Q');
    pressKey(grid, 'N');
    pumpFor(30);
    // Six keys are pressed and four arrive. 9 and Q stay with the viewer under the default
    // settings.
    ASSERT_EQ(open.lister.keys.size(), 4u);
    EXPECT_EQ(open.lister.keys[0], static_cast<WPARAM>(VK_ESCAPE));
    // The forwarded message has to carry the same lParam as the original key press, not just its
    // key code.
    EXPECT_EQ(open.lister.keyData[0], keyLParam(VK_ESCAPE));
    EXPECT_EQ(open.lister.keys[1], static_cast<WPARAM>(VK_F3));
    EXPECT_EQ(open.lister.keys[2], static_cast<WPARAM>('3'));
    EXPECT_EQ(open.lister.keys[3], static_cast<WPARAM>('N'));

    open.lister.keys.clear();
    {
        Modifiers ctrl({VK_CONTROL});
        pressKey(grid, 'F');
    }
    pumpFor(30);
    ASSERT_EQ(open.lister.keys.size(), 1u);
    EXPECT_EQ(open.lister.keys[0], static_cast<WPARAM>('F'));
}

// The settings work in opposite directions: two of them stop keys that pass by default, 3 and N,
// while exit-by-q lets Q through, which is otherwise held back. Of the four keys pressed, Q alone
// is expected.
TEST_F(ViewerShell, KeySettingsSwitchThePassThrough) {
    plugin().writeIni({"disable-num-keys=1", "disable-np-keys=1", "exit-by-q=1"});
    OpenViewer open(writeSample(L"keys2.csv", kStations));
    ASSERT_TRUE(open.load());
    // This waits out the first 500 ms, during which no key is passed on; without it the Q below
    // could be swallowed.
    pumpFor(550);
    HWND grid = open.grid();
    SetFocus(grid);
    pressKey(grid, '3');
    pressKey(grid, 'N');
    pressKey(grid, 'P');
    pressKey(grid, 'Q');
    pumpFor(30);
    ASSERT_EQ(open.lister.keys.size(), 1u);
    EXPECT_EQ(open.lister.keys[0], static_cast<WPARAM>('Q'));
}

TEST_F(ViewerShell, FilterBoxKeepsTypedKeys) {
    OpenViewer open(writeSample(L"filterkeys.csv", kStations));
    ASSERT_TRUE(open.load());
    // The 500 ms limit has to be over first, or the empty key list below would prove nothing about
    // the filter box.
    pumpFor(550);
    // The filter boxes are numbered by column, starting at kFilterBase.
    HWND box = child(open.viewer, kFilterBase + 0);
    ASSERT_NE(box, nullptr) << "the filter row has no box for column 0";
    SetFocus(box);
    pressKey(box, 'N');
    pressKey(box, '3');
    pumpFor(30);
    EXPECT_TRUE(open.lister.keys.empty());
    // Escape in a box moves to the grid; a second Escape goes to Lister.
    pressKey(box, VK_ESCAPE);
    pumpFor(30);
    // The first Escape is used up by the move to the grid, so Lister must not have received it as
    // well and closed.
    EXPECT_EQ(GetFocus(), open.grid());
    EXPECT_TRUE(open.lister.keys.empty());
    pressKey(open.grid(), VK_ESCAPE);
    pumpFor(30);
    ASSERT_EQ(open.lister.keys.size(), 1u);
    EXPECT_EQ(open.lister.keys[0], static_cast<WPARAM>(VK_ESCAPE));
}

// The Source tab hides the grid and the value pane with it, and going back has to show the grid
// again.
TEST_F(ViewerShell, CtrlTabSwitchesTabsAndBack) {
    OpenViewer open(writeSample(L"tabsw.csv", kStations));
    ASSERT_TRUE(open.load());
    HWND tabs = child(open.viewer, kTabsId);
    HWND grid = open.grid();
    {
        Modifiers ctrl({VK_CONTROL});
        pressKey(grid, VK_TAB);
    }
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 1);
    EXPECT_FALSE(IsWindowVisible(grid));
    EXPECT_FALSE(IsWindowVisible(child(open.viewer, kValuePaneId)));
    {
        Modifiers ctrl({VK_CONTROL});
        // The grid is hidden at this point, so the key goes to the viewer window itself, which
        // must handle Ctrl+Tab as well.
        pressKey(open.viewer, VK_TAB);
    }
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);
    EXPECT_TRUE(IsWindowVisible(grid));
}

TEST_F(ViewerShell, LoadErrorsShowTheSentenceAndCloseTheViewer) {
    struct Case {
        const wchar_t* name;
        std::string bytes;
        std::vector<std::string> ini;
        std::wstring sentence;
    };
    const Case cases[] = {
        {L"quotes.csv",
         "a,b\r\n\"open,2\r\n3,4\r\n",
         {},
         L"The file could not be parsed (unbalanced quotes)."},
        {L"broken.json", "this is { not json", {}, L"Not a valid JSON document"},
        {L"broken.xml", "no element here", {}, L"Not a valid XML document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        plugin().writeIni(c.ini);
        // The catcher has to exist before the viewer opens, since an uncaught message box would
        // wait for a click. Being declared first, it is also destroyed after the viewer in each
        // round.
        MessageBoxCatcher catcher;
        OpenViewer open(writeSample(c.name, c.bytes));
        ASSERT_NE(open.viewer, nullptr);
        // The viewer closes itself after the error, so the test waits for the window to disappear
        // instead of for a finished load.
        ASSERT_TRUE(pumpUntil([&] { return !IsWindow(open.viewer); }));
        ASSERT_EQ(catcher.boxes.size(), 1u);
        EXPECT_EQ(catcher.boxes[0].title, L"mirovel");
        EXPECT_EQ(catcher.boxes[0].text, c.sentence);
        // Closing the viewer must not take its parent window with it.
        EXPECT_TRUE(IsWindow(open.lister.hwnd));
    }
}

TEST_F(ViewerShell, FileDeletedBeforeTheLoadStartsIsALoadError) {
    const std::wstring path = writeSample(L"deleted.csv", kStations);
    MessageBoxCatcher catcher;
    HWND viewer = plugin().listLoadW(sharedLister().hwnd, path.c_str(), 0);
    ASSERT_NE(viewer, nullptr);
    // The load starts once messages are pumped, so deleting the file here, after listLoadW has
    // returned, means the loader finds nothing to open.
    DeleteFileW(path.c_str());
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(viewer); }));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].title, L"mirovel");
    EXPECT_FALSE(catcher.boxes[0].text.empty());
}

TEST_F(ViewerShell, FileOverTheSizeLimitIsALoadError) {
    // The sample has 77 bytes, well over this limit. The setting is written before the viewer
    // opens so that the load sees it.
    plugin().writeIni({"max-file-size=10"});
    MessageBoxCatcher catcher;
    OpenViewer open(writeSample(L"large.csv", kStations));
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(open.viewer); }));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_NE(catcher.boxes[0].text.find(L"limit"), std::wstring::npos)
        << std::string(catcher.boxes[0].text.begin(), catcher.boxes[0].text.end());
}

TEST_F(ViewerShell, ClosingWhileLoadingWaitsAndShowsNothing) {
    std::string big = "id,name,value,comment\r\n";
    big.reserve(24u << 20);
    // The loop stops at the first row that reaches 24 MiB. The size is there to keep the loader
    // busy long enough for the close to arrive while it still runs.
    for (int i = 0; big.size() < (24u << 20); ++i) {
        big += std::to_string(i) + ",row " + std::to_string(i) + "," +
               std::to_string(i * 7 % 1000) + ".5,\"some text, quoted\"\r\n";
    }
    const std::wstring path = writeSample(L"big.csv", big);
    MessageBoxCatcher catcher;
    HWND viewer = plugin().listLoadW(sharedLister().hwnd, path.c_str(), 0);
    ASSERT_NE(viewer, nullptr);
    // Wait until the loader has started (the label names the file), then close at once.
    ASSERT_TRUE(pumpUntil([&] {
        // Before the loader starts the label reads just "Loading...", so the file name in it is
        // the sign that the work has begun.
        return windowText(child(viewer, kLoadingId)).find(L"big.csv") != std::wstring::npos;
    }));
    plugin().listCloseWindow(viewer);
    // The window must be gone as soon as listCloseWindow returns, with no pumping in between.
    EXPECT_FALSE(IsWindow(viewer));
    // Pumping now delivers whatever the loader posted before it ended. None of it may bring up a
    // message box for a viewer that no longer exists.
    pumpFor(100);
    EXPECT_TRUE(catcher.boxes.empty());
}

namespace {

// The place of a child in the viewer's client coordinates.
RECT placeIn(HWND viewer, HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // A null source window means screen coordinates. The rectangle is passed as its two corner
    // points, hence the count of 2.
    MapWindowPoints(nullptr, viewer, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

TEST_F(ViewerShell, ASizeBeforeTheLoadStartsReachesTheLabelAtOnceAndTheViewsAfterwards) {
    const std::wstring path = writeSample(L"early-size.csv", kStations);
    HWND viewer = plugin().listLoadW(sharedLister().hwnd, path.c_str(), 0);
    ASSERT_NE(viewer, nullptr);
    // Nothing pumped: the host sizes its window before the load has started.
    MoveWindow(viewer, 0, 0, 700, 450, TRUE);
    const RECT status = placeIn(viewer, child(viewer, kStatusId));
    EXPECT_EQ(status.bottom, 450);
    EXPECT_EQ(status.right, 700);
    const RECT label = placeIn(viewer, child(viewer, kLoadingId));
    EXPECT_EQ(label.left, 0);
    EXPECT_EQ(label.top, 0);
    EXPECT_EQ(label.right, 700);
    // While loading, the label fills everything above the status bar, so the two must meet without
    // a gap.
    EXPECT_EQ(label.bottom, status.top);

    ASSERT_TRUE(waitForLoad(viewer));
    ASSERT_TRUE(IsWindow(viewer));
    const RECT tabs = placeIn(viewer, child(viewer, kTabsId));
    EXPECT_EQ(tabs.top, 0);
    EXPECT_EQ(tabs.right, 700);
    const RECT grid = placeIn(viewer, child(viewer, kGridId));
    EXPECT_EQ(grid.left, 0);
    EXPECT_EQ(grid.right, 700);
    EXPECT_GT(grid.top, tabs.bottom); // the filter row lies between them
    const RECT pane = placeIn(viewer, child(viewer, kValuePaneId));
    EXPECT_EQ(pane.right, 700);
    // The views are created or shown after the resize, so these places prove that the size set
    // earlier was kept and not the one from listLoadW.
    EXPECT_EQ(pane.bottom, status.top);
    EXPECT_EQ(pane.top - grid.bottom, 5); // the splitter strip
    plugin().listCloseWindow(viewer);

    // Closed before its load started: nothing was set up for the views, nothing goes wrong.
    MessageBoxCatcher catcher;
    viewer = plugin().listLoadW(sharedLister().hwnd, path.c_str(), 0);
    ASSERT_NE(viewer, nullptr);
    plugin().listCloseWindow(viewer);
    EXPECT_FALSE(IsWindow(viewer));
    // Messages posted for the closed viewer are delivered here and must find nothing to act on.
    pumpFor(50);
    EXPECT_TRUE(catcher.boxes.empty());
}

// The two files differ in delimiter and row count, so state shared between the viewers would show
// up in the status texts. Closing the first must leave the second's window and texts as they were.
TEST_F(ViewerShell, TwoViewersLiveSideBySide) {
    static ListerWindow* secondLister = new ListerWindow(600, 400); // kept: see sharedLister
    OpenViewer first(writeSample(L"first.csv", "a,b\r\n1,2\r\n"));
    OpenViewer second(writeSample(L"second.csv", "x;y;z\r\n1;2;3\r\n4;5;6\r\n"), 0, secondLister);
    ASSERT_TRUE(first.load());
    ASSERT_TRUE(second.load());
    EXPECT_EQ(statusText(first.viewer, 1), L" Delimiter: Auto (,)");
    EXPECT_EQ(statusText(first.viewer, 3), L" Rows: 1/1");
    EXPECT_EQ(statusText(second.viewer, 1), L" Delimiter: Auto (;)");
    EXPECT_EQ(statusText(second.viewer, 3), L" Rows: 2/2");
    plugin().listCloseWindow(first.viewer);
    EXPECT_FALSE(IsWindow(first.viewer));
    EXPECT_TRUE(IsWindow(second.viewer));
    EXPECT_EQ(statusText(second.viewer, 3), L" Rows: 2/2");
}

TEST_F(ViewerShell, OpeningAndClosingManyViewersLeavesNoGrowth) {
    const std::wstring path = writeSample(L"many.csv", kStations);
    auto cycle = [&](int count) {
        for (int i = 0; i < count; ++i) {
            OpenViewer open(path);
            // An ASSERT inside the lambda returns from the lambda alone, so after a failed load
            // the rest of the test still runs, though it is marked as failed.
            ASSERT_TRUE(open.load());
        }
    };
    // With no buffer the call returns the size the value would need, terminator included, so it is
    // above 0 whenever the variable is set, whatever its value.
    const int cycles = GetEnvironmentVariableW(L"MV_VIEWER_CYCLES", nullptr, 0) > 0 ? 200 : 40;
    // These first rounds must come before the counters are read, or the one-time allocations would
    // count as growth.
    cycle(10); // first use registers classes, creates caches and the INI template
    HANDLE process = GetCurrentProcess();
    const DWORD gdiBefore = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD userBefore = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS before{};
    GetProcessMemoryInfo(process, &before, sizeof(before));
    cycle(cycles);
    const DWORD gdiAfter = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD userAfter = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS after{};
    GetProcessMemoryInfo(process, &after, sizeof(after));
    // Wine answers 0 for the GUI counters; where it answers, nothing may pile up.
    EXPECT_LE(gdiAfter, gdiBefore + 5);
    EXPECT_LE(userAfter, userBefore + 5);
    // The margin is 8 MiB for all rounds together. Over 40 rounds that catches a steady loss above
    // about 205 KiB per viewer, over 200 rounds one above about 41 KiB.
    EXPECT_LT(after.PagefileUsage, before.PagefileUsage + (8u << 20));
}

TEST_F(ViewerShell, ForceShowFlagOrRootParentTakesTheFocus) {
    OpenViewer open(writeSample(L"focus.csv", kStations));
    ASSERT_TRUE(open.load());
    pumpFor(30);
    EXPECT_EQ(GetFocus(), open.grid()); // the parent is a root window

    plugin().listCloseWindow(open.viewer);
    // A quick-view panel: a plain child window as parent, no force-show flag.
    HWND lister = sharedLister().hwnd;
    HWND panel = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, lister,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    // The focus is put on a known window first, so that a grid that has it afterwards must have
    // taken it.
    SetFocus(lister);
    HWND quick = plugin().listLoadW(panel, plugin().file(L"focus.csv").c_str(), 0);
    ASSERT_TRUE(waitForLoad(quick));
    pumpFor(30);
    // The parent is a child window and the flags are 0, so the viewer must leave the focus alone,
    // or browsing files with a quick-view panel open would lose the keyboard.
    EXPECT_NE(GetFocus(), child(quick, kGridId));
    // The viewer is closed through the plug-in before its parent goes, because destroying the
    // panel would destroy the viewer's window along with it.
    plugin().listCloseWindow(quick);
    DestroyWindow(panel);
}

// ListLoad converts the whole ANSI name: a name cut at a fixed buffer could open another file.
TEST_F(ViewerShell, AnsiNameLongerThanTheOldBufferLoadsThatFile) {
    std::wstring folder = L"\\\\?\\" + plugin().folder();
    std::string ansi;
    for (int level = 0; level < 12; ++level) {
        folder +=
            L"long-folder-name-for-the-ansi-conversion-test-" + std::to_wstring(level) + L"\\";
        // CreateDirectoryW makes one level at a time, so each level is created before the next is
        // added. Its result is not checked, because a folder may be left from an earlier run; a
        // real failure shows when the file is written.
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const std::wstring path = folder + L"deep.csv";
    ASSERT_TRUE(Plugin::writeFile(path, "a,b\r\n1,2\r\n3,4\r\n"));
    // Twelve levels of 48 or 49 characters come to 578 before the file name is added, so the path
    // is long enough wherever the test folder lies.
    ASSERT_GT(path.size(), 560u);
    for (wchar_t c : path) {
        ansi += static_cast<char>(c); // the path is plain ASCII
    }
    MessageBoxCatcher catcher;
    HWND viewer = plugin().listLoad(sharedLister().hwnd, ansi.c_str(), 0);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitForLoad(viewer));
    ASSERT_TRUE(IsWindow(viewer)) << "the long name did not load";
    EXPECT_EQ(statusText(viewer, 3), L" Rows: 2/2");
    plugin().listCloseWindow(viewer);
}

// Seen from inside the help window's own message loop: the window, its owner, then Escape.
struct HelpProbe {
    // A timer callback gets no pointer of its own, so the probe in use is reached through this
    // static. It returns a reference so that the test can set it before the timer starts and clear
    // it afterwards.
    static HelpProbe*& active() {
        static HelpProbe* probe = nullptr;
        return probe;
    }
    // Runs on every timer tick. Ticks before the help window exists do nothing, the first one that
    // finds it records its state, and later ones stop at the seen flag, so Escape is posted once.
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        HelpProbe* probe = active();
        HWND help = FindWindowW(L"MirovelHelpDialog", nullptr);
        if (probe == nullptr || help == nullptr || probe->seen) {
            return;
        }
        probe->seen = true;
        probe->title = windowText(help);
        // A disabled owner is what makes the window modal, and it can be seen only while the help
        // is open.
        probe->ownerDisabled = !IsWindowEnabled(GetWindow(help, GW_OWNER));
        probe->text = windowText(GetDlgItem(help, 1));
        probe->shownLines =
            static_cast<int>(SendMessageW(GetDlgItem(help, 1), EM_GETLINECOUNT, 0, 0));
        GetWindowRect(help, &probe->rect);
        // Posted rather than sent, so this callback returns before the window handles the key and
        // closes. It comes last because everything above needs the window to be there.
        PostMessageW(help, WM_KEYDOWN, VK_ESCAPE, keyLParam(VK_ESCAPE));
    }
    bool seen = false;
    bool ownerDisabled = false;
    std::wstring title;
    std::wstring text;
    int shownLines = 0; // lines of the edit control, wrapped ones counted
    RECT rect{};
};

TEST_F(ViewerShell, F1OpensTheHelpOverListerAndEscapeClosesIt) {
    OpenViewer open(writeSample(L"help.csv", kStations));
    ASSERT_TRUE(open.load());
    HelpProbe probe;
    HelpProbe::active() = &probe;
    // The timer has to run before F1 is pressed, since pressKey does not return while the help is
    // open. With no window given, the ticks are dispatched by the message loop of the help window
    // itself.
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, HelpProbe::tick);
    pressKey(open.grid(), VK_F1); // returns when the help window has closed
    // A timer without a window is known by the id SetTimer returned, not by the 0 passed in.
    KillTimer(nullptr, timer);
    // The probe is a local variable, so the static pointer is cleared before the ASSERT below can
    // leave the test and let it dangle.
    HelpProbe::active() = nullptr;
    ASSERT_TRUE(probe.seen);
    EXPECT_EQ(probe.title, L"mirovel 1.1.0 - Keyboard Shortcuts");
    EXPECT_TRUE(probe.ownerDisabled);
    EXPECT_EQ(probe.text.rfind(L"GRID\r\n", 0), 0u);
    // Sized from its text: no entry wraps into the key column, and it fits on the screen.
    const int textLines =
        1 + static_cast<int>(std::count(probe.text.begin(), probe.text.end(), L'\n'));
    // The edit control counts wrapped lines too, so its count equals the number of line feeds plus
    // one only when no line was wrapped.
    EXPECT_EQ(probe.shownLines, textLines);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(probe.rect.left, work.left);
    EXPECT_LE(probe.rect.right, work.right);
    EXPECT_LE(probe.rect.bottom - probe.rect.top, work.bottom - work.top);
    EXPECT_EQ(FindWindowW(L"MirovelHelpDialog", nullptr), nullptr);
    // The owner was disabled while the help was open and must be usable again after it closes.
    EXPECT_TRUE(IsWindowEnabled(open.lister.hwnd));
    EXPECT_TRUE(open.lister.keys.empty()); // F1 is the viewer's own key
}

// Descriptions begin in column 22: an indent of 2 and a key field of 20. "Arrow keys" has 10
// characters and gets 10 blanks, while "Ctrl+ +  /  Ctrl+ -" has 19 and keeps just one.
// Continuation lines start with 22 blanks, so a longer key name would break the alignment.
TEST(HelpText, LinesArePaddedAndSectioned) {
    const std::u16string text = mv::helpText();
    EXPECT_EQ(mv::helpTitle(), u"mirovel 1.1.0 - Keyboard Shortcuts");
    EXPECT_EQ(text.rfind(u"GRID\r\n  Arrow keys          Move current cell\r\n", 0), 0u);
    EXPECT_NE(text.find(u"\r\n\r\nOUTLINE (XML / JSON)\r\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"  Left / Right        Collapse/expand current node, or move to\r\n"
                        u"                      its parent/first child\r\n"),
              std::u16string::npos);
    EXPECT_NE(text.find(u"  Num +  /  Num -     Expand / collapse current node\r\n"),
              std::u16string::npos);
    EXPECT_NE(text.find(u"  Ctrl+ +  /  Ctrl+ - Change font size (Ctrl+wheel also works;\r\n"),
              std::u16string::npos);
    const std::u16string ending =
        u"TOTAL COMMANDER\r\n  Escape, F3, Ctrl+F  Passed through to Lister's own Close,\r\n"
        u"                      Find next and Find\r\n";
    // The sizes are unsigned, so a text shorter than the ending would make the subtraction below
    // wrap round and substr throw instead of failing the check.
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

} // namespace
