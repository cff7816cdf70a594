// Helpers of the grid-side UI tests: files beside the plug-in, clicks, typing and readers.
#pragma once

#include "ui_harness.h"

#include <string>
#include <vector>

namespace mv::uitest {

// A file of the test's own beside the plug-in, written from UTF-8 bytes.
inline std::wstring writeSample(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = plugin().file(name);
    Plugin::writeFile(path, bytes);
    return path;
}

inline int rowCount(HWND grid) {
    return ListView_GetItemCount(grid);
}

inline std::vector<std::wstring> columnCells(HWND grid, int column) {
    std::vector<std::wstring> cells;
    for (int row = 0; row < rowCount(grid); ++row) {
        cells.push_back(cellText(grid, row, column));
    }
    return cells;
}

inline int selectedRow(HWND grid) {
    return ListView_GetNextItem(grid, -1, LVNI_SELECTED);
}

inline HWND filterBox(HWND viewer, int gridColumn) {
    return GetDlgItem(viewer, kFilterBase + gridColumn);
}

// The text the value pane shows.
inline std::wstring valuePaneText(HWND viewer) {
    return windowText(child(viewer, kValuePaneId));
}

// A left click on the header item, as the mouse gives it.
inline void clickHeader(HWND grid, int column) {
    HWND header = ListView_GetHeader(grid);
    RECT item{};
    Header_GetItemRect(header, column, &item);
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    const WPARAM keys = (GetKeyState(VK_CONTROL) & 0x8000) != 0 ? MK_CONTROL : 0;
    SendMessageW(header, WM_MOUSEMOVE, keys, at);
    SendMessageW(header, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, keys, at);
    pumpFor(20);
}

// A left click inside a cell of the grid.
inline void clickCell(HWND grid, int row, int column) {
    RECT cell{};
    ListView_GetSubItemRect(grid, row, column, LVIR_BOUNDS, &cell);
    if (column == 0) {
        cell.right = cell.left + ListView_GetColumnWidth(grid, 0);
    }
    // The middle of the part on screen: a column wider than the grid has its middle beyond it.
    RECT client{};
    GetClientRect(grid, &client);
    cell.left = std::max(cell.left, client.left);
    cell.right = std::min(cell.right, client.right);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    // The list view watches the queue for the button's release while it tests for a drag.
    PostMessageW(grid, WM_LBUTTONUP, 0, at);
    SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
    pumpFor(20);
}

// Gives a control the keyboard focus, as a click on it would. Test programs run side by side
// on one display and take the foreground from each other, so a test that needs the focus
// takes it right before each key and checks it before pumping messages again.
inline void focusOn(HWND control) {
    SetForegroundWindow(GetAncestor(control, GA_ROOT));
    SetFocus(control);
}
inline void focusGrid(HWND grid) {
    focusOn(grid);
}

// Types a filter as the user does: the box's whole text is replaced key by key, and each key
// makes the box notify the viewer (EN_CHANGE). An empty text clears the box.
inline void typeFilter(HWND viewer, int gridColumn, const std::wstring& text) {
    HWND box = filterBox(viewer, gridColumn);
    focusOn(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    if (text.empty()) {
        SendMessageW(box, WM_CHAR, VK_BACK, keyLParam(VK_BACK));
    }
    for (wchar_t c : text) {
        SendMessageW(box, WM_CHAR, c, 1);
    }
    pumpFor(10);
}

} // namespace mv::uitest
