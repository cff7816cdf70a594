// mvhost: a minimal stand-in for Lister that loads mirovel.wlx64 and shows one file in it.
#include <windows.h>

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>

#include <gdiplus.h>

#include <commctrl.h>

#include "outline_bench.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "csv/csv_model.h"
#include "doc/load_settings.h"
#include "edit_bench.h"
#include "text/file_io.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The plug-in reads this struct through a pointer across the DLL boundary, so the order and types
// of the fields are a binary layout and must stay as they are: three 4-byte fields and 260 chars,
// 272 bytes in all. The path is narrow text in the ANSI code page.
struct DefaultParams {
    int size;
    DWORD versionLow;
    DWORD versionHigh;
    char defaultIniName[MAX_PATH];
};

using ListLoadWFn = HWND(__stdcall*)(HWND, const wchar_t*, int);
using ListCloseWindowFn = void(__stdcall*)(HWND);
using ListGetDetectStringFn = void(__stdcall*)(char*, int);
using ListSearchTextWFn = int(__stdcall*)(HWND, const wchar_t*, int);
using ListSetDefaultParamsFn = void(__stdcall*)(DefaultParams*);

// Search flags are single bits that parseArguments combines and search() hands to ListSearchTextW
// unchanged: --case with --back gives 4 | 16 = 20.
constexpr int FindMatchCase = 4;
constexpr int FindWholeWords = 8;
constexpr int FindBackwards = 16;
constexpr UINT_PTR PollTimer = 1;
constexpr UINT PollMs = 50;
// Control IDs of the viewer's child windows. The host finds the children with GetDlgItem, so these
// numbers must equal the IDs the plug-in gives its controls; a mismatch shows up as a null window,
// for example a load that never counts as completed.
constexpr int GridId = 1001;
constexpr int StatusBarId = 1002;
constexpr int LoadingLabelId = 1003;
constexpr int kTabStripId = 1005;
constexpr int kSourceViewId = 1006;
constexpr int ValuePaneId = 1007;
// Time left for the first paint after the load before the screenshot is taken.
constexpr int SettlePolls = 8;
// A load that has not completed after this many polls (60 s) ends a screenshot run.
constexpr int MaxPolls = 1200;

// Filled by parseArguments. A run count of 0 means that benchmark was not asked for, since the
// parser rejects counts below 1. Width and height are those of the client area, not of the framed
// window.
struct Options {
    std::wstring file;
    std::wstring dll;
    std::wstring ini;
    std::wstring find;
    int findFlags = 0;
    std::wstring screenshot;
    std::wstring keys; // --keys: pressed once the load has completed, before the screenshot
    bool printDetect = false;
    int benchRuns = 0; // --bench N: time ListLoadW and the load against the CSV loader alone
    int openRuns = 0;  // --bench-open N: time only the viewer, from ListLoadW to the painted grid
    int benchTreeRuns = 0;   // --bench-tree N: the tree pane's fill and the outline's repaint
    int benchExpandRuns = 0; // --bench-expand N: Num * on a large outline
    int sourceBenchRuns = 0; // --bench-source N: the Source tab's fill and frames on FILE
    int editBenchRuns = 0;   // --bench-edit N: time committed cell edits
    int width = 1000;
    int height = 640;
};

// State shared by the window procedure, the poll timer and the benchmarks. The function pointers
// come from loadPlugin and may be null, apart from listLoadW, without which the program ends.
struct Host {
    Options options;
    HMODULE plugin = nullptr;
    ListLoadWFn listLoadW = nullptr;
    ListCloseWindowFn listCloseWindow = nullptr;
    ListGetDetectStringFn listGetDetectString = nullptr;
    ListSearchTextWFn listSearchTextW = nullptr;
    ListSetDefaultParamsFn listSetDefaultParams = nullptr;
    HWND window = nullptr;
    HWND viewer = nullptr;
    // Turns true once, at the first poll that finds the load completed, and keeps the search, the
    // keys and the error box check from running again.
    bool loadSeen = false;
    bool finished = false;
    bool errorBoxClosed = false; // a screenshot run answered the plug-in's error box
    int polls = 0;
    // -1 until the load has completed, then SettlePolls, counted down by one per poll. The
    // screenshot is taken when it reaches 0: 8 polls of 50 ms are about 400 ms.
    int settle = -1;
    int exitCode = 0;
    // What F3 from the plug-in repeats; search() stores the text and its flags here before it
    // calls the plug-in.
    std::wstring lastSearch;
    int lastFlags = 0;
};

// A single global instance, because hostProc gets no other pointer to its state.
Host g_host;

// Converts in two calls, the first only to learn the byte count. The length is passed explicitly,
// so no terminator is written, and an empty text gives 0 bytes and prints just the newline. The
// flush lets a program reading a redirected stdout see each line at once.
void printLine(const std::wstring& text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(),
                            bytes, nullptr, nullptr);
    }
    utf8 += '\n';
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

// Keeps the trailing separator so that callers can append a file name directly:
// "C:\tools\mvhost.exe" has its last slash at index 8 and gives "C:\tools\". Without any slash the
// result is empty and the appended name is relative.
std::wstring moduleFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    const size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

std::wstring fullPath(const std::wstring& path) {
    wchar_t buffer[4096] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), 4096, buffer, nullptr);
    // For a buffer that is too small GetFullPathNameW returns the size it needs, so a length of
    // 4096 or more is a failure just as 0 is. In both cases the path comes back as it was given.
    return length > 0 && length < 4096 ? std::wstring(buffer) : path;
}

