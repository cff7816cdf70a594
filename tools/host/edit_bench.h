// mvhost --bench-edit: Enter in the cell editor to the repainted grid, on a large delimited file.
#pragma once

#include <windows.h>

#include <string>

namespace mvhost {

using ListLoadWFn = HWND(__stdcall*)(HWND, const wchar_t*, int);

// Opens `file` in a viewer inside `host`, turns edit mode on and times `runs` committed cell
// edits, without a filter and with a one-column filter, against that filter's own rebuild in
// this process; prints the table row and the BENCH lines. 0 on success. The viewer is destroyed
// without the save question: the edits are dropped with it.
int runEditBench(HWND host, ListLoadWFn listLoadW, const std::wstring& file, int runs);

} // namespace mvhost
