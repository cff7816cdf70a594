// The Source tab through the real plug-in, as a user meets it: the control's text, selection,
// copy with CR LF, Ctrl+A, Ctrl+Tab, the settings that shape it, keys passed to Lister and the
// zoom. The viewer's own functions are tested in a program of their own (source_view_test):
// one program must not create viewers both through the plug-in and through linked code, since
// the window classes would then belong to whichever registered first.
#include "clipboard_text.h"
#include "grid_helpers.h"
#include "ui_harness.h"

#include <string>

using namespace mv::uitest;

namespace {

constexpr int kSourceId = 1006;

std::wstring sourceText(HWND view) {
    const LRESULT length = SendMessageW(view, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(view, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(copied));
    return text;
}

void pressCtrl(HWND window, WPARAM key) {
    Modifiers ctrl({VK_CONTROL});
    pressKey(window, key);
}

bool sourceShown(HWND viewer) {
    HWND view = child(viewer, kSourceId);
    return view != nullptr && (GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE) != 0;
}

// --- through the plug-in ------------------------------------------------------------------

TEST(SourceTab, ShowsTheDecodedFileAndCopiesWithCrLf) {
    ASSERT_TRUE(plugin().loaded());
    plugin().writeIni({});
    const std::wstring path = plugin().file(L"mixed.csv");
    // UTF-8 with a BOM, LF and a lone CR: the control holds the decoded text as it is.
    ASSERT_TRUE(
        Plugin::writeFile(path, "\xEF\xBB\xBFname,city\n\xC3\xA9mile,Z\xC3\xBCrich\rx,y\n"));
    OpenViewer open(path);
    ASSERT_TRUE(open.load());
    HWND view = child(open.viewer, kSourceId);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(sourceShown(open.viewer));
    EXPECT_EQ(SendMessageW(view, WM_GETTEXTLENGTH, 0, 0), 0); // filled only when shown

    pressCtrl(open.grid(), VK_TAB);
    ASSERT_TRUE(pumpUntil([&] { return sourceShown(open.viewer); }));
    EXPECT_EQ(TabCtrl_GetCurSel(child(open.viewer, kTabsId)), 1);
    EXPECT_EQ(sourceText(view), L"name,city\n\u00e9mile,Z\u00fcrich\rx,y\n");
    EXPECT_EQ(SendMessageW(view, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
    wchar_t small[4] = {L'?', L'?', L'?', L'?'};
    EXPECT_EQ(SendMessageW(view, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_EQ(std::wstring(small), L"nam");

    clearClipboard();
    // Another program on the display may hold the clipboard for a moment: a copy that found it
    // busy leaves it unchanged, and the copy is tried again.
    SendMessageW(view, EM_SETSEL, 5, 23);
    const std::wstring part = L"city\r\n\u00e9mile,Z\u00fcrich\r\n";
    EXPECT_TRUE(pumpUntil([&] {
        SendMessageW(view, WM_COPY, 0, 0);
        return clipboardText() == part;
    })) << "clipboard: "
        << testing::PrintToString(clipboardText());

    pressCtrl(view, 'A');
    const std::wstring all = L"name,city\r\n\u00e9mile,Z\u00fcrich\r\nx,y\r\n";
    EXPECT_TRUE(pumpUntil([&] {
        pressCtrl(view, 'C');
        return clipboardText() == all;
    })) << "clipboard: "
        << testing::PrintToString(clipboardText());

    // An empty selection copies nothing.
    clearClipboard();
    SendMessageW(view, EM_SETSEL, 3, 3);
    SendMessageW(view, WM_COPY, 0, 0);
    EXPECT_EQ(clipboardText(), L"");

    pressCtrl(view, VK_TAB); // Ctrl+Tab in the source view goes back to the Data tab
    EXPECT_FALSE(sourceShown(open.viewer));
    EXPECT_EQ(TabCtrl_GetCurSel(child(open.viewer, kTabsId)), 0);

    // Ctrl+L in the grid: the Source tab with the current row's text selected. The arrow keys
    // move the current cell only in a grid that has the focus, which another program's window
    // on the shared display may have taken meanwhile.
    focusGrid(open.grid());
    pressKey(open.grid(), VK_DOWN);
    pressKey(open.grid(), VK_DOWN);
    pressKey(open.grid(), VK_UP);
    pressCtrl(open.grid(), 'L');
    EXPECT_TRUE(sourceShown(open.viewer));
    EXPECT_TRUE(pumpUntil([&] {
        SendMessageW(view, WM_COPY, 0, 0);
        return clipboardText() == L"\u00e9mile,Z\u00fcrich";
    })) << "clipboard: "
        << testing::PrintToString(clipboardText());
}

// Ctrl+T shows the record table of the largest array; Ctrl+L from its second row selects that
// record's text.
TEST(SourceTab, LocateFromARecordTable) {
    plugin().writeIni({});
    const std::wstring path = plugin().file(L"books.json");
    ASSERT_TRUE(Plugin::writeFile(path, "{\"books\": [\n  {\"t\": \"A\", \"y\": 1},\n  "
                                        "{\"t\": \"B\", \"y\": 2}\n]}\n"));
    OpenViewer open(path);
    ASSERT_TRUE(open.load());
    pressCtrl(open.grid(), 'T');
    focusGrid(open.grid()); // as above: the arrow keys act in the focused grid
    pressKey(open.grid(), VK_DOWN);
    pressKey(open.grid(), VK_DOWN);
    pressCtrl(open.grid(), 'L');
    ASSERT_TRUE(sourceShown(open.viewer));
    HWND view = child(open.viewer, kSourceId);
    EXPECT_TRUE(pumpUntil([&] {
        SendMessageW(view, WM_COPY, 0, 0);
        return clipboardText() == L"{\"t\": \"B\", \"y\": 2}";
    })) << "clipboard: "
        << testing::PrintToString(clipboardText());
}

TEST(SourceTab, DefaultTabSourceOpensOnTheSourceTab) {
    const std::wstring path = plugin().file(L"open.json");
    ASSERT_TRUE(Plugin::writeFile(path, "{\"a\": [1, 2]}"));
    for (const char* value : {"SOURCE", "data", "sources"}) {
        plugin().writeIni({std::string("default-tab=") + value});
        OpenViewer open(path);
        ASSERT_TRUE(open.load());
        const bool source = std::string(value) == "SOURCE";
        EXPECT_EQ(sourceShown(open.viewer), source) << value;
        EXPECT_EQ(TabCtrl_GetCurSel(child(open.viewer, kTabsId)), source ? 1 : 0) << value;
        if (source) {
            EXPECT_EQ(sourceText(child(open.viewer, kSourceId)), L"{\"a\": [1, 2]}");
        }
    }
    plugin().writeIni({});
}

TEST(SourceTab, LimitAndTabWidthSettings) {
    plugin().writeIni({"source-view-limit=10", "default-tab=source", "source-tab-width=99"});
    const std::wstring path = plugin().file(L"long.csv");
    ASSERT_TRUE(Plugin::writeFile(path, "abcdefghijklmnopqrst"));
    OpenViewer open(path);
    ASSERT_TRUE(open.load());
    EXPECT_EQ(sourceText(child(open.viewer, kSourceId)),
              L"abcdefghij\r\n[--- source view truncated; see source-view-limit ---]");
    plugin().writeIni({});
}

TEST(SourceTab, KeysGoToListerAndCtrlWheelZooms) {
    plugin().writeIni({"default-tab=source", "font-size=12"});
    const std::wstring path = plugin().file(L"keys.xml");
    ASSERT_TRUE(Plugin::writeFile(path, "<r>\r\n  <i a=\"1\"/>\r\n</r>\r\n"));
    OpenViewer open(path);
    ASSERT_TRUE(open.load());
    HWND view = child(open.viewer, kSourceId);
    // Keys reach Lister once the viewer's 500 ms start-up block has passed. Another program on
    // the display may hold the foreground, so the focus is put back before a press, and a press
    // that found no focus is repeated now and then.
    ASSERT_TRUE(pumpUntil([&] { return GetTickCount64() > open.createdFrom + 550; }));
    ULONGLONG lastPress = 0;
    ASSERT_TRUE(pumpUntil([&] {
        if (GetTickCount64() >= lastPress + 200) {
            SetForegroundWindow(GetAncestor(view, GA_ROOT));
            SetFocus(view);
            pressKey(view, VK_ESCAPE);
            lastPress = GetTickCount64();
        }
        return !open.lister.keys.empty();
    }));
    EXPECT_EQ(open.lister.keys.front(), static_cast<WPARAM>(VK_ESCAPE));

    SendMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
    // The zoom is written back: the plug-in's INI now holds the new size.
    wchar_t size[16] = {};
    GetPrivateProfileStringW(L"mirovel", L"font-size", L"", size, 16, plugin().iniPath().c_str());
    EXPECT_EQ(std::wstring(size), L"13");
    plugin().writeIni({});
}

} // namespace
