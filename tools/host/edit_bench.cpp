// mvhost --bench-edit: how long a committed cell edit takes to show, with and without a filter.
#include "edit_bench.h"

#include "csv/csv_model.h"
#include "table/row_view.h"
#include "text/text_encoding.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>

namespace mvhost {
namespace {

constexpr int kGridId = 1001;
constexpr int kLoadingLabelId = 1003;
constexpr int kFilterBase = 2000;
constexpr int kCellEditorId = 4000;
// The filter: column 1 contains this text, as csv.filter-1col filters its column 1.
constexpr wchar_t kFilterText[] = L"ab";
constexpr int kFilterColumn = 1;
constexpr int kEditColumn = 2;

void print(const wchar_t* text) {
    char utf8[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
    std::fflush(stdout);
}

double nowMs() {
    LARGE_INTEGER ticks{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&ticks);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Runs queued messages until `done` holds or `timeoutMs` passed; false on the timeout.
bool pumpUntil(const std::function<bool()>& done, double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    MSG message{};
    while (!done()) {
        if (nowMs() > deadline) {
            return false;
        }
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    return true;
}

void pressKey(HWND window, WPARAM key, bool ctrl) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    const LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), 0)) << 16);
    SendMessageW(window, WM_KEYDOWN, key, data);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

// Makes a cell of the first visible row current (a click) and opens its editor (F2).
HWND openEditor(HWND grid) {
    RECT cell{};
    ListView_GetSubItemRect(grid, 0, kEditColumn, LVIR_BOUNDS, &cell);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    PostMessageW(grid, WM_LBUTTONUP, 0, at);
    SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
    pumpUntil([] { return false; }, 5);
    SetFocus(grid);
    pressKey(grid, VK_F2, false);
    return GetDlgItem(grid, kCellEditorId);
}

// Best time of `runs` commits: Enter in the editor, then the grid's repaint, in ms.
double bestCommitMs(HWND grid, int runs, int& failures) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        HWND editor = openEditor(grid);
        if (editor == nullptr) {
            ++failures;
            continue;
        }
        SetWindowTextW(editor, run % 2 == 0 ? L"edited" : L"edited again");
        const double start = nowMs();
        pressKey(editor, VK_RETURN, false);
        UpdateWindow(grid);
        const double took = nowMs() - start;
        if (GetDlgItem(grid, kCellEditorId) != nullptr) {
            ++failures;
            continue;
        }
        best = std::min(best, took);
    }
    return best;
}

// The filter's own time: the same row view rebuild the viewer runs, over the file loaded here.
double filterOwnMs(const std::wstring& file, int runs) {
    const std::u16string path(reinterpret_cast<const char16_t*>(file.c_str()));
    std::u16string error;
    auto model = mv::loadCsvDocument(path, 0, mv::CsvOptions{}, mv::DecodeOptions{}, error);
    if (!model) {
        return -1;
    }
    mv::RowView view(model.get(), true);
    view.setFilterText(kFilterColumn, u"ab");
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const double start = nowMs();
        view.rebuild();
        best = std::min(best, nowMs() - start);
    }
    return best;
}

} // namespace

int runEditBench(HWND host, ListLoadWFn listLoadW, const std::wstring& file, int runs) {
    HWND viewer = listLoadW(host, file.c_str(), 0);
    const auto loaded = [&] {
        HWND label = GetDlgItem(viewer, kLoadingLabelId);
        return !IsWindow(viewer) ||
               (label != nullptr && (GetWindowLongPtrW(label, GWL_STYLE) & WS_VISIBLE) == 0);
    };
    if (viewer == nullptr || !pumpUntil(loaded, 600000) || !IsWindow(viewer)) {
        print(L"mvhost: the viewer did not load the file");
        return 1;
    }
    HWND grid = GetDlgItem(viewer, kGridId);
    const int rows = ListView_GetItemCount(grid);
    SetFocus(grid);
    pressKey(grid, 'E', true); // edit mode on
    int failures = 0;
    const double plain = bestCommitMs(grid, runs, failures);

    HWND box = GetDlgItem(viewer, kFilterBase + kFilterColumn);
    SetWindowTextW(box, kFilterText);
    // A large table filters after a pause: wait until the grid shows the filtered rows.
    pumpUntil([&] { return ListView_GetItemCount(grid) != rows; }, 120000);
    const int filteredRows = ListView_GetItemCount(grid);
    const double filtered = bestCommitMs(grid, runs, failures);
    DestroyWindow(viewer);
    const double own = filterOwnMs(file, runs);
    if (failures > 0 || own <= 0 || filteredRows == rows) {
        print(L"mvhost: the edit benchmark could not commit its edits");
        return 1;
    }
    wchar_t line[256];
    swprintf(line, 256,
             L"viewer edit: commit %.1f ms over %d rows, %.1f ms with a filter (%d rows) whose "
             L"own rebuild takes %.1f ms (best of %d)",
             plain, rows, filtered, filteredRows, own, runs);
    print(line);
    swprintf(line, 256, L"BENCH job=viewer.edit-commit ours=%.2f unit=ms", plain);
    print(line);
    swprintf(line, 256,
             L"BENCH job=viewer.edit-commit-filter ours=%.2f unit=ms peer.filter-rebuild=%.2f",
             filtered, own);
    print(line);
    return 0;
}

} // namespace mvhost
