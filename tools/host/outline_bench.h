// The outline and tree-pane benchmarks of mvhost: the viewer driven as a user would, timed.
#pragma once

#include <windows.h>

#include <string>

namespace mvhost {

using ListLoadW = HWND(__stdcall*)(HWND, const wchar_t*, int);
using ListCloseWindow = void(__stdcall*)(HWND);

struct Viewer {
    HMODULE plugin = nullptr;
    ListLoadW listLoadW = nullptr;
    ListCloseWindow listCloseWindow = nullptr;
    HWND host = nullptr;
};

// `file` holds {"data": [one million objects]}: the tree pane's expansion of "data" and one
// full repaint of a 60-row outline (BENCH viewer.tree-fill-1m, viewer.outline-paint).
int runTreeBench(const Viewer& viewer, const std::wstring& file, int runs);
// `file` is a document of tens of millions of nodes: Num * through the grid up to the row cap
// (BENCH viewer.expand-all).
int runExpandBench(const Viewer& viewer, const std::wstring& file, int runs);

} // namespace mvhost
