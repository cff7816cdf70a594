// The filter boxes above the grid's header: creation, placement, hint, debounced changes.
#include "ui/filter_row.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "csv/csv_model.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "ui/columns.h"
#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/gdi.h"
#include "ui/grid.h"
#include "ui/layout.h"
#include "ui/lister_keys.h"
#include "ui/outline_view.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"
#include "ui/wrapped_proc.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

namespace mv {
namespace {

// Keeps an edit box above the header for the data columns and turns typing into a filter.
// buildFilterRow makes empty slots indexed by grid column, and placeFilterEdits creates, moves and
// hides the boxes as columns come into view or leave it. A text change reaches filterChanged,
// which calls applyFilter at once or through a timer. applyFilter gives the text to the outline or
// the row view and places the boxes again. shownFilterColumns carries the shown boxes from one
// placing to the next, so only those need hiding.
constexpr int FilterRowHeight = 24;
constexpr int HintPad = 3;
// Tables this large filter after a pause, so each keystroke does not rebuild the rows.
constexpr int32_t DebouncedRowCount = 250000;

std::u16string boxText(HWND box) {
    const int length = GetWindowTextLengthW(box);
    if (length <= 0) {
        return {};
    }
    // One character more than the text for the terminator: "abc" needs a buffer of 4. The result
    // is then cut to the count really copied, since the reported length may be larger than the
    // text.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(box, wide(text.data()), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

LRESULT filterBoxMessage(ViewerState& state, HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    // A case that returns 0 keeps the message from the Edit control; one that breaks passes it on
    // to the control's own procedure.
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            if (isWindow(state.grid)) {
                SetFocus(state.grid);
            }
            return 0;
        }
        if (passKeyToLister(state, wParam)) {
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == VK_ESCAPE) {
            return 0; // the key down already moved the focus
        }
        break;
    case WM_MOUSEWHEEL:
        if ((GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0) {
            // One step per message whatever the wheel's delta, so 120 and 240 both add 1.
            setFontSize(state, state.fontSize + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1 : -1));
            return 0;
        }
        break;
    case WM_PAINT: {
        // The control paints first, or its background would cover the hint.
        const LRESULT result =
            CallWindowProcW(state.filterBoxBaseProc, box, message, wParam, lParam);
        drawFilterHint(state, box);
        return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT result =
            CallWindowProcW(state.filterBoxBaseProc, box, message, wParam, lParam);
        // Whether the hint shows depends on the focus, so the whole box is erased and repainted
        // once the control has handled the change.
        InvalidateRect(box, nullptr, TRUE);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(state.filterBoxBaseProc, box, message, wParam, lParam);
}

// Wrapped in place (wrapped_proc.h): a box takes a dozen messages to be made, placed and
// painted. All boxes share one procedure of their own class, kept once.
LRESULT CALLBACK filterBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    return wrappedMessage(
        box, message, wParam, lParam, &ViewerState::filterBoxBaseProc,
        [&](ViewerState& state) { return filterBoxMessage(state, box, message, wParam, lParam); });
}

// The visible row the outline should keep after its rows changed: the same node, else row 0.
int32_t sameOutlineRow(const ViewerState& state, int32_t node, int32_t subIndex) {
    const std::vector<OutlineRow>& rows = state.outline->rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        // Both numbers must match, because the node alone need not name a single row.
        if (rows[row].node == node && rows[row].subIndex == subIndex) {
            return static_cast<int32_t>(row);
        }
    }
    return 0;
}

// A data column's slot, the box in it, null when there is none (yet).
HWND slotBox(const ViewerState& state, int32_t gridColumn) {
    if (gridColumn < state.firstDataColumn() ||
        static_cast<size_t>(gridColumn) >= state.filterEdits.size()) {
        return nullptr;
    }
    HWND box = state.filterEdits[static_cast<size_t>(gridColumn)];
    // A handle whose window is already gone counts as no box.
    return isWindow(box) ? box : nullptr;
}

// The box's alignment as the setting has it: 0 left, 1 centre, 2 right.
int32_t alignFromSetting() {
    const int32_t align = getSetting(setting::FilterAlign);
    return align == -1 ? 0 : (align == 1 ? 2 : 1);
}

// A hidden box for a grid column, with the grid font and the filter boxes' procedure.
HWND makeFilterBox(ViewerState& state, int32_t gridColumn, int32_t align) {
    const DWORD alignStyle = align == 0 ? ES_LEFT : (align == 2 ? ES_RIGHT : ES_CENTER);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(state.hwnd, GWLP_HINSTANCE));
    HWND box = CreateWindowExW(
        0, L"Edit", L"", WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | alignStyle, 0, 0, 0,
        0, state.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_FILTER_BASE + gridColumn)),
        instance, nullptr);
    if (box == nullptr) {
        return nullptr;
    }
    if (state.gridFont) {
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(state.gridFont.get()), FALSE);
    }
    const auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(box, GWLP_WNDPROC));
    if (state.filterBoxBaseProc == nullptr) {
        state.filterBoxBaseProc = base;
    }
    if (base == state.filterBoxBaseProc) {
        SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&filterBoxProc));
    }
    return box;
}