struct KeyPress {
    UINT key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// Expects a name already in lower case, as parseKeys passes it, and returns 0 for anything that is
// not a key. The table goes first, then single characters, then function keys, so "f" alone is the
// letter F and "f5" the function key.
UINT namedKey(const std::wstring& name) {
    struct Named {
        const wchar_t* name;
        UINT key;
    };
    static const Named Names[] = {
        {L"up", VK_UP},           {L"down", VK_DOWN},   {L"left", VK_LEFT},
        {L"right", VK_RIGHT},     {L"home", VK_HOME},   {L"end", VK_END},
        {L"pgup", VK_PRIOR},      {L"pgdn", VK_NEXT},   {L"tab", VK_TAB},
        {L"enter", VK_RETURN},    {L"space", VK_SPACE}, {L"esc", VK_ESCAPE},
        {L"del", VK_DELETE},      {L"num+", VK_ADD},    {L"num-", VK_SUBTRACT},
        {L"num*", VK_MULTIPLY},   {L"num/", VK_DIVIDE}, {L"plus", VK_OEM_PLUS},
        {L"minus", VK_OEM_MINUS},
    };
    for (const Named& named : Names) {
        if (name == named.name) {
            return named.key;
        }
    }
    // The virtual-key codes of letters and digits equal their upper-case ASCII characters, so "t"
    // becomes 'T', 0x54, without a table entry.
    if (name.size() == 1 && std::iswalnum(name[0])) {
        return static_cast<UINT>(std::towupper(name[0]));
    }
    // The F keys have consecutive codes: "f5" gives VK_F1 + 5 - 1 = VK_F5. A name such as "foo"
    // converts to 0 and "f13" to 13, and both fall through to the 0 below.
    if (name.size() >= 2 && name[0] == L'f') {
        const int number = _wtoi(name.c_str() + 1);
        if (number >= 1 && number <= 12) {
            return static_cast<UINT>(VK_F1 + number - 1);
        }
    }
    return 0;
}

// "ctrl+t,down,ctrl+tab": the keys, or false for a name that is not a key.
bool parseKeys(const std::wstring& list, std::vector<KeyPress>& keys) {
    size_t start = 0;
    // The <= gives a trailing comma one more pass: for "down," start becomes 5, equal to the size,
    // the item is empty and the list is rejected. Without the comma start ends up at size + 1 and
    // the loop stops. An empty list fails the same way, so callers test for it first.
    while (start <= list.size()) {
        size_t end = list.find(L',', start);
        if (end == std::wstring::npos) {
            end = list.size();
        }
        std::wstring item = list.substr(start, end - start);
        for (wchar_t& c : item) {
            c = static_cast<wchar_t>(std::towlower(c));
        }
        KeyPress press;
        // Takes modifiers off the front one at a time: "ctrl+shift+t" becomes "shift+t", then "t".
        // A plus at the very end belongs to the key's name, so "ctrl+num+" loses "ctrl+" and stops
        // at "num+".
        for (;;) {
            const size_t plus = item.find(L'+');
            if (plus == std::wstring::npos || plus + 1 >= item.size()) {
                break;
            }
            const std::wstring modifier = item.substr(0, plus);
            if (modifier == L"ctrl") {
                press.ctrl = true;
            } else if (modifier == L"shift") {
                press.shift = true;
            } else if (modifier == L"alt") {
                press.alt = true;
            } else {
                break; // "num+" names a key
            }
            item = item.substr(plus + 1);
        }
        // An unknown modifier is left in the item, so "foo+t" arrives here whole, matches no name
        // and fails the entire list. Presses already appended stay in `keys` when that happens.
        press.key = namedKey(item);
        if (press.key == 0) {
            return false;
        }
        keys.push_back(press);
        start = end + 1;
    }
    return true;
}

// Returns the exit code for a bad command line, 2, so that scripts can tell it from the 1 of a
// failed run.
int usage() {
    printLine(L"usage: mvhost [--dll FILE] [--ini FILE] [--find TEXT] [--case] [--words] [--back]\n"
              L"              [--screenshot FILE.png] [--keys KEY,KEY...] [--size WxH] [--detect]\n"
              L"              [--bench RUNS | --bench-open RUNS | --bench-tree RUNS |\n"
              L"              --bench-expand RUNS | --bench-source RUNS | --bench-edit RUNS] FILE\n"
              L"--keys presses the keys in the viewer once it has loaded, before the screenshot:\n"
              L"a letter or digit, f1..f12, up, down, left, right, home, end, pgup, pgdn, tab,\n"
              L"enter, space, esc, del, num+, num-, num*, num/, each with ctrl+, shift+, alt+.");
    return 2;
}

// Reads options and the file name in any order; if a value or a file is given twice, the last one
// counts. On false the options may be half filled, and wmain only prints the usage then.
bool parseArguments(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // Takes the following argument as the option's value and moves i past it, so the main loop
        // does not read it as an option or a file. False when the command line ends first.
        auto next = [&](std::wstring& value) {
            if (i + 1 >= argc) {
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (arg == L"--dll") {
            if (!next(options.dll))
                return false;
        } else if (arg == L"--ini") {
            if (!next(options.ini))
                return false;
        } else if (arg == L"--find") {
            if (!next(options.find))
                return false;
        } else if (arg == L"--screenshot") {
            if (!next(options.screenshot))
                return false;
        } else if (arg == L"--keys") {
            if (!next(options.keys))
                return false;
        } else if (arg == L"--size") {
            std::wstring size;
            // Both numbers must be converted: "800x600" gives 2, "800" only 1 and is refused.
            if (!next(size) ||
                swscanf(size.c_str(), L"%dx%d", &options.width, &options.height) != 2)
                return false;
        } else if (arg == L"--case") {
            options.findFlags |= FindMatchCase;
        } else if (arg == L"--words") {
            options.findFlags |= FindWholeWords;
        } else if (arg == L"--back") {
            options.findFlags |= FindBackwards;
        } else if (arg == L"--bench") {
            std::wstring runs;
            // _wtoi returns 0 for text that is not a number, so "abc", "0" and negative counts all
            // fail the same test. The || keeps a missing value from being converted at all.
            if (!next(runs) || (options.benchRuns = _wtoi(runs.c_str())) < 1)
                return false;
        } else if (arg == L"--bench-open") {
            std::wstring runs;
            if (!next(runs) || (options.openRuns = _wtoi(runs.c_str())) < 1)
                return false;
        } else if (arg == L"--bench-tree" || arg == L"--bench-expand") {
            std::wstring runs;
            // The two options differ only in the field they set, so the reference picks the field
            // and the parsing is shared.
            int& field = arg == L"--bench-tree" ? options.benchTreeRuns : options.benchExpandRuns;
            if (!next(runs) || (field = _wtoi(runs.c_str())) < 1)
                return false;
        } else if (arg == L"--bench-source") {
            std::wstring runs;
            if (!next(runs) || (options.sourceBenchRuns = _wtoi(runs.c_str())) < 1)
                return false;
        } else if (arg == L"--bench-edit") {
            std::wstring runs;
            if (!next(runs) || (options.editBenchRuns = _wtoi(runs.c_str())) < 1)
                return false;
        } else if (arg == L"--detect") {
            options.printDetect = true;
        } else if (!arg.empty() && arg[0] == L'-' && arg != L"-") {
            // An unknown option, including a misspelt one, ends the parsing instead of being taken
            // for the file. A lone "-" passes on to the file name.
            return false;
        } else {
            options.file = arg;
        }
    }
    // Parsed here only to refuse a bad list before any window opens; the result is thrown away,
    // and pressKeys parses the same string again after the load.
    std::vector<KeyPress> keys;
    if (!options.keys.empty() && !parseKeys(options.keys, keys)) {
        return false;
    }
    // --detect can do its work without a file; every other use needs one.
    return !options.file.empty() || options.printDetect;
}

// The step through void* keeps compilers from warning about a cast between unlike function pointer
// types. A missing export gives null, and the type named by the caller must match the plug-in's
// real signature, as nothing checks it.
template <typename Function> Function exported(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads the DLL, by default the one beside the executable, and looks up its exports. Only
// ListLoadW is demanded here; the others are stored even when null. Nothing in this file frees the
// module, because the pointers in `host` are used until the program ends.
bool loadPlugin(Host& host) {
    const std::wstring dll =
        host.options.dll.empty() ? moduleFolder() + L"mirovel.wlx64" : host.options.dll;
    host.plugin = LoadLibraryW(dll.c_str());
    if (host.plugin == nullptr) {
        printLine(L"mvhost: cannot load " + dll);
        return false;
    }
    host.listLoadW = exported<ListLoadWFn>(host.plugin, "ListLoadW");
    host.listCloseWindow = exported<ListCloseWindowFn>(host.plugin, "ListCloseWindow");
    host.listGetDetectString = exported<ListGetDetectStringFn>(host.plugin, "ListGetDetectString");
    host.listSearchTextW = exported<ListSearchTextWFn>(host.plugin, "ListSearchTextW");
    host.listSetDefaultParams =
        exported<ListSetDefaultParamsFn>(host.plugin, "ListSetDefaultParams");
    if (host.listLoadW == nullptr) {
        printLine(L"mvhost: " + dll + L" exports no ListLoadW");
        return false;
    }
    return true;
}

// The host's own INI file, as Lister hands it to every plug-in.
void setDefaultParams(Host& host) {
    if (host.listSetDefaultParams == nullptr) {
        return;
    }
    // A path from the command line is made absolute, so the plug-in gets a full path even when the
    // user typed a relative one.
    const std::wstring ini =
        host.options.ini.empty() ? moduleFolder() + L"mvhost.ini" : fullPath(host.options.ini);
    DefaultParams params{};
    params.size = sizeof(params);
    params.versionLow = 2;
    params.versionHigh = 12;
    // The limit of MAX_PATH - 1 leaves the last byte alone, and `params{}` has zeroed it, so the
    // field ends in a null whatever was converted.
    WideCharToMultiByte(CP_ACP, 0, ini.c_str(), -1, params.defaultIniName, MAX_PATH - 1, nullptr,
                        nullptr);
    // `params` lives on this stack frame, so the pointer is valid only during the call. wmain
    // calls this before the first ListLoadW, so the settings are known when a viewer is created.
    host.listSetDefaultParams(&params);
}

// An empty text, a closed viewer or a missing export returns before anything is stored, so the
// last real search stays available to F3.
void search(Host& host, const std::wstring& text, int flags) {
    if (host.listSearchTextW == nullptr || !IsWindow(host.viewer) || text.empty()) {
        return;
    }
    host.lastSearch = text;
    host.lastFlags = flags;
    const int found = host.listSearchTextW(host.viewer, text.c_str(), flags);
    printLine(L"find: " + std::to_wstring(found));
}

// Returns the encoder's index, or -1 with `clsid` untouched when there is none. GDI+ must have
// been started, which wmain does before it creates the window.
int pngEncoder(CLSID& clsid) {
    UINT count = 0;
    UINT size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    if (size == 0) {
        return -1;
    }
    // `size` is in bytes and exceeds count * sizeof(ImageCodecInfo), because GDI+ puts the strings
    // that the entries point to in the same block. A buffer sized by the count alone would be too
    // small, and it has to outlive the loop that reads MimeType.
    std::string buffer(size, '\0');
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    for (UINT i = 0; i < count; ++i) {
        if (std::wcscmp(encoders[i].MimeType, L"image/png") == 0) {
            clsid = encoders[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A capture of one colour only missed the window's content.
bool uniform(HDC dc, int width, int height) {
    // Compares every seventh pixel in both directions with the top left one, because GetPixel is
    // slow: 1000 x 640 needs 143 * 92 = 13156 reads instead of 640000. Detail that falls between
    // the samples is missed, which only makes saveScreenshot try the screen copy. An empty area
    // counts as uniform.
    const COLORREF first = GetPixel(dc, 0, 0);
    for (int y = 0; y < height; y += 7) {
        for (int x = 0; x < width; x += 7) {
            if (GetPixel(dc, x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

// Saves the client area of any window, the host's as well as the plug-in's message box, as a PNG;
// false when there is no encoder or the file cannot be written.
bool saveScreenshot(HWND window, const std::wstring& path) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    // Made compatible with the window's DC, not with `memory`: a new memory DC holds a monochrome
    // bitmap, and a bitmap compatible with it would be black and white.
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // The screen copy shows what is on top at the window's place, which on a shared display may
    // be another program's window; the window's own printing is tried first.
    if (!PrintWindow(window, memory, PW_CLIENTONLY) || uniform(memory, width, height)) {
        BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    }
    // The bitmap must leave the DC first: GDI+ may not be given a bitmap that is still selected
    // into one, and DeleteObject fails on it.
    SelectObject(memory, previous);
    bool saved = false;
    {
        // The inner block ends the life of `image` before DeleteObject below frees the bitmap it
        // was built from.
        Gdiplus::Bitmap image(bitmap, nullptr);
        CLSID clsid{};
        if (pngEncoder(clsid) >= 0) {
            saved = image.Save(path.c_str(), &clsid, nullptr) == Gdiplus::Ok;
        }
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return saved;
}

// The viewer's status bar, one line with its five parts.
void printStatus(const Host& host) {
    HWND bar = GetDlgItem(host.viewer, StatusBarId);
    std::wstring line = L"status:";
    for (int part = 0; part < 5 && bar != nullptr; ++part) {
        wchar_t text[512] = {};
        // SB_GETTEXTW takes no buffer size, so the length is asked for first. A part of 512
        // characters or more is printed as empty rather than written past the end of `text`.
        if (LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, part, 0)) < 512) {
            SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
        }
        line += L" |";
        line += text;
    }
    printLine(line + (IsWindowVisible(host.viewer) ? L" |" : L" | (hidden)"));
}

// Empties the queue without waiting for more. It dispatches timer messages too, so code called
// from onPoll that pumps here can have onPoll run again inside it.
void runPendingMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// `down` is 0x80, the high bit that marks a key as held, or 0 to let go. The messages are sent and
// not typed, so this thread's keyboard state has to be set for GetKeyState to report the
// modifiers. Modifiers that the press does not name are cleared, so a key physically held does not
// mix in.
void setModifiers(const KeyPress& press, BYTE down) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = press.ctrl ? down : 0;
    state[VK_SHIFT] = press.shift ? down : 0;
    state[VK_MENU] = press.alt ? down : 0;
    SetKeyboardState(state);
}

// Each key goes to the window that has the focus then (a key may move it, as Ctrl+Tab does),
// as the keyboard would deliver it: key down, its character, key up.
void pressKeys(Host& host) {
    std::vector<KeyPress> keys;
    // The result needs no check, as parseArguments has already accepted the same string.
    parseKeys(host.options.keys, keys);
    SetForegroundWindow(host.window);
    // Lets the activation and focus messages of the line above run before the first GetFocus.
    runPendingMessages();
    for (const KeyPress& press : keys) {
        HWND target = GetFocus();
        // With the focus outside the viewer, or nowhere in this thread, the key goes to the grid,
        // which then takes the focus so that the following keys start from there.
        if (target == nullptr || (target != host.viewer && !IsChild(host.viewer, target))) {
            target = GetDlgItem(host.viewer, GridId);
            SetFocus(target);
        }
        if (target == nullptr) {
            return;
        }
        const UINT scan = MapVirtualKeyW(press.key, MAPVK_VK_TO_VSC);
        // The layout of a key message's lParam: repeat count 1 in the low word and the scan code
        // from bit 16. Key up adds bits 30 and 31, previously down and now released. Scan code
        // 0x14 gives 0x00140001 for down and 0xC0140001 for up.
        const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
        const LPARAM up = down | static_cast<LPARAM>(0xC0000000u);
        setModifiers(press, 0x80);
        const UINT keyDown = press.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        SendMessageW(target, keyDown, press.key, down);
        // SendMessageW bypasses the message loop, so no TranslateMessage turns the key into a
        // character and it is done by hand here. With Ctrl or Alt no character is sent. ToUnicode
        // returns 1 for one character; arrows give 0 and dead keys a negative number, and both are
        // skipped.
        if (!press.ctrl && !press.alt && IsWindow(target)) {
            BYTE state[256] = {};
            GetKeyboardState(state);
            wchar_t text[4] = {};
            if (ToUnicode(press.key, scan, state, text, 4, 0) == 1) {
                SendMessageW(target, WM_CHAR, text[0], down);
            }
        }
        // The key down or the character may have destroyed the target, as a key that closes an
        // edit control does, so the handle is tested again.
        if (IsWindow(target)) {
            SendMessageW(target, press.alt ? WM_SYSKEYUP : WM_KEYUP, press.key, up);
        }
        // The modifiers are let go before the queue runs, so messages the key has posted are
        // handled with none held.
        setModifiers(press, 0);
        runPendingMessages();
        // A key may have closed the viewer; the remaining keys then have nowhere to go and are
        // dropped.
        if (!IsWindow(host.viewer)) {
            return;
        }
    }
}

bool loadCompleted(const Host& host) {
    // The label's own style: IsWindowVisible also turns false while the viewer has redrawing
    // switched off in the middle of installing the document.
    HWND label = GetDlgItem(host.viewer, LoadingLabelId);
    // A missing label means "not completed", so a viewer that has been destroyed never looks
    // loaded. Callers have to test IsWindow as well or they would wait without end.
    return label != nullptr && (GetWindowLongPtrW(label, GWL_STYLE) & WS_VISIBLE) == 0;
}

// Ends the run once; later calls change neither the exit code nor the window. The code is stored
// before DestroyWindow because WM_DESTROY is handled inside that call and reads it for
// PostQuitMessage.
void finish(Host& host, int exitCode) {
    if (host.finished) {
        return;
    }
    host.finished = true;
    host.exitCode = exitCode;
    DestroyWindow(host.window);
}

// The plug-in's message box ("mirovel", a dialog of this thread), or null.
HWND findErrorBox() {
    // Filled through the callback's LPARAM, since only a lambda without captures converts to the
    // function pointer that EnumThreadWindows takes. It stays null if no window matches.
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            // Sixteen characters are enough for an exact comparison: a longer class name or title
            // is cut to 15 characters, which can equal neither of the two short strings.
            wchar_t name[16] = {};
            wchar_t title[16] = {};
            GetClassNameW(window, name, 16);
            GetWindowTextW(window, title, 16);
            if (IsWindowVisible(window) && std::wstring(name) == L"#32770" &&
                std::wstring(title) == L"mirovel") {
                *reinterpret_cast<HWND*>(out) = window;
                // Stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A screenshot run must not wait for ever on the box a failed load shows: its text is printed,
// its picture saved in place of the viewer's, and the run ends with a failure.
bool answerErrorBox(Host& host) {
    const HWND box = findErrorBox();
    if (box == nullptr) {
        return false;
    }
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024); // the message's static control
    printLine(std::wstring(L"error: ") + text);
    if (saveScreenshot(box, host.options.screenshot)) {
        printLine(L"screenshot: " + host.options.screenshot);
    }
    // Set even if the picture could not be saved, so the box is answered once. onPoll then waits
    // until the box is gone before it ends the run.
    host.errorBoxClosed = true;
    // Posted rather than sent, so this timer call returns first and the box's own loop then
    // handles the OK.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
}

// One step of the run, called every 50 ms. The order matters: the error box is looked at first,
// because the viewer may already be gone behind it; then a vanished viewer, the completed load,
// the countdown to the screenshot and last the time limit.
void onPoll(Host& host) {
    ++host.polls;
    if (!host.options.screenshot.empty()) {
        if (host.errorBoxClosed && findErrorBox() == nullptr) {
            finish(host, 1);
            return;
        }
        // Only a failed load's box: questions that keys raise after the load are the run's own.
        if (!host.loadSeen && !host.errorBoxClosed && answerErrorBox(host)) {
            return;
        }
    }
    if (!IsWindow(host.viewer)) {
        // The viewer closed itself: the file could not be loaded.
        KillTimer(host.window, PollTimer);
        // Without a screenshot the empty host window stays open for the user to close; only an
        // unattended run ends here.
        if (!host.options.screenshot.empty()) {
            finish(host, 1);
        }
        return;
    }
    if (!host.loadSeen && loadCompleted(host)) {
        // Set before the search and the keys, because pressKeys pumps messages and the timer can
        // enter onPoll again meanwhile. The nested call then sees the load as handled, and with
        // settle still -1 it does not start the countdown.
        host.loadSeen = true;
        printLine(L"loaded");
        printStatus(host);
        if (!host.options.find.empty()) {
            search(host, host.options.find, host.options.findFlags);
        }
        // The keys come after the search, so they act on the viewer as the search left it. The
        // status is printed a second time to show what they changed.
        if (!host.options.keys.empty()) {
            pressKeys(host);
            printStatus(host);
        }
        host.settle = SettlePolls;
        // With no screenshot to take there is nothing left to poll for.
        if (host.options.screenshot.empty()) {
            KillTimer(host.window, PollTimer);
        }
        return;
    }
    if (host.loadSeen && host.settle > 0 && --host.settle == 0) {
        // Repaints the host and all its children before the capture, so the picture does not
        // depend on paint messages still waiting in the queue.
        RedrawWindow(host.window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const bool saved = saveScreenshot(host.window, host.options.screenshot);
        printLine(saved ? L"screenshot: " + host.options.screenshot
                        : L"mvhost: the screenshot could not be saved");
        finish(host, saved ? 0 : 1);
        return;
    }
    // Only a screenshot run gives up; an interactive one waits as long as the load takes.
    if (!host.loadSeen && host.polls > MaxPolls && !host.options.screenshot.empty()) {
        printLine(L"mvhost: the load did not complete");
        finish(host, 1);
    }
}

// Keys the plug-in posts back, handled as Lister would for the ones that matter here.
void onKeyFromPlugin(Host& host, WPARAM key) {
    switch (key) {
    case VK_ESCAPE:
        // Closing the host closes the viewer too, through the WM_DESTROY branch of hostProc.
        DestroyWindow(host.window);
        break;
    case VK_F3:
        // Before any search has run, the --find text is used; if that is empty as well, search()
        // returns without calling the plug-in.
        search(host, host.lastSearch.empty() ? host.options.find : host.lastSearch, host.lastFlags);
        break;
    default:
        printLine(L"key: " + std::to_wstring(static_cast<unsigned>(key)));
        break;
    }
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Host& host = g_host;
    switch (message) {
    case WM_SIZE:
        // The first WM_SIZE arrives while the host is being shown, before a viewer exists.
        if (IsWindow(host.viewer)) {
            MoveWindow(host.viewer, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        }
        return 0;
    case WM_KEYDOWN:
        onKeyFromPlugin(host, wParam);
        return 0;
    case WM_GETMINMAXINFO:
        // The outline benchmark makes the window taller than the screen of a virtual display.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = POINT{16384, 16384};
        return 0;
    case WM_TIMER:
        if (wParam == PollTimer) {
            onPoll(host);
            return 0;
        }
        break;
    case WM_DESTROY:
        KillTimer(window, PollTimer);
        // A parent gets WM_DESTROY before its children are destroyed, so the viewer is still a
        // live window and the plug-in can close it in its own way. A benchmark that closed its
        // viewer has set the handle to null, and the call is skipped.
        if (IsWindow(host.viewer) && host.listCloseWindow != nullptr) {
            host.listCloseWindow(host.viewer);
        }
        host.viewer = nullptr;
        PostQuitMessage(host.exitCode);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createHostWindow(const Options& options) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = hostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = L"MirovelHost";
    RegisterClassExW(&windowClass);
    // The requested size is the client area, and the frame is added around it. With borders of 8
    // pixels, 0..1000 becomes -8..1008 and the window is 1016 wide. The left edge turns negative,
    // hence the subtraction below.
    RECT frame{0, 0, options.width, options.height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const std::wstring title = L"mvhost - " + options.file;
    return CreateWindowExW(0, L"MirovelHost", title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           40, 40, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Multiplies before dividing, in floating point, so fractions of a millisecond survive: 25000
// ticks at 10 MHz are 2.5 ms.
double elapsedMs(LARGE_INTEGER from) {
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER nowTicks() {
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    return ticks;
}

// Runs queued messages until the viewer's load has completed (or it closed itself). Between
// messages the thread sleeps until the next one, as Lister's GetMessage loop does: waking every
// millisecond to look cost Wine's server a call each time, beside the loader's own calls.
bool pumpUntilLoaded(Host& host) {
    MSG message{};
    while (IsWindow(host.viewer) && !loadCompleted(host)) {
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            // This wait wakes only for input that has arrived since the queue was last looked at,
            // so it is reached only after PeekMessageW found nothing. The limit of 100 ms makes
            // the loop test the viewer again even if no message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
    }
    return IsWindow(host.viewer);
}

// One viewer from ListLoadW until its grid is painted (the completion handler paints before it
// returns); -1 when the viewer did not load the file.
double openOnceMs(Host& host, const std::wstring& file, double* listLoadMs) {
    const LARGE_INTEGER start = nowTicks();
    host.viewer = host.listLoadW(host.window, file.c_str(), 0);
    // ListLoadW's own share, up to its return. The optional output is written even when the load
    // fails afterwards.
    if (listLoadMs != nullptr) {
        *listLoadMs = elapsedMs(start);
    }
    if (host.viewer == nullptr || !pumpUntilLoaded(host)) {
        return -1;
    }
    // Taken before the viewer is closed, so tearing it down is not part of the figure.
    const double total = elapsedMs(start);
    host.listCloseWindow(host.viewer);
    host.viewer = nullptr;
    return total;
}

// Keeps the fastest run, since other activity on the machine can only add time. One failed run
// ends the benchmark with status 1 and no figure.
int runOpenBench(Host& host, const std::wstring& file) {
    double best = 1e30;
    for (int run = 0; run < host.options.openRuns; ++run) {
        const double ms = openOnceMs(host, file, nullptr);
        if (ms < 0) {
            printLine(L"mvhost: the viewer did not load the file");
            return 1;
        }
        best = std::min(best, ms);
    }
    wchar_t line[128];
    swprintf(line, 128, L"open: %.2f ms (best of %d)", best, host.options.openRuns);
    printLine(line);
    return 0;
}

void registerBareClass(const wchar_t* name, UINT style, const wchar_t* cursor,
                       WNDPROC procedure = DefWindowProcW) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, cursor);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

// What the window system alone costs for the viewer's windows: a child of the host with the
// children the viewer has for a delimited file (the grid it makes once its loader has started,
// the tab strip, the value pane and the source view while the loader runs), of the same
// classes (our own two as plain classes of the same class styles), styles, IDs, texts and
// sizes, shown, then destroyed again.
double bareControlsMs() {
    // A class name can be registered only once per process, while this function runs once per
    // benchmark run. The registration comes before the clock starts.
    static bool registered = false;
    if (!registered) {
        registerBareClass(L"MirovelBareViewer", 0, IDC_ARROW);
        registerBareClass(L"MirovelBareSourceView", CS_DBLCLKS, IDC_IBEAM);
        registered = true;
    }
    const LARGE_INTEGER start = nowTicks();
    RECT client{};
    GetClientRect(g_host.window, &client);
    HWND viewer = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_NOPARENTNOTIFY, L"MirovelBareViewer",
                                  L"mirovel", WS_CHILD | WS_CLIPCHILDREN, 0, 0, client.right,
                                  client.bottom, g_host.window, nullptr, nullptr, nullptr);
    auto child = [viewer](const wchar_t* className, const wchar_t* text, DWORD style, int id,
                          int height) {
        // For a child window the menu argument carries the control ID, hence the cast.
        return CreateWindowExW(0, className, text, WS_CHILD | style, 0, 0, 100, height, viewer,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    child(L"STATIC", L"Loading...", WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, LoadingLabelId, 100);
    HWND grid = child(WC_LISTVIEWW, L"",
                      WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, GridId, 100);
    ListView_SetExtendedListViewStyle(grid, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT |
                                                LVS_EX_GRIDLINES);
    HWND tabs =
        child(WC_TABCONTROLW, L"",
              WS_TABSTOP | TCS_FOCUSNEVER | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH, kTabStripId, 24);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // pszText is not const because the same struct also serves to read items; inserting only reads
    // the text.
    item.pszText = const_cast<wchar_t*>(L"Data");
    TabCtrl_InsertItem(tabs, 0, &item);
    item.pszText = const_cast<wchar_t*>(L"Source");
    TabCtrl_InsertItem(tabs, 1, &item);
    child(L"Edit", L"", WS_VSCROLL | ES_MULTILINE | ES_READONLY, ValuePaneId, 60);
    child(L"MirovelBareSourceView", L"", WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, kSourceViewId, 100);
    CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", viewer, StatusBarId);
    // The viewer is created without WS_VISIBLE and shown only when its children exist, so it
    // appears once, complete.
    ShowWindow(viewer, SW_SHOW);
    // Read before DestroyWindow, so the figure covers creating and showing the windows only.
    const double ms = elapsedMs(start);
    DestroyWindow(viewer);
    return ms;
}

// The bare viewer's window procedure for the loaded grid: every cell the list view asks for gets
// the same short text, as cheap an answer as can be given.
LRESULT CALLBACK bareGridViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        if (info->hdr.code == LVN_GETDISPINFOW && (info->item.mask & LVIF_TEXT) != 0 &&
            info->item.pszText != nullptr && info->item.cchTextMax > 8) {
            wcscpy(info->item.pszText, L"4711.25");
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// What the window system alone costs for showing a loaded table: the bare windows as above, then
// the columns, the rows, a filter box per column, the grid shown and laid out under a status bar
// of five parts, and one paint of the screen, with the parent answering each cell's text. The
// viewer's load on top of its loader does all of this and more (its own drawing, widths, the
// document's take-over), so the loader's time plus this is the floor of the viewer's.
double bareLoadedGridMs(int32_t rows, int32_t columns) {
    static bool registered = false;
    if (!registered) {
        registerBareClass(L"MirovelBareGridViewer", 0, IDC_ARROW, bareGridViewerProc);
        registered = true;
    }
    const LARGE_INTEGER start = nowTicks();
    RECT client{};
    GetClientRect(g_host.window, &client);
    HWND viewer =
        CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_NOPARENTNOTIFY, L"MirovelBareGridViewer",
                        L"mirovel", WS_CHILD | WS_CLIPCHILDREN, 0, 0, client.right, client.bottom,
                        g_host.window, nullptr, nullptr, nullptr);
    auto child = [viewer](const wchar_t* className, const wchar_t* text, DWORD style, int id,
                          int height) {
        return CreateWindowExW(0, className, text, WS_CHILD | style, 0, 0, 100, height, viewer,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND label = child(L"STATIC", L"Loading...", WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE,
                       LoadingLabelId, 100);
    HWND grid = child(WC_LISTVIEWW, L"",
                      WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, GridId, 100);
    ListView_SetExtendedListViewStyle(grid, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT |
                                                LVS_EX_GRIDLINES);
    HWND bar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", viewer, StatusBarId);
    ShowWindow(viewer, SW_SHOW);
    SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
    for (int32_t c = 0; c < columns; ++c) {
        wchar_t title[32];
        swprintf(title, 32, L"column %d", c + 1);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = 110;
        column.pszText = title;
        SendMessageW(grid, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&column));
    }
    SendMessageW(grid, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows),
                 LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    const int barHeight = 22;
    const int filterHeight = 22;
    for (int32_t c = 0; c < columns; ++c) {
        HWND box = CreateWindowExW(
            0, L"Edit", L"", WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_CENTER, 0, 0,
            0, 0, viewer, reinterpret_cast<HMENU>(static_cast<INT_PTR>(2000 + c)), nullptr,
            nullptr);
        SetWindowPos(box, nullptr, c * 110, 0, 110, filterHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    int edges[5] = {90, 200, 300, 420, -1};
    SendMessageW(bar, SB_SETPARTS, 5, reinterpret_cast<LPARAM>(edges));
    SendMessageW(bar, WM_SIZE, 0, 0);
    SetWindowPos(grid, nullptr, 0, filterHeight, client.right,
                 client.bottom - filterHeight - barHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ShowWindow(label, SW_HIDE);
    SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(viewer, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const double ms = elapsedMs(start);
    DestroyWindow(viewer);
    return ms;
}

// What one request to the window system's server costs here: a window property is read
// from the server every time, and the lookup itself is next to nothing. Under Wine most window
// calls the viewer's load makes are such requests, so this, times the count the viewer bench
// takes from a traced run, is the part of the load's fixed cost that the machine sets.
double serverRequestUs() {
    constexpr int Requests = 2000;
    const LARGE_INTEGER start = nowTicks();
    for (int i = 0; i < Requests; ++i) {
        GetPropW(g_host.window, L"mvhost.unset");
    }
    return elapsedMs(start) * 1000.0 / Requests;
}

// What the viewer's load of a delimited file reads from the settings, read here from the same
// INI files through the same functions, so that the loader alone does the viewer's work.
struct ViewerLoadOptions {
    int64_t sizeLimit = 0;
    mv::CsvOptions csv;
    mv::DecodeOptions decode;
};

ViewerLoadOptions viewerLoadOptions(const Host& host) {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(host.plugin, module, MAX_PATH);
    std::wstring ini(module);
    const size_t dot = ini.find_last_of(L'.');
    const size_t slash = ini.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
        ini.erase(dot);
    }
    ini += L".ini";
    const std::wstring hostIni =
        host.options.ini.empty() ? moduleFolder() + L"mvhost.ini" : fullPath(host.options.ini);
    mv::setPluginIniPath(reinterpret_cast<const char16_t*>(ini.c_str()));
    mv::setHostIniPath(reinterpret_cast<const char16_t*>(hostIni.c_str()));
    const mv::SettingsReadScope settings;
    ViewerLoadOptions options;
    options.sizeLimit = mv::loadSizeLimit();
    options.csv = mv::csvOptionsFromSettings(
        mv::configuredDelimiter(),
        static_cast<uint32_t>(mv::getSetting(mv::setting::SkipComments)));
    options.decode = mv::decodeOptionsFromSettings(u"", false);
    return options;
}

// The viewer against the CSV loader alone with the viewer's options, alternating so that both
// see the same cache.
int runBench(Host& host, const std::wstring& file) {
    const std::u16string path(reinterpret_cast<const char16_t*>(file.c_str()));
    const ViewerLoadOptions options = viewerLoadOptions(host);
    double bestListLoad = 1e30;
    double bestViewer = 1e30;
    double bestLoader = 1e30;
    double bestBare = 1e30;
    double bestBareGrid = 1e30;
    for (int run = 0; run < host.options.benchRuns; ++run) {
        std::u16string error;
        const LARGE_INTEGER loaderStart = nowTicks();
        auto model =
            mv::loadCsvDocument(path, options.sizeLimit, options.csv, options.decode, error);
        // Up to the loaded model, as the viewer's figure runs up to its painted grid: neither
        // counts freeing the document.
        bestLoader = std::min(bestLoader, elapsedMs(loaderStart));
        if (!model) {
            printLine(L"mvhost: the file could not be loaded by the CSV loader");
            return 1;
        }
        const int32_t rows = model->rowCount();
        const int32_t columns = model->columnCount();
        model.reset();

        double listLoad = 0;
        const double viewer = openOnceMs(host, file, &listLoad);
        if (viewer < 0) {
            printLine(L"mvhost: the viewer did not load the file");
            return 1;
        }
        bestListLoad = std::min(bestListLoad, listLoad);
        bestViewer = std::min(bestViewer, viewer);
        bestBare = std::min(bestBare, bareControlsMs());
        bestBareGrid = std::min(bestBareGrid, bareLoadedGridMs(rows, columns));
    }
    wchar_t line[256];
    swprintf(line, 256,
             L"viewer: ListLoadW %.2f ms, load %.1f ms, CSV loader alone %.1f ms (best of %d)",
             bestListLoad, bestViewer, bestLoader, host.options.benchRuns);
    printLine(line);
    swprintf(line, 256, L"BENCH job=viewer.bare-controls ours=%.2f unit=ms", bestBare);
    printLine(line);
    swprintf(line, 256, L"BENCH job=viewer.listload ours=%.2f unit=ms peer.bare-controls=%.2f",
             bestListLoad, bestBare);
    printLine(line);
    swprintf(line, 256, L"viewer: the bare windows of the loaded grid, painted once: %.1f ms",
             bestBareGrid);
    printLine(line);
    swprintf(line, 256, L"BENCH job=viewer.load-ratio ours=%.3f unit=x peer.bare-grid=%.3f",
             bestViewer / bestLoader, (bestLoader + bestBareGrid) / bestLoader);
    printLine(line);
    double bestRequest = 1e30;
    for (int run = 0; run < 3; ++run) {
        bestRequest = std::min(bestRequest, serverRequestUs());
    }
    swprintf(line, 256, L"BENCH job=viewer.server-request ours=%.1f unit=us", bestRequest);
    printLine(line);
    return 0;
}

// Paints the window's invalid parts now; the milliseconds it took.
double paintNow(HWND window) {
    const LARGE_INTEGER start = nowTicks();
    // Without RDW_INVALIDATE this paints only what is already invalid, so a caller that wants a
    // full repaint has to invalidate the window first, as paintAtLine does.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW);
    return elapsedMs(start);
}

// What a click on the Source tab does: the tab strip's selection moves, the viewer is told.
void clickSourceTab(HWND viewer) {
    HWND tabs = GetDlgItem(viewer, kTabStripId);
    // Setting the selection by message does not send TCN_SELCHANGE, so the notification is built
    // and sent to the viewer by hand. Index 1 is the Source tab.
    TabCtrl_SetCurSel(tabs, 1);
    NMHDR header{};
    header.hwndFrom = tabs;
    header.idFrom = kTabStripId;
    header.code = TCN_SELCHANGE;
    SendMessageW(viewer, WM_NOTIFY, kTabStripId, reinterpret_cast<LPARAM>(&header));
}

// One full repaint of the source view with its first visible line at `line`.
double paintAtLine(HWND view, int line) {
    // The line travels in the scroll bar's 32-bit position, and the message's own position field
    // stays 0. That field has 16 bits and could not hold a line such as 100000.
    SetScrollPos(view, SB_VERT, line, FALSE);
    SendMessageW(view, WM_VSCROLL, SB_THUMBPOSITION, 0);
    // The whole view is invalidated, so the frame is a full one even if the scrolling moved little
    // or nothing.
    InvalidateRect(view, nullptr, FALSE);
    return paintNow(view);
}

// The Source tab on a large file: from the tab click to the first painted frame, and one
// paint at the top, the middle and the end of the text (best of the runs).
int runSourceBench(Host& host, const std::wstring& file) {
    double fill = 1e30;
    double frames[3] = {1e30, 1e30, 1e30};
    int reached[3] = {0, 0, 0}; // the first visible lines of the three frames
    for (int run = 0; run < host.options.sourceBenchRuns; ++run) {
        host.viewer = host.listLoadW(host.window, file.c_str(), 0);
        if (host.viewer == nullptr || !pumpUntilLoaded(host)) {
            printLine(L"mvhost: the viewer did not load the file");
            return 1;
        }
        HWND view = GetDlgItem(host.viewer, kSourceViewId);
        if (view == nullptr) {
            printLine(L"mvhost: the viewer has no source view");
            return 1;
        }
        const LARGE_INTEGER start = nowTicks();
        clickSourceTab(host.viewer);
        // The click is sent, not posted, so the viewer has handled it by now; this forces the
        // first paint inside the measured time.
        RedrawWindow(view, nullptr, nullptr, RDW_UPDATENOW);
        fill = std::min(fill, elapsedMs(start));
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE;
        GetScrollInfo(view, SB_VERT, &info);
        const int lines[3] = {0, info.nMax / 2, info.nMax};
        for (int i = 0; i < 3; ++i) {
            frames[i] = std::min(frames[i], paintAtLine(view, lines[i]));
            // Read back because the view can stop short of the line asked for, at the end above
            // all. The printed numbers are therefore the positions really shown, those of the last
            // run.
            reached[i] = GetScrollPos(view, SB_VERT);
        }
        host.listCloseWindow(host.viewer);
        host.viewer = nullptr;
    }
    wchar_t line[256];
    swprintf(line, 256,
             L"source: tab click to first frame %.1f ms; one frame at lines %d, %d and %d: %.2f, "
             L"%.2f, %.2f ms (best of %d)",
             fill, reached[0], reached[1], reached[2], frames[0], frames[1], frames[2],
             host.options.sourceBenchRuns);
    printLine(line);
    swprintf(line, 256, L"BENCH job=viewer.source-fill ours=%.1f unit=ms", fill);
    printLine(line);
    const wchar_t* places[3] = {L"top", L"middle", L"end"};
    for (int i = 0; i < 3; ++i) {
        swprintf(line, 256, L"BENCH job=viewer.source-frame.%ls ours=%.2f unit=ms", places[i],
                 frames[i]);
        printLine(line);
    }
    return 0;
}

} // namespace

// The steps depend on each other: the plug-in is loaded and given its INI path before any viewer
// is created, and GDI+ runs before a screenshot can be taken. Returns 2 for a bad command line, 1
// for a failure and 0 for success.
int wmain(int argc, wchar_t** argv) {
    Host& host = g_host;
    if (!parseArguments(argc, argv, host.options)) {
        return usage();
    }
    if (!loadPlugin(host)) {
        return 1;
    }
    setDefaultParams(host);
    if (host.options.printDetect && host.listGetDetectString != nullptr) {
        char detect[2048] = {};
        host.listGetDetectString(detect, sizeof(detect));
        std::printf("detect: %s\n", detect);
        std::fflush(stdout);
        // With --detect alone the program ends here, before GDI+ and the window are set up.
        if (host.options.file.empty()) {
            return 0;
        }
    }
    Gdiplus::GdiplusStartupInput startup;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &startup, nullptr);

    host.window = createHostWindow(host.options);
    if (host.window == nullptr) {
        return 1;
    }
    ShowWindow(host.window, SW_SHOW);
    UpdateWindow(host.window);
    const std::wstring file = fullPath(host.options.file);
    if (host.options.benchRuns > 0 || host.options.openRuns > 0 || host.options.benchTreeRuns > 0 ||
        host.options.benchExpandRuns > 0 || host.options.sourceBenchRuns > 0 ||
        host.options.editBenchRuns > 0) {
        const mvhost::Viewer viewer{host.plugin, host.listLoadW, host.listCloseWindow, host.window};
        // Only one benchmark runs, the first in this order with a count: --bench 3 with
        // --bench-edit 5 runs runBench alone. The benchmarks pump messages themselves, so the poll
        // timer and the main loop are not used.
        const int status = host.options.benchRuns > 0  ? runBench(host, file)
                           : host.options.openRuns > 0 ? runOpenBench(host, file)
                           : host.options.benchTreeRuns > 0
                               ? mvhost::runTreeBench(viewer, file, host.options.benchTreeRuns)
                           : host.options.benchExpandRuns > 0
                               ? mvhost::runExpandBench(viewer, file, host.options.benchExpandRuns)
                           : host.options.sourceBenchRuns > 0
                               ? runSourceBench(host, file)
                               : mvhost::runEditBench(host.window, host.listLoadW, file,
                                                      host.options.editBenchRuns);
        // Also closes a viewer that a failed benchmark has left open, and does so while GDI+ is
        // still running.
        DestroyWindow(host.window);
        Gdiplus::GdiplusShutdown(gdiplusToken);
        return status;
    }
    host.viewer = host.listLoadW(host.window, file.c_str(), 0);
    if (host.viewer == nullptr) {
        printLine(L"mvhost: ListLoadW returned no window");
        // Posts the quit message through WM_DESTROY, so the loop below ends once it has handled
        // what is queued.
        DestroyWindow(host.window);
        host.exitCode = 1;
    } else {
        // Started only now, so onPoll always finds host.viewer set by ListLoadW.
        SetTimer(host.window, PollTimer, PollMs, nullptr);
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Gdiplus::GdiplusShutdown(gdiplusToken);
    // The exit code comes from the host and not from the quit message, so the 1 stored after
    // DestroyWindow above still counts.
    return host.exitCode;
}
