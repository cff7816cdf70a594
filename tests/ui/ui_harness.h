// The UI test harness: the real plug-in DLL in a private folder, a Lister stand-in, message
// pumping, and readers for what a user sees (list view, status bar, tabs, labels, message boxes).
#pragma once

#include <algorithm>
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mv::uitest {

using ListLoadWFn = HWND(__stdcall*)(HWND, const wchar_t*, int);
using ListLoadFn = HWND(__stdcall*)(HWND, const char*, int);
using ListCloseWindowFn = void(__stdcall*)(HWND);
using ListGetDetectStringFn = void(__stdcall*)(char*, int);
using ListSearchTextWFn = int(__stdcall*)(HWND, const wchar_t*, int);
using ListSearchTextFn = int(__stdcall*)(HWND, const char*, int);
struct DefaultParams {
    int size;
    DWORD versionLow;
    DWORD versionHigh;
    char defaultIniName[MAX_PATH];
};
using ListSetDefaultParamsFn = void(__stdcall*)(DefaultParams*);

// Control IDs of the viewer's children, as a user-level test finds them.
constexpr int kGridId = 1001;
constexpr int kStatusId = 1002;
constexpr int kLoadingId = 1003;
constexpr int kTabsId = 1005;
constexpr int kValuePaneId = 1007;
constexpr int kFilterBase = 2000;

inline std::wstring folderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

inline std::wstring exeFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return folderOf(path);
}