// The pooled box of a grid column, taken out of the pool; null when there is none, or when it
// was made with another alignment than the row has now (it is destroyed then).
HWND takePooledBox(ViewerState& state, int32_t gridColumn) {
    if (gridColumn < 0 || static_cast<size_t>(gridColumn) >= state.filterBoxPool.size()) {
        return nullptr;
    }
    HWND box = state.filterBoxPool[static_cast<size_t>(gridColumn)];
    state.filterBoxPool[static_cast<size_t>(gridColumn)] = nullptr;
    if (box != nullptr && state.filterPoolAlign != state.filterAlign) {
        DestroyWindow(box);
        return nullptr;
    }
    return isWindow(box) ? box : nullptr;
}

// Puts the box of a data column in its slot the first time that column is in view; a wide file
// thus makes only the boxes a user scrolls to, and a box once made keeps its text.
void ensureFilterBox(ViewerState& state, int32_t gridColumn) {
    if (slotBox(state, gridColumn) != nullptr || gridColumn < state.firstDataColumn() ||
        static_cast<size_t>(gridColumn) >= state.filterEdits.size()) {
        return;
    }
    HWND box = takePooledBox(state, gridColumn);
    if (box == nullptr) {
        box = makeFilterBox(state, gridColumn, state.filterAlign);
    }
    if (box != nullptr) {
        state.filterEdits[static_cast<size_t>(gridColumn)] = box;
    }
}

// A column as narrow as a short title or a few digits with the padding. A box too many is not
// free either: every window that has had a DC costs a little each time the viewer's visibility
// changes, which redrawing off and on again at the install does.
constexpr int PooledColumnWidth = 80;
// The outline's columns: Name and Value.
constexpr int32_t OutlineColumns = 2;

// How many boxes the first screen of data columns can use, for the grid's width as it stands.
int32_t pooledBoxCount(const ViewerState& state) {
    if (!state.filterRowShown || !isWindow(state.grid)) {
        return 0;
    }
    if ((state.isJson || state.isXml) && state.treeOutline) {
        return OutlineColumns;
    }
    RECT client{};
    GetClientRect(state.grid, &client);
    return (client.right - client.left) / scalePx(PooledColumnWidth, state.dpi) + 1;
}

} // namespace

void buildFilterRow(ViewerState& state) {
    const int32_t modelColumns = state.gridColumnCount() - state.firstDataColumn();
    if (state.hiddenColumns.size() != static_cast<size_t>(std::max(modelColumns, 0))) {
        state.hiddenColumns.assign(static_cast<size_t>(std::max(modelColumns, 0)), false);
    }
    destroyFilterBoxes(state);
    state.filterEdits.assign(static_cast<size_t>(std::max(state.gridColumnCount(), 0)), nullptr);
    if (!isWindow(state.header)) {
        return;
    }
    state.filterAlign = alignFromSetting();
    state.filterHint = getSetting(setting::FilterHint);
    placeFilterEdits(state);
}

bool poolNextFilterBox(ViewerState& state) {
    const auto first = static_cast<size_t>(state.firstDataColumn());
    const size_t target = first + static_cast<size_t>(pooledBoxCount(state));
    size_t column = std::max(state.filterBoxPool.size(), first);
    // A column whose slot has its box already needs none (the pool is meant for empty slots).
    while (column < target && slotBox(state, static_cast<int32_t>(column)) != nullptr) {
        ++column;
    }
    if (column >= target) {
        return false;
    }
    if (state.filterBoxPool.empty()) {
        state.filterPoolAlign = alignFromSetting();
    }
    HWND box = makeFilterBox(state, static_cast<int32_t>(column), state.filterPoolAlign);
    if (box == nullptr) {
        return false;
    }
    state.filterBoxPool.resize(column + 1, nullptr);
    state.filterBoxPool[column] = box;
    return true;
}

void destroyFilterBoxes(ViewerState& state) {
    for (HWND box : state.filterEdits) {
        if (isWindow(box)) {
            DestroyWindow(box);
        }
    }
    state.filterEdits.clear();
    state.shownFilterColumns.clear();
}

