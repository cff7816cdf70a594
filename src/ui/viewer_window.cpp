// The viewer window: creation with its children, the window procedure, the grid's wrapped
// procedure and teardown.
#include "ui/viewer_window.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "csv/csv_model.h"
#include "doc/format_kind.h"
#include "ui/cell_editor.h"
#include "ui/columns.h"
#include "ui/commands.h"
#include "ui/context_menu.h"
#include "ui/copy_commands.h"
#include "ui/dpi.h"
#include "ui/edit_commands.h"
#include "ui/filter_row.h"
#include "ui/fonts.h"
#include "ui/grid.h"
#include "ui/help_window.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/links.h"
#include "ui/lister_keys.h"
#include "ui/load.h"
#include "ui/module.h"
#include "ui/outline_keys.h"
#include "ui/outline_mouse.h"
#include "ui/part_menu.h"
#include "ui/save_changes.h"
#include "ui/source_view.h"
#include "ui/status_bar.h"
#include "ui/tab_strip.h"
#include "ui/theme.h"
#include "ui/tree_pane.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"
#include "ui/wrapped_proc.h"

#include <commctrl.h>
#include <windowsx.h>

#include <memory>

namespace mv {
namespace {

// Makes the viewer window and serves it until it is destroyed. createViewer builds the
// ViewerState, hands it to the window through GWLP_USERDATA and posts the message that starts the
// load; viewerProc then looks the record up for each message and dispatchViewerMessage picks the
// handler. The grid's messages go through gridWrapProc to gridMessage, which works around the list
// view's own procedure and sends some of the header's notifications up to the viewer. Until
// `loaded` is set, the viewer's handlers for grid notifications, keys and commands do nothing.
// WM_NCDESTROY ends it all: destroyViewerState joins the loader thread and frees the record.
const wchar_t* const ViewerClass = L"MirovelViewer";

bool readFlag(const setting::Int& key) {
    return getSetting(key) != 0;
}

void readViewSettings(ViewerState& state) {
    state.treeOutline = readFlag(setting::TreeOutline);
    state.valuePaneShown = readFlag(setting::ValuePane);
    state.headerRow = readFlag(setting::HeaderRow);
    state.filterRowShown = readFlag(setting::FilterRow);
    state.showLineNumbers = readFlag(setting::ShowLineNumbers);
    state.decimalAlign = readFlag(setting::DecimalAlign);
    state.commentsMode = getSetting(setting::SkipComments);
    state.commentsAuto = state.commentsMode == comments::Auto;
    const std::u16string startMode = getSetting(setting::StartMode);
    // Any start mode that contains "edit" opens in edit mode, and so does exactly "1"; "10" does
    // not.
    state.editMode = startMode.find(u"edit") != std::u16string::npos || startMode == u"1";
}

// Decides once, at creation, whether onFocusRequest may move the focus into the viewer: when the
// host forces the show, or when the parent is a top-level or popup window. A parent that is an
// ordinary child window, such as a panel inside a larger window, gives false.
bool computeMayTakeFocus(HWND parent, int showFlags) {
    if ((showFlags & LISTER_FORCE_SHOW) != 0) {
        return true;
    }
    if (parent == nullptr) {
        return false;
    }
    // GA_ROOT walks up the chain of parents, so it returns the window itself only when that is
    // top-level.
    if (GetAncestor(parent, GA_ROOT) == parent) {
        return true;
    }
    return (GetWindowLongPtrW(parent, GWL_STYLE) & WS_POPUP) != 0;
}

void initCommonControls() {
    INITCOMMONCONTROLSEX init{};
    init.dwSize = sizeof(init);
    // These classes must be registered before a child of one is created; ICC_BAR_CLASSES is the
    // one that brings the status bar.
    init.dwICC = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES;
    InitCommonControlsEx(&init);
}

LRESULT CALLBACK viewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool registerViewerClass() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // The class outlives the viewer that registered it, so a later viewer finds it here and
    // registers nothing; unregisterWindowClasses removes it.
    if (GetClassInfoExW(ownModule(), ViewerClass, &existing)) {
        return true;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = viewerProc;
    windowClass.hInstance = ownModule();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = ViewerClass;
    // A class that appeared between the query above and this call is as good as one registered
    // here.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Makes a child at 0,0 with a provisional size, hidden unless `style` holds WS_VISIBLE. For a
// child window the menu argument carries the control ID, hence the cast.
HWND createChild(ViewerState& state, DWORD exStyle, const wchar_t* className, const wchar_t* text,
                 DWORD style, int id, int width, int height) {
    return CreateWindowExW(exStyle, className, text, WS_CHILD | style, 0, 0, width, height,
                           state.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           ownModule(), nullptr);
}

LRESULT CALLBACK gridWrapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ListLoadW makes only what shows before the load completes: the label, and the status bar in
// finishCreation. The grid and its header come once the loader has started (createGrid), the
// other views while it runs (prepareViews).
void createChildren(ViewerState& state) {
    state.loadingLabel = createChild(state, 0, L"STATIC", L"Loading...",
                                     WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, ID_LOADING, 100, 100);
}

// Made after the loader has started, while the thread reads the file; the first of the views,
// so the tab stops keep their order: the grid, the tree pane, the tab strip, the source view.
void createGrid(ViewerState& state) {
    // Both WM_APP_START_LOAD and the start timer call this; whichever comes second finds the grid
    // and leaves it alone.
    if (state.grid != nullptr) {
        return;
    }
    state.grid =
        createChild(state, 0, WC_LISTVIEWW, L"",
                    WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, ID_GRID, 100, 100);
    if (!isWindow(state.grid)) {
        state.grid = nullptr;
        return;
    }
    DWORD extended = LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT;
    if (getSetting(setting::DisableGridLines) == 0) {
        extended |= LVS_EX_GRIDLINES;
    }
    ListView_SetExtendedListViewStyle(state.grid, extended);
    // The header is a child of the list view, so its notifications arrive at the grid and not at
    // the viewer; gridMessage sends on the ones the viewer answers.
    state.header = ListView_GetHeader(state.grid);
    // Wrapped in place (wrapped_proc.h): the list view takes hundreds of messages to be placed,
    // filled and painted.
    state.gridProc = wrapProcedure(state.grid, &gridWrapProc, state);
}

void finishCreation(ViewerState& state) {
    readFontSettings(state);
    makeLabelFont(state);
    resolveThemeColors(state);
    createStatusBar(state);
    updateStatusBar(state);
    // Last, because the label was made with a provisional size of 100 by 100 and gets its place
    // only here.
    layoutViewer(state);
}

// Teardown, in order: the loader first, so nothing writes into the record while it goes.
void destroyViewerState(ViewerState* state) {
    state->loaderThread.join();
    if (IsWindow(state->hwnd)) {
        KillTimer(state->hwnd, TIMER_START_LOAD);
        KillTimer(state->hwnd, TIMER_FILTER);
        KillTimer(state->hwnd, TIMER_COLUMNS);
    }
    state->backBrush.reset();
    state->filterBrush.reset();
    state->valuePaneBrush.reset();
    state->gridFont.reset();
    state->boldFont.reset();
    state->sourceFont.reset();
    state->italicFont.reset();
    state->contextMenu.reset();
    state->encodingMenu.reset();
    state->delimiterMenu.reset();
    state->commentsMenu.reset();
    // The reset of contextMenu has already destroyed both submenus, so the handles are only
    // cleared; destroying them here would do it twice.
    state->themeMenu = nullptr;
    state->copyNodeMenu = nullptr;
    state->rowHeightImages.reset();
    state->pendingDoc.reset();
    // The remaining members go in reverse declaration order: outline, rowView, xmlRecords,
    // xmlDocument, jsonRecords, jsonDocument, csvModel.
    delete state;
}

// --- message handlers -------------------------------------------------------------------

bool onEraseBackground(ViewerState& state, HDC dc) {
    // Without a brush the message goes to DefWindowProcW, which erases nothing either, since the
    // window class has no background brush.
    if (!state.backBrush) {
        return false;
    }
    RECT client{};
    GetClientRect(state.hwnd, &client);
    FillRect(dc, &client, state.backBrush.get());
    return true;
}

bool onSetCursor(ViewerState& state) {
    POINT point{};
    // WM_SETCURSOR carries no coordinates, so the position is asked for. The true returned over
    // the splitter becomes the message's TRUE; passing it on would let DefWindowProcW put the
    // class's arrow back.
    GetCursorPos(&point);
    ScreenToClient(state.hwnd, &point);
    const RECT strip = splitterRect(state);
    if (!PtInRect(&strip, point)) {
        return false;
    }
    SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
    return true;
}

void onGridClick(ViewerState& state, const NMITEMACTIVATE& activate) {
    // An open cell edit ends before the current cell moves, so it is closed while the record still
    // points at the old cell.
    endCellEdit(state, true);
    // A click on an expander goes no further: this handler then neither moves the current cell nor
    // opens a link.
    if (outlineExpanderClick(state, activate)) {
        return;
    }
    setCurrentCell(state, activate.iItem, activate.iSubItem);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, FALSE);
    }
    updateStatusBar(state);
    if (activate.hdr.code == NM_CLICK && (activate.uKeyFlags & LVKF_ALT) != 0) {
        openLinkInCell(state, activate.iItem, activate.iSubItem);
    }
    // The order of the tests matters: editOnDoubleClick gets every double click, in outline mode
    // and out of it, and only one that it declines opens or closes an outline row.
    if (activate.hdr.code == NM_DBLCLK && !editOnDoubleClick(state) && state.outlineMode()) {
        toggleOutlineRow(state, activate.iItem);
    }
}

LRESULT onGridNotify(ViewerState& state, NMHDR& header, bool& handled) {
    handled = true;
    // Before the load a notification counts as handled with result 0, so nothing below asks for
    // rows or cells of a document that is not there yet.
    if (!state.loaded) {
        return 0;
    }
    LRESULT result = 0;
    if (handleGridNotify(state, header, result)) {
        return result;
    }
    switch (header.code) {
    case NM_CLICK:
    case NM_DBLCLK:
    // A right click moves the current cell as well, before the WM_CONTEXTMENU that follows it
    // opens the menu, so the menu opens on the clicked cell.
    case NM_RCLICK:
        onGridClick(state, reinterpret_cast<NMITEMACTIVATE&>(header));
        return 0;
    default:
        break;
    }
    handled = false;
    return 0;
}

// The header item under the mouse cursor, -1 for none.
int headerItemAtCursor(const ViewerState& state) {
    HDHITTESTINFO hit{};
    // NM_RCLICK from a header names neither an item nor a point, so the item is found from where
    // the cursor is now.
    GetCursorPos(&hit.pt);
    ScreenToClient(state.header, &hit.pt);
    return static_cast<int>(
        SendMessageW(state.header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

LRESULT onHeaderNotify(ViewerState& state, NMHDR& header, bool& handled) {
    handled = false;
    LRESULT result = 0;
    if (header.code == NM_CUSTOMDRAW && state.loaded && handleHeaderNotify(state, header, result)) {
        handled = true;
        return result;
    }
    if (header.code == NM_RCLICK && state.loaded && isWindow(state.header)) {
        const int item = headerItemAtCursor(state);
        // Handled even when no item was hit. The answer is then 0, so the header still sends its
        // WM_CONTEXTMENU, which gridMessage lets through, and the menu opens with the current cell
        // unchanged.
        handled = true;
        if (item >= 0) {
            endCellEdit(state, true);
            // Row -1: the click chose a column but no row.
            setCurrentCell(state, -1, item);
            updateStatusBar(state);
            showContextMenu(state);
            return 1; // the header's own WM_CONTEXTMENU would show the menu a second time
        }
    }
    return 0;
}

LRESULT onNotify(ViewerState& state, NMHDR* header, bool& handled) {
    handled = false;
    if (header == nullptr) {
        return 0;
    }
    if (header->hwndFrom == state.tabStrip && header->code == TCN_SELCHANGE) {
        handled = true;
        switchTab(state, TabCtrl_GetCurSel(state.tabStrip));
        return 0;
    }
    // The null tests here and below keep a notification without a sender window from matching a
    // child that has not been created.
    if (header->hwndFrom == state.grid && state.grid != nullptr) {
        return onGridNotify(state, *header, handled);
    }
    if (header->hwndFrom == state.header && state.header != nullptr) {
        return onHeaderNotify(state, *header, handled);
    }
    if (header->hwndFrom == state.statusBar && state.statusBar != nullptr &&
        (header->code == NM_CLICK || header->code == NM_RCLICK)) {
        handled = true;
        // For a status bar's mouse notifications dwItemSpec is the index of the part clicked. The
        // 1 returned below tells the bar that the click was dealt with.
        showPartMenu(state, static_cast<int>(reinterpret_cast<const NMMOUSE*>(header)->dwItemSpec));
        return 1;
    }
    if (header->hwndFrom == state.treePane && state.treePane != nullptr) {
        LRESULT result = 0;
        handled = handleTreeNotify(state, *header, result);
        return result;
    }
    return 0;
}

void onTimer(ViewerState& state, UINT_PTR id) {
    if (id == TIMER_START_LOAD) {
        // A timer repeats until it is killed, and this one is wanted once; it goes before the load
        // starts, so no second tick can start it again.
        KillTimer(state.hwnd, TIMER_START_LOAD);
        startLoad(state); // when the message that starts it could not be posted
        createGrid(state);
        // The handler of WM_APP_START_LOAD leaves this step out: it starts the loader and makes
        // the grid, and the remaining hidden views wait for this tick.
        prepareWhileLoading(state);
    } else if (id == TIMER_COLUMNS) {
        // Unlike the other two, this timer is not killed here, so columns can be appended over
        // several ticks.
        appendDueColumns(state);
    } else if (id == TIMER_FILTER) {
        KillTimer(state.hwnd, TIMER_FILTER);
        const int32_t column = state.pendingFilter;
        // Cleared before applyFilter runs, so a column that is queued meanwhile is not wiped out
        // afterwards. -1 means that no filter is waiting.
        state.pendingFilter = -1;
        if (column >= 0) {
            applyFilter(state, column);
        }
    }
}

void onDpiChanged(ViewerState& state) {
    // Asked of the window, since WM_DPICHANGED_AFTERPARENT brings no value with it. 0 means the
    // call failed, and an unchanged DPI would remake every font and column for nothing.
    const UINT dpi = GetDpiForWindow(state.hwnd);
    if (dpi == 0 || dpi == state.dpi) {
        return;
    }
    state.dpi = dpi;
    remakeFontsAndColumns(state);
}

void onFocusRequest(ViewerState& state) {
    if (!state.mayTakeFocus) {
        return;
    }
    // With the Source tab chosen but no live source view, the focus goes to the grid.
    HWND target = state.currentTab == TAB_SOURCE && isWindow(state.sourceView) ? state.sourceView
                                                                               : state.grid;
    if (isWindow(target)) {
        SetFocus(target);
    }
}

bool onMouseWheelZoom(ViewerState& state, WPARAM wParam) {
    // Ctrl counts when either the message's key flags or ctrlDown() reports it; without it the
    // wheel message goes on to the default handling.
    if ((GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) == 0 && !ctrlDown()) {
        return false;
    }
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // One step per message, however far the wheel turned: a delta of 120 and one of 360 both take
    // size 16 to 17.
    setFontSize(state, state.fontSize + (delta > 0 ? 1 : -1));
    return true;
}

LRESULT onColorStatic(ViewerState& state, HDC dc, HWND control, bool& handled) {
    handled = true;
    // A read-only edit control asks for its colours with WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT,
    // so the value pane is answered here next to the loading label.
    if (control == state.valuePane && state.valuePaneBrush) {
        SetTextColor(dc, state.colors[ThemeSlot::Text]);
        SetBkColor(dc, state.colors[ThemeSlot::Back2]);
        // The system does not free a brush returned from a colour message; it stays the record's
        // and must live as long as the control paints with it.
        return reinterpret_cast<LRESULT>(state.valuePaneBrush.get());
    }
    if (control == state.loadingLabel && state.backBrush) {
        SetTextColor(dc, state.colors[ThemeSlot::Text]);
        SetBkColor(dc, state.colors[ThemeSlot::Back]);
        return reinterpret_cast<LRESULT>(state.backBrush.get());
    }
    handled = false;
    return 0;
}

LRESULT onColorEdit(ViewerState& state, HDC dc, bool& handled) {
    // Until there is a filter brush the message is left unhandled and the edit boxes keep the
    // system's colours.
    handled = state.filterBrush ? true : false;
    if (!handled) {
        return 0;
    }
    SetTextColor(dc, state.colors[ThemeSlot::FilterText]);
    SetBkColor(dc, state.colors[ThemeSlot::FilterBack]);
    return reinterpret_cast<LRESULT>(state.filterBrush.get());
}

bool onKeyDown(ViewerState& state, WPARAM key) {
    if (!state.loaded) {
        return true; // swallowed: keys before the load are not acted on
    }
    // The first handler to take the key ends the chain, so outline keys win over command keys and
    // Lister is offered only what both declined.
    return handleOutlineKey(state, key) || handleCommandKey(state, key) ||
           passKeyToLister(state, key);
}

bool onCommand(ViewerState& state, WPARAM wParam, LPARAM /*lParam*/) {
    if (!state.loaded) {
        return false;
    }
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const int filterSlots = static_cast<int>(state.filterEdits.size());
    // The slot count bounds the range: with 3 slots the IDs 2000 to 2002 are filter boxes, and
    // 2001 stands for grid column 1. An EN_CHANGE from any other edit control is left to the
    // default handling.
    if (code == EN_CHANGE && id >= ID_FILTER_BASE && id < ID_FILTER_BASE + filterSlots) {
        filterChanged(state, id - ID_FILTER_BASE);
        return true;
    }
    // A notification code of 0 is what a menu choice sends.
    if (code == 0 && id >= ID_MENU_FIRST) {
        runCommand(state, id);
        return true;
    }
    return false;
}

LRESULT dispatchViewerMessage(ViewerState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = state.hwnd;
    bool handled = false;
    LRESULT result = 0;
    // A case that returns has answered the message; one that breaks hands it to DefWindowProcW at
    // the end.
    switch (message) {
    case WM_SIZE:
        layoutViewer(state);
        return 0;
    case WM_DESTROY:
        // A list view destroys its image lists with itself (the grid has no
        // LVS_SHAREIMAGELISTS); the row-height list belongs to the record, so it is taken back
        // before the grid goes, or teardown would destroy it a second time.
        if (state.rowHeightImages && isWindow(state.grid)) {
            ListView_SetImageList(state.grid, nullptr, LVSIL_SMALL);
        }
        // A parent gets WM_DESTROY while its children still exist, so the cell editor can still be
        // closed properly here; by WM_NCDESTROY it would be gone.
        endCellEdit(state, false, false);
        break;
    case WM_CLOSE:
        if (askSaveChanges(state, u"closing")) {
            // The record is freed inside this call, by way of WM_NCDESTROY, so `state` must not be
            // touched after it.
            DestroyWindow(window);
        }
        return 0;
    case WM_ERASEBKGND:
        if (onEraseBackground(state, reinterpret_cast<HDC>(wParam))) {
            return 1;
        }
        break;
    case WM_SETCURSOR:
        if (onSetCursor(state)) {
            return TRUE;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (wParam == ID_TABS && item != nullptr) {
            drawTabItem(state, *item);
            return TRUE;
        }
        break;
    }
    case WM_NOTIFY:
        result = onNotify(state, reinterpret_cast<NMHDR*>(lParam), handled);
        if (handled) {
            return result;
        }
        break;
    case WM_KEYDOWN:
        if (onKeyDown(state, wParam)) {
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        showContextMenu(state);
        return 0;
    case WM_COMMAND:
        if (onCommand(state, wParam, lParam)) {
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == TIMER_START_LOAD || wParam == TIMER_FILTER || wParam == TIMER_COLUMNS) {
            onTimer(state, wParam);
            return 0;
        }
        break;
    case WM_DPICHANGED:
    // As a child window the viewer gets this form when the DPI changes; WM_DPICHANGED itself goes
    // to top-level windows.
    case WM_DPICHANGED_AFTERPARENT:
        onDpiChanged(state);
        return 0;
    case WM_APP_FOCUS:
        onFocusRequest(state);
        return 0;
    case WM_APP_START_LOAD:
        startLoad(state);
        createGrid(state);
        return 0;
    case WM_APP_LOADED:
        completeLoad(state);
        return 0;
    case WM_MOUSEWHEEL:
        if (onMouseWheelZoom(state, wParam)) {
            return 0;
        }
        break;
    case WM_CTLCOLOREDIT:
        result = onColorEdit(state, reinterpret_cast<HDC>(wParam), handled);
        if (handled) {
            return result;
        }
        break;
    case WM_CTLCOLORSTATIC:
        result = onColorStatic(state, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                               handled);
        if (handled) {
            return result;
        }
        break;
    case WM_LBUTTONDOWN:
        if (beginSplitterDrag(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        // The macros keep the sign, which LOWORD would lose: a captured mouse 5 pixels left of the
        // window reports -5, not 65531.
        if (moveSplitter(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (endSplitterDrag(state)) {
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK viewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ViewerState* state = viewerFromWindow(window);
    // No record yet: messages sent during CreateWindowExW, such as WM_CREATE, come before
    // createViewer has set the user data and get the default handling.
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // Cleared before the record goes, so a message that teardown causes finds null above and
        // cannot reach a half-destroyed record.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        try {
            destroyViewerState(state);
        } catch (...) {
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        // Lives until the message has been handled. Messages of the grid do not pass through here,
        // so gridWrapProc opens a scope of its own.
        const SettingsReadScope settings;
        return dispatchViewerMessage(*state, message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into user32; the message counts as handled.
        return 0;
    }
}

// --- grid procedure ----------------------------------------------------------------------

bool onGridKeyDown(ViewerState& state, WPARAM key) {
    if (handleOutlineKey(state, key) || handleCommandKey(state, key)) {
        return true;
    }
    // No modifier is tested here: a C that the outline and command keys declined goes to copyKey,
    // and this function does not offer it to Lister.
    if (key == 'C') {
        copyKey(state);
        return true;
    }
    return handleDeleteRowsKey(state, key) || passKeyToLister(state, key);
}

// Runs ahead of the list view's own procedure. A case that returns without calling gridProc hides
// the message from the list view, and one that breaks lets it through at the end. Where the list
// view's work moves columns, gridProc is called first and the filter boxes are placed afterwards.
LRESULT gridMessage(ViewerState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_HSCROLL || message == WM_MOUSEHWHEEL ||
        message == LVM_SCROLL) {
        completeColumns(state); // keys and horizontal scrolling may reach any column
    }
    switch (message) {
    case WM_MOUSEWHEEL:
        if ((GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0 || ctrlDown()) {
            const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
            setFontSize(state, state.fontSize + (delta < 1 ? -1 : 1));
            // Not passed on, or the list view would scroll its rows as well as change the font
            // size.
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        trackOutlineHover(state, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        break;
    case WM_MOUSELEAVE:
        // -1 means no row is under the mouse; the grid is repainted only if a row was marked and
        // has to lose its mark.
        if (state.hoverRow >= 0) {
            state.hoverRow = -1;
            InvalidateRect(window, nullptr, FALSE);
        }
        break;
    case WM_CONTEXTMENU:
        // Wine's header sends this after its NM_RCLICK even when that was handled, which
        // showed the menu already for a click on an item.
        if (reinterpret_cast<HWND>(wParam) == state.header && isWindow(state.header) &&
            headerItemAtCursor(state) >= 0) {
            return 0;
        }
        break;
    case WM_CHAR:
        // An outline character stops here; the list view would take it as typed text to search its
        // items for.
        if (isOutlineCharacter(state, wParam)) {
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (onGridKeyDown(state, wParam)) {
            return 0;
        }
        break;
    case WM_CTLCOLOREDIT:
        // The cell editor is the grid's child: it takes the cells' colours, not the filters'.
        if (reinterpret_cast<HWND>(lParam) == state.cellEditor && state.backBrush) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, state.colors[ThemeSlot::Text]);
            SetBkColor(dc, state.colors[ThemeSlot::Back]);
            return reinterpret_cast<LRESULT>(state.backBrush.get());
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->hwndFrom == state.header) {
            // The list view takes its header's notification first, so the column widths are
            // already the new ones when placeFilterEdits reads the grid.
            const LRESULT result = CallWindowProcW(state.gridProc, window, message, wParam, lParam);
            if (header->code == NM_CUSTOMDRAW) {
                // The viewer's answer replaces the list view's, because the header draws according
                // to the value returned for its custom draw.
                return SendMessageW(state.hwnd, WM_NOTIFY, wParam, lParam);
            }
            if (header->code == NM_RCLICK) {
                // The viewer's answer must get back to the header: the 1 from onHeaderNotify,
                // given when its menu has been shown, keeps the header from sending a
                // WM_CONTEXTMENU.
                return SendMessageW(state.hwnd, WM_NOTIFY, wParam, lParam);
            } else {
                placeFilterEdits(state); // resizing or dragging a column moves its box
            }
            return result;
        }
        break;
    }
    case WM_HSCROLL:
    case LVM_SCROLL:
    case LVM_SETCOLUMNWIDTH: {
        // Scrolled or resized first, placed second: in the other order the boxes would be put
        // where the columns stood before.
        const LRESULT result = CallWindowProcW(state.gridProc, window, message, wParam, lParam);
        placeFilterEdits(state);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(state.gridProc, window, message, wParam, lParam);
}

LRESULT CALLBACK gridWrapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return wrappedMessage(window, message, wParam, lParam, &ViewerState::gridProc,
                          [&](ViewerState& state) {
                              const SettingsReadScope settings;
                              return gridMessage(state, window, message, wParam, lParam);
                          });
}

} // namespace

HWND createViewer(HWND parent, std::u16string_view path, int showFlags) {
    // Held here until the window takes it over, so the early returns, for a class that cannot be
    // registered or a window that cannot be made, free the record.
    auto owned = std::make_unique<ViewerState>();
    ViewerState& state = *owned;
    state.filePath = std::u16string(path);
    const FormatKind kind = detectFormatKind(state.filePath);
    state.isJson = kind == FormatKind::Json;
    state.isXml = kind == FormatKind::Xml;
    state.mayTakeFocus = computeMayTakeFocus(parent, showFlags);
    readViewSettings(state);
    initCommonControls();
    if (!registerViewerClass()) {
        return nullptr;
    }
    RECT client{};
    if (parent != nullptr) {
        GetClientRect(parent, &client);
    }
    HWND window =
        CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_NOPARENTNOTIFY, ViewerClass, L"mirovel",
                        WS_CHILD | WS_CLIPCHILDREN, 0, 0, client.right - client.left,
                        client.bottom - client.top, parent, nullptr, ownModule(), nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    state.hwnd = window;
    // From here the window owns the record and frees it on WM_NCDESTROY.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owned.release()));
    // Needs the window, and comes before finishCreation so that its font and layout steps find the
    // window's DPI and not the default 96.
    state.dpi = windowDpi(window);
    createChildren(state);
    finishCreation(state);
    // Created without WS_VISIBLE and shown only now, with the label and the status bar in place,
    // so no unfinished window appears.
    ShowWindow(window, SW_SHOW);
    // A point in time, not a duration: with the tick count at 10000 the block ends at 10500, half
    // a second after the window is shown.
    state.keysBlockedUntil = GetTickCount64() + 500;
    // The load starts with the first message the host's loop takes after ListLoadW returns: a
    // posted message comes before any timer, and a 1 ms timer fires after 10 ms or more (the
    // system's minimum, and Wine's). The timer's tick, after the label has painted, sets up the
    // hidden views while the loader runs.
    PostMessageW(window, WM_APP_START_LOAD, 0, 0);
    SetTimer(window, TIMER_START_LOAD, 1, nullptr);
    return window;
}

// Call it only after the last viewer window is gone, since UnregisterClassW fails while a window
// of the class exists. Windows does not drop a DLL's classes on unload, so one left behind would
// keep pointing at a procedure no longer in memory.
void unregisterWindowClasses() {
    UnregisterClassW(ViewerClass, ownModule());
    unregisterSourceViewClass();
    unregisterHelpClass();
}

} // namespace mv