inline void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(folder + name + L"\\");
            } else {
                DeleteFileW((folder + name).c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

template <typename Function> Function exported(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The plug-in, copied into a folder of its own so that its mirovel.ini belongs to this test
// program alone (test programs run in parallel).
class Plugin {
public:
    Plugin() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"mvui-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64()) + L"\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
        const std::wstring dll = folder_ + L"mirovel.wlx64";
        CopyFileW((exeFolder() + L"mirovel.wlx64").c_str(), dll.c_str(), FALSE);
        module_ = LoadLibraryW(dll.c_str());
        if (module_ == nullptr) {
            return;
        }
        listLoadW = exported<ListLoadWFn>(module_, "ListLoadW");
        listLoad = exported<ListLoadFn>(module_, "ListLoad");
        listCloseWindow = exported<ListCloseWindowFn>(module_, "ListCloseWindow");
        listGetDetectString = exported<ListGetDetectStringFn>(module_, "ListGetDetectString");
        listSearchTextW = exported<ListSearchTextWFn>(module_, "ListSearchTextW");
        listSearchText = exported<ListSearchTextFn>(module_, "ListSearchText");
        listSetDefaultParams = exported<ListSetDefaultParamsFn>(module_, "ListSetDefaultParams");
    }
    ~Plugin() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
        removeTree(folder_);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool loaded() const { return module_ != nullptr && listLoadW != nullptr; }
    const std::wstring& folder() const { return folder_; }
    std::wstring iniPath() const { return folder_ + L"mirovel.ini"; }
    // A file of the test's own beside the plug-in.
    std::wstring file(const std::wstring& name) const { return folder_ + name; }

    // Replaces the plug-in's INI file with `[mirovel]` and these lines ("key=value").
    void writeIni(const std::vector<std::string>& lines) const {
        std::string text = "[mirovel]\r\n";
        for (const std::string& line : lines) {
            text += line + "\r\n";
        }
        writeFile(iniPath(), text);
    }

    static bool writeFile(const std::wstring& path, const std::string& bytes) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        DWORD written = 0;
        const BOOL ok =
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        // The settings store caches by last-write time: make every rewrite visibly newer.
        Sleep(20);
        return ok && written == bytes.size();
    }

    ListLoadWFn listLoadW = nullptr;
    ListLoadFn listLoad = nullptr;
    ListCloseWindowFn listCloseWindow = nullptr;
    ListGetDetectStringFn listGetDetectString = nullptr;
    ListSearchTextWFn listSearchTextW = nullptr;
    ListSearchTextFn listSearchText = nullptr;
    ListSetDefaultParamsFn listSetDefaultParams = nullptr;

private:
    std::wstring folder_;
    HMODULE module_ = nullptr;
};

// One plug-in per test program.
inline Plugin& plugin() {
    static Plugin instance;
    return instance;
}

// Runs queued messages of this thread until `done` holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

inline void pumpFor(int milliseconds) {
    pumpUntil([] { return false; }, milliseconds);
}

// A top-level window standing in for Lister: it records the keys the plug-in posts back.
class ListerWindow {
public:
    explicit ListerWindow(int width = 900, int height = 600) {
        SetProcessDPIAware();
        static bool registered = false;
        if (!registered) {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = L"MirovelTestLister";
            RegisterClassW(&windowClass);
            registered = true;
        }
        RECT frame{0, 0, width, height};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        hwnd = CreateWindowExW(0, L"MirovelTestLister", L"Lister",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20,
                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                               GetModuleHandleW(nullptr), this);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        SetForegroundWindow(hwnd);
    }
    ~ListerWindow() {
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
    }
    ListerWindow(const ListerWindow&) = delete;
    ListerWindow& operator=(const ListerWindow&) = delete;

    HWND hwnd = nullptr;
    std::vector<WPARAM> keys;    // WM_KEYDOWN posted to the window
    std::vector<LPARAM> keyData; // their lParam values

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<ListerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_KEYDOWN) {
            self->keys.push_back(wParam);
            self->keyData.push_back(lParam);
            return 0;
        }
        if (self != nullptr && message == WM_SIZE) {
            HWND child = GetWindow(window, GW_CHILD);
            if (child != nullptr) {
                MoveWindow(child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

inline HWND child(HWND viewer, int id) {
    return GetDlgItem(viewer, id);
}

// The load has completed when the loading label has gone (or the viewer closed itself).
inline bool loadCompleted(HWND viewer) {
    if (!IsWindow(viewer)) {
        return true;
    }
    // The label's own style: IsWindowVisible also turns false while the viewer has redrawing
    // switched off in the middle of installing the document.
    HWND label = child(viewer, kLoadingId);
    return label != nullptr && (GetWindowLongPtrW(label, GWL_STYLE) & WS_VISIBLE) == 0;
}

inline bool waitForLoad(HWND viewer, int timeoutMs = 20000) {
    return pumpUntil([viewer] { return loadCompleted(viewer); }, timeoutMs);
}

inline std::wstring windowText(HWND window) {
    std::wstring text(static_cast<size_t>(std::max(GetWindowTextLengthW(window), 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        std::max(GetWindowTextW(window, text.data(), static_cast<int>(text.size())), 0)));
    return text;
}

inline std::wstring statusText(HWND viewer, int part) {
    HWND bar = child(viewer, kStatusId);
    wchar_t buffer[1024] = {};
    const LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0);
    if (LOWORD(length) >= 1024) {
        return L"";
    }
    SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

inline int columnCount(HWND grid) {
    HWND header = ListView_GetHeader(grid);
    return header ? Header_GetItemCount(header) : 0;
}

inline std::wstring columnTitle(HWND grid, int column) {
    wchar_t buffer[512] = {};
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT;
    info.pszText = buffer;
    info.cchTextMax = 512;
    ListView_GetColumn(grid, column, &info);
    return buffer;
}

inline std::wstring cellText(HWND grid, int row, int column) {
    wchar_t buffer[2048] = {};
    ListView_GetItemText(grid, row, column, buffer, 2048);
    return buffer;
}

inline std::wstring tabText(HWND tabs, int index) {
    wchar_t buffer[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 128;
    TabCtrl_GetItem(tabs, index, &item);
    return buffer;
}

inline LPARAM keyLParam(WPARAM key, bool up = false) {
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    LPARAM value = 1 | (static_cast<LPARAM>(scan) << 16);
    if (up) {
        value |= static_cast<LPARAM>(0xC0000000u);
    }
    return value;
}

// Holds modifier keys down in this thread's keyboard state while it lives.
class Modifiers {
public:
    explicit Modifiers(std::vector<int> keys) : keys_(std::move(keys)) { set(0x80); }
    ~Modifiers() { set(0); }
    Modifiers(const Modifiers&) = delete;
    Modifiers& operator=(const Modifiers&) = delete;

private:
    void set(BYTE value) {
        BYTE state[256] = {};
        GetKeyboardState(state);
        for (int key : keys_) {
            state[key] = value;
        }
        SetKeyboardState(state);
    }
    std::vector<int> keys_;
};

// A key press delivered to `window` as the keyboard would (real lParam: Wine needs it).
inline void pressKey(HWND window, WPARAM key) {
    SendMessageW(window, WM_KEYDOWN, key, keyLParam(key));
    SendMessageW(window, WM_KEYUP, key, keyLParam(key, true));
}

// Calls `tick` every `periodMs` from a thread timer while it lives. Thread timers keep firing
// inside the modal loops of this thread (menus, dialogs, message boxes), which is how a test
// reads and answers what such a loop shows.
class ThreadTimer {
public:
    explicit ThreadTimer(std::function<void()> tick, UINT periodMs = 50) : tick_(std::move(tick)) {
        id_ = SetTimer(nullptr, 0, periodMs, fire);
        timers()[id_] = this;
    }
    ~ThreadTimer() {
        KillTimer(nullptr, id_);
        timers().erase(id_);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

private:
    static std::map<UINT_PTR, ThreadTimer*>& timers() {
        static std::map<UINT_PTR, ThreadTimer*> all;
        return all;
    }
    static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD) {
        const auto found = timers().find(id);
        if (found != timers().end()) {
            found->second->tick_();
        }
    }
    std::function<void()> tick_;
    UINT_PTR id_ = 0;
};

// The visible dialog windows (class #32770) of this thread.
inline std::vector<HWND> threadDialogs() {
    std::vector<HWND> dialogs;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            wchar_t className[64] = {};
            GetClassNameW(window, className, 64);
            if (std::wstring(className) == L"#32770") {
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

// Catches the plug-in's message boxes: each one is read and closed with OK.
class MessageBoxCatcher {
public:
    MessageBoxCatcher() : timer_([this] { closeBoxes(); }, 30) {}

    struct Box {
        std::wstring title;
        std::wstring text;
    };
    std::vector<Box> boxes;

private:
    void closeBoxes() {
        for (HWND window : threadDialogs()) {
            boxes.push_back({windowText(window), windowText(GetDlgItem(window, 0xFFFF))});
            SendMessageW(window, WM_COMMAND, IDOK, 0);
        }
    }
    ThreadTimer timer_;
};

// The Lister window most tests share. Destroying a top-level window under Wine without a
// window manager waits two seconds, so one window serves every viewer of the program.
inline ListerWindow& sharedLister() {
    static ListerWindow* lister = new ListerWindow();
    return *lister;
}

// A viewer on a file inside a Lister window (the shared one unless one is given); the load is
// awaited by load().
struct OpenViewer {
    explicit OpenViewer(const std::wstring& path, int showFlags = 0, ListerWindow* host = nullptr)
        : lister(host != nullptr ? *host : sharedLister()) {
        lister.keys.clear();
        lister.keyData.clear();
        SetForegroundWindow(lister.hwnd);
        createdFrom = GetTickCount64();
        viewer = plugin().listLoadW(lister.hwnd, path.c_str(), showFlags);
        createdBy = GetTickCount64();
    }
    ~OpenViewer() {
        if (IsWindow(viewer)) {
            plugin().listCloseWindow(viewer);
        }
    }
    OpenViewer(const OpenViewer&) = delete;
    OpenViewer& operator=(const OpenViewer&) = delete;

    bool load() { return viewer != nullptr && waitForLoad(viewer) && IsWindow(viewer); }
    HWND grid() const { return child(viewer, kGridId); }

    ListerWindow& lister;
    HWND viewer = nullptr;
    // The tick counts around ListLoadW: the viewer's own clock started between the two, so a
    // rule about the time since creation is checked against the time that actually passed.
    ULONGLONG createdFrom = 0;
    ULONGLONG createdBy = 0;
};

// A file's bytes, "<missing>" when it cannot be opened; the file may be open elsewhere.
inline std::string fileBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    char buffer[8192];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

} // namespace mv::uitest
