// Benchmarks of the tree pane and the drawn outline, measured through the plug-in's windows.
#include "outline_bench.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace mvhost {
namespace {

constexpr int kGridId = 1001;
constexpr int kLoadingId = 1003;
constexpr int kTreeId = 1004;
constexpr int kPaintRows = 60;
constexpr int kPaints = 20;

void print(const wchar_t* format, ...) {
    wchar_t line[512];
    va_list arguments;
    va_start(arguments, format);
    vswprintf(line, 512, format, arguments);
    va_end(arguments);
    std::fwprintf(stdout, L"%ls\n", line);
    std::fflush(stdout);
}

double seconds() {
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool loaded(HWND viewer) {
    HWND label = GetDlgItem(viewer, kLoadingId);
    return label != nullptr && (GetWindowLongPtrW(label, GWL_STYLE) & WS_VISIBLE) == 0;
}

void pumpPending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND openLoaded(const Viewer& viewer, const std::wstring& file) {
    HWND window = viewer.listLoadW(viewer.host, file.c_str(), 0);
    while (IsWindow(window) && !loaded(window)) {
        pumpPending();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    pumpPending();
    return IsWindow(window) ? window : nullptr;
}

// The plug-in's own INI file, beside the module; the bench sets `tree-outline` there and puts
// the previous value back afterwards.
class TreeOutlineSetting {
public:
    explicit TreeOutlineSetting(HMODULE plugin) {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(plugin, path, MAX_PATH);
        ini_ = path;
        ini_ = ini_.substr(0, ini_.find_last_of(L"\\/") + 1) + L"mirovel.ini";
        wchar_t value[32] = {};
        GetPrivateProfileStringW(L"mirovel", L"tree-outline", L"\x1", value, 32, ini_.c_str());
        had_ = value[0] != L'\x1';
        old_ = value;
    }
    ~TreeOutlineSetting() { restore(); }
    void restore() {
        if (!restored_) {
            WritePrivateProfileStringW(L"mirovel", L"tree-outline", had_ ? old_.c_str() : nullptr,
                                       ini_.c_str());
            restored_ = true;
        }
    }
    TreeOutlineSetting(const TreeOutlineSetting&) = delete;
    TreeOutlineSetting& operator=(const TreeOutlineSetting&) = delete;
    void set(bool outline) {
        WritePrivateProfileStringW(L"mirovel", L"tree-outline", outline ? L"1" : L"0",
                                   ini_.c_str());
    }

private:
    std::wstring ini_;
    std::wstring old_;
    bool had_ = false;
    bool restored_ = false;
};

HTREEITEM insertItem(HWND tree, HTREEITEM parent, const wchar_t* text, LPARAM parameter,
                     int children) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t*>(text);
    insert.item.lParam = parameter;
    insert.item.cChildren = children;
    return TreeView_InsertItem(tree, &insert);
}

// The same items in a bare tree view of the host's, each a branch as the viewer makes them, or
// each with a placeholder child item: what the control itself costs.
double bareTreeFill(HWND host, int items, bool placeholders) {
    HWND tree =
        CreateWindowExW(0, WC_TREEVIEWW, L"",
                        WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0,
                        0, 250, 600, host, nullptr, GetModuleHandleW(nullptr), nullptr);
    HTREEITEM root = insertItem(tree, TVI_ROOT, L"data", 1, 1);
    const double start = seconds();
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    wchar_t text[32];
    for (int i = 0; i < items; ++i) {
        swprintf(text, 32, L"[%d]", i);
        HTREEITEM item = insertItem(tree, root, text, i + 2, placeholders ? 0 : 1);
        if (placeholders) {
            insertItem(tree, item, L"...", 0, 0);
        }
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    TreeView_Expand(tree, root, TVE_EXPAND);
    UpdateWindow(tree);
    const double elapsed = seconds() - start;
    ShowWindow(tree, SW_HIDE); // left to the process's end, as the viewers are
    return elapsed;
}

// Closing the windows would free the million-item trees, which Wine's tree view does in time
// by the square of their count (minutes); the process ends without that.
int endWithoutTeardown(int status) {
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    return status;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One full repaint of the grid into a bitmap, as often as kPaints; the median in milliseconds.
double outlinePaintMs(HWND grid) {
    RECT client{};
    GetClientRect(grid, &client);
    HDC screen = GetDC(grid);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(grid, screen);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    std::vector<double> times;
    for (int i = 0; i < kPaints; ++i) {
        const double start = seconds();
        PrintWindow(grid, memory, PW_CLIENTONLY);
        times.push_back((seconds() - start) * 1000);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return median(times);
}

// Makes the host and the viewer in it tall enough for the grid to show `rows` rows.
bool showRows(const Viewer& viewer, HWND window, HWND grid, int rows) {
    RECT item{};
    if (!ListView_GetItemRect(grid, 0, &item, LVIR_BOUNDS)) {
        return false;
    }
    for (int attempt = 0; attempt < 6 && ListView_GetCountPerPage(grid) < rows; ++attempt) {
        const int missing = (rows - ListView_GetCountPerPage(grid)) * (item.bottom - item.top);
        RECT frame{};
        GetWindowRect(viewer.host, &frame);
        SetWindowPos(viewer.host, nullptr, 0, 0, frame.right - frame.left,
                     frame.bottom - frame.top + missing, SWP_NOZORDER | SWP_NOMOVE);
        RECT client{};
        GetClientRect(viewer.host, &client);
        MoveWindow(window, 0, 0, client.right, client.bottom, TRUE);
        pumpPending();
    }
    return ListView_GetCountPerPage(grid) >= rows;
}

} // namespace

int runTreeBench(const Viewer& viewer, const std::wstring& file, int runs) {
    TreeOutlineSetting setting(viewer.plugin);
    double bestFill = 1e30;
    double tablePaint = 0;
    int items = 0;
    setting.set(false);
    for (int run = 0; run < runs; ++run) {
        HWND window = openLoaded(viewer, file);
        HWND tree = window ? GetDlgItem(window, kTreeId) : nullptr;
        HTREEITEM data = tree ? TreeView_GetChild(tree, TreeView_GetRoot(tree)) : nullptr;
        if (data == nullptr) {
            print(L"mvhost: the tree pane shows no \"data\" item");
            return 1;
        }
        const unsigned before = TreeView_GetCount(tree);
        const double start = seconds();
        TreeView_Expand(tree, data, TVE_EXPAND);
        UpdateWindow(tree);
        bestFill = std::min(bestFill, seconds() - start);
        items = static_cast<int>(TreeView_GetCount(tree) - before);
        HWND grid = GetDlgItem(window, kGridId);
        if (run == 0 && showRows(viewer, window, grid, kPaintRows)) {
            tablePaint = outlinePaintMs(grid); // the record table beside the tree, as a peer
        }
        // The viewer stays, hidden, until the process ends (see the end of this function).
        ShowWindow(window, SW_HIDE);
        pumpPending();
    }
    const double bare = bareTreeFill(viewer.host, items, false);
    // Wine's tree view finds each item handle by a search through all items, so a placeholder
    // child under every new item costs time by the square of the count; a tenth shows it.
    const double placeholders = bareTreeFill(viewer.host, items / 10, true);
    print(L"tree pane: %d items filled in %.3f s; a bare tree view takes %.3f s for the same, "
          L"and %.3f s for a tenth of them with a placeholder child each (best of %d)",
          items, bestFill, bare, placeholders, runs);
    print(L"BENCH job=viewer.tree-fill-1m ours=%.3f unit=s peer.bare-treeview=%.3f", bestFill,
          bare);

    setting.set(true);
    HWND window = openLoaded(viewer, file);
    HWND grid = window ? GetDlgItem(window, kGridId) : nullptr;
    if (grid == nullptr || !showRows(viewer, window, grid, kPaintRows)) {
        print(L"mvhost: the outline does not show %d rows", kPaintRows);
        setting.restore();
        return endWithoutTeardown(1);
    }
    const double paint = outlinePaintMs(grid);
    print(L"outline: one repaint of %d visible rows in %.2f ms (median of %d)",
          ListView_GetCountPerPage(grid), paint, kPaints);
    print(L"record table: one repaint of as many rows in %.2f ms", tablePaint);
    print(L"BENCH job=viewer.outline-paint ours=%.2f unit=ms peer.table-paint=%.2f", paint,
          tablePaint);
    setting.restore();
    return endWithoutTeardown(0);
}

int runExpandBench(const Viewer& viewer, const std::wstring& file, int runs) {
    TreeOutlineSetting setting(viewer.plugin);
    setting.set(true);
    HWND window = openLoaded(viewer, file);
    HWND grid = window ? GetDlgItem(window, kGridId) : nullptr;
    if (grid == nullptr) {
        print(L"mvhost: the viewer did not load the file");
        return 1;
    }
    const UINT scan = MapVirtualKeyW(VK_MULTIPLY, MAPVK_VK_TO_VSC);
    auto press = [&](WPARAM key) {
        SendMessageW(grid, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
        UpdateWindow(grid);
    };
    double best = 1e30;
    double bestCollapse = 1e30;
    for (int run = 0; run < runs; ++run) {
        double start = seconds();
        press(VK_MULTIPLY);
        best = std::min(best, seconds() - start);
        const int rows = ListView_GetItemCount(grid);
        start = seconds();
        press(VK_DIVIDE);
        bestCollapse = std::min(bestCollapse, seconds() - start);
        if (run == 0) {
            print(L"outline: Num * shows %d rows", rows);
        }
    }
    print(L"outline: expand all %.3f s, collapse all %.3f s (best of %d)", best, bestCollapse,
          runs);
    print(L"BENCH job=viewer.expand-all ours=%.3f unit=s", best);
    viewer.listCloseWindow(window);
    pumpPending();
    return 0;
}

} // namespace mvhost