// At 144 DPI the 24 pixels become 36, so a text height of 30 gives a row of 36 and one of 40 gives
// 40.
int filterRowHeight(const ViewerState& state) {
    // As high as the grid font's text, which the default font fills just so; never below the
    // row's 24 pixels.
    return std::max(scalePx(FilterRowHeight, state.dpi), static_cast<int>(state.gridTextHeight));
}

void placeFilterEdits(ViewerState& state) {
    if (state.filterPlacementHolds > 0) {
        state.filterPlacementPending = true;
        return;
    }
    // Cleared before the tests below, so a placing that finds no grid or header is not left
    // pending.
    state.filterPlacementPending = false;
    if (!isWindow(state.grid) || !isWindow(state.header)) {
        return;
    }
    RECT client{};
    GetClientRect(state.grid, &client);
    MapWindowPoints(state.grid, state.hwnd, reinterpret_cast<POINT*>(&client), 2);
    const int height = filterRowHeight(state);
    const int top = client.top - height;
    // When the row is not to be shown, `visible` stays empty; every box shown last time then
    // counts as leaving, and the same code hides the whole row.
    const bool shown = state.filterRowShown && state.loaded && state.currentTab == 0;

    // The visible data columns in viewer coordinates.
    std::vector<ColumnSpan> visible;
    if (shown) {
        for (ColumnSpan span : visibleColumnSpans(state)) {
            if (span.column >= state.firstDataColumn() &&
                static_cast<size_t>(span.column) < state.filterEdits.size()) {
                // The spans are relative to the grid, the boxes are children of the viewer window,
                // so the grid's left edge is added.
                span.left += client.left;
                span.right += client.left;
                visible.push_back(span);
            }
        }
    }
    // Boxes are made before any are moved; one that could not be created leaves its slot null and
    // is skipped below.
    for (const ColumnSpan& span : visible) {
        ensureFilterBox(state, span.column);
    }
    // The boxes shown last time that are out of view now; the batch hides them.
    std::vector<int32_t> leaving;
    for (int32_t column : state.shownFilterColumns) {
        const bool stays =
            std::any_of(visible.begin(), visible.end(),
                        [column](const ColumnSpan& span) { return span.column == column; });
        if (!stays) {
            leaving.push_back(column);
        }
    }
    HDWP batch = BeginDeferWindowPos(static_cast<int>(visible.size() + leaving.size()));
    auto move = [&batch](HWND box, int x, int y, int width, int boxHeight, UINT flags) {
        if (batch != nullptr) {
            // The returned handle can differ from the one passed in, so it must replace `batch`
            // for the next call.
            batch = DeferWindowPos(batch, box, nullptr, x, y, width, boxHeight, flags);
        }
        if (batch == nullptr) {
            SetWindowPos(box, nullptr, x, y, width, boxHeight, flags);
        }
    };
    for (int32_t column : leaving) {
        HWND box = slotBox(state, column);
        if (box != nullptr) {
            // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE: the box is only hidden
            // and keeps its text.
            move(box, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
        }
    }
    // Rebuilt from the boxes really placed; the next call compares against this list to find the
    // ones to hide.
    state.shownFilterColumns.clear();
    for (const ColumnSpan& span : visible) {
        HWND box = slotBox(state, span.column);
        if (box == nullptr) {
            continue;
        }
        move(box, span.left, top, span.right - span.left, height,
             SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        state.shownFilterColumns.push_back(span.column);
    }
    if (batch != nullptr) {
        EndDeferWindowPos(batch);
    }
}

FilterPlacementHold::FilterPlacementHold(ViewerState& state) : state_(state) {
    ++state_.filterPlacementHolds;
}

FilterPlacementHold::~FilterPlacementHold() {
    // The count drops before the placing, or placeFilterEdits would find itself still held. With
    // two nested holds the inner one leaves 1 and does nothing, and the outer one reaches 0 and
    // places once.
    if (--state_.filterPlacementHolds == 0 && state_.filterPlacementPending) {
        try {
            placeFilterEdits(state_);
        } catch (...) {
            // A destructor lets nothing through; the next layout places the boxes.
        }
    }
}

void drawFilterHint(const ViewerState& state, HWND box) {
    // The hint belongs to an empty box without the focus, so it goes as soon as the user enters
    // the box.
    if (state.filterHint.empty() || GetFocus() == box || GetWindowTextLengthW(box) > 0) {
        return;
    }
    RECT rect{};
    GetClientRect(box, &rect);
    const int pad = scalePx(HintPad, state.dpi);
    rect.left += pad;
    rect.right -= pad;
    WindowDC dc(box);
    if (!dc) {
        return;
    }
    HFONT font = state.italicFont ? state.italicFont.get() : state.gridFont.get();
    // Selected before the measuring below, so that the width tested is the width drawn.
    SelectGuard selected(dc.get(), font);
    SetTextColor(dc.get(), blendColor(state.colors[ThemeSlot::FilterText],
                                      state.colors[ThemeSlot::FilterBack], 128));
    SetBkMode(dc.get(), TRANSPARENT);
    const auto* hint = wide(state.filterHint);
    const int length = static_cast<int>(state.filterHint.size());
    SIZE size{};
    if (!GetTextExtentPoint32W(dc.get(), hint, length, &size) || size.cx > rect.right - rect.left) {
        return; // a clipped hint reads worse than none
    }
    const UINT align =
        state.filterAlign == 0 ? DT_LEFT : (state.filterAlign == 2 ? DT_RIGHT : DT_CENTER);
    DrawTextW(dc.get(), hint, length, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
}

void filterChanged(ViewerState& state, int32_t gridColumn) {
    // Only one column can be pending. Typing in column 3 while column 2 still waits applies 2 at
    // once; overwriting it would leave its text unused.
    if (state.pendingFilter >= 0 && state.pendingFilter != gridColumn) {
        const int32_t pending = state.pendingFilter;
        KillTimer(state.hwnd, TIMER_FILTER);
        state.pendingFilter = -1;
        applyFilter(state, pending);
    }
    int32_t size = -1;
    if (state.csvModel) {
        // A CSV counts all its rows, not the visible ones, so a table of 300000 rows narrowed to
        // 10 still waits. Other documents count their visible rows.
        size = state.csvModel->rowCount();
    } else if (state.rowView) {
        size = state.rowView->visibleRowCount();
    }
    if (size < 0) {
        applyFilter(state, gridColumn);
        return;
    }
    if (size >= DebouncedRowCount) {
        state.pendingFilter = gridColumn;
        // Setting a timer that already runs restarts it, so the filter runs once the typing
        // pauses. 249999 rows filter at once, 250000 wait.
        SetTimer(state.hwnd, TIMER_FILTER, FILTER_DELAY_MS, nullptr);
        return;
    }
    state.pendingFilter = -1;
    // A timer still running for this column is stopped, so the same text is not applied a second
    // time.
    KillTimer(state.hwnd, TIMER_FILTER);
    applyFilter(state, gridColumn);
}

void applyFilter(ViewerState& state, int32_t gridColumn) {
    completeColumns(state);
    // A call from the timer comes later than the typing, so the column and its box are tested
    // again here.
    if (gridColumn < 0 || static_cast<size_t>(gridColumn) >= state.filterEdits.size() ||
        !isWindow(state.filterEdits[static_cast<size_t>(gridColumn)]) || !state.rowView) {
        return;
    }
    const int32_t modelColumn = state.modelColumn(gridColumn);
    if (modelColumn < 0) {
        return;
    }
    const std::u16string text = boxText(state.filterEdits[static_cast<size_t>(gridColumn)]);
    if (state.outlineMode()) {
        // The current node is noted before the filter renumbers the outline's rows, so that
        // sameOutlineRow can find it again afterwards.
        int32_t node = -1;
        int32_t subIndex = -1;
        const int32_t modelRow = state.rowView->modelRow(state.currentRow);
        if (state.outline->isValidRow(modelRow)) {
            node = state.outline->rowAt(modelRow).node;
            subIndex = state.outline->rowAt(modelRow).subIndex;
        }
        state.outline->setOutlineFilter(modelColumn, text,
                                        getSetting(setting::FilterCaseSensitive) != 0);
        state.searchText.clear();
        refreshOutline(state, sameOutlineRow(state, node, subIndex));
        placeFilterEdits(state);
        return;
    }
    state.rowView->setFilterText(modelColumn, text);
    state.searchText.clear();
    // After filtering, the same row number can mean another row, so the current cell is dropped,
    // where the outline branch finds its node again.
    setCurrentCell(state, -1, -1);
    if (isWindow(state.grid)) {
        // The list control keeps its own item count, which has to follow the row view before the
        // repaint.
        SendMessageW(state.grid, LVM_SETITEMCOUNT,
                     static_cast<WPARAM>(state.rowView->visibleRowCount()), 0);
        InvalidateRect(state.grid, nullptr, TRUE);
    }
    placeFilterEdits(state);
    updateStatusBar(state);
}

void toggleFilterRow(ViewerState& state) {
    state.filterRowShown = !state.filterRowShown;
    setSettingInt(u"filter-row", state.filterRowShown ? 1 : 0);
    buildFilterRow(state);
    // Comes last because the boxes are placed from the grid's rectangle, which the layout sets.
    layoutViewer(state);
}

} // namespace mv
