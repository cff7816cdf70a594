// ViewerState: the record of one viewer window, its control IDs, private messages and timers.
#pragma once

#include "config/themes.h"
#include "ui/gdi.h"
#include "ui/loader_thread.h"
#include "ui/text_width.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv {

class ITableModel;
class CsvModel;
class JsonTableView;
class XmlTableView;
class RowView;
class TreeTableView;
struct JsonDocument;
struct XmlDocument;
namespace detail {
struct LoadedDoc;
}

// Control IDs of the viewer's children.
constexpr int ID_GRID = 1001;
constexpr int ID_STATUS = 1002;
constexpr int ID_LOADING = 1003;
constexpr int ID_TREE = 1004;
constexpr int ID_TABS = 1005;
constexpr int ID_SOURCE = 1006;
constexpr int ID_VALUE_PANE = 1007;
// Filter edit of grid column c has the ID ID_FILTER_BASE + c.
constexpr int ID_FILTER_BASE = 2000;
// The in-place cell editor, a child of the grid.
constexpr int ID_CELL_EDITOR = 4000;
// Menu commands start here; the command handler takes every ID at or above it.
constexpr int ID_MENU_FIRST = 5000;

// Private messages of the viewer window; none carries parameters.
constexpr UINT WM_APP_FOCUS = WM_APP + 101;
constexpr UINT WM_APP_LOADED = WM_APP + 102;
constexpr UINT WM_APP_START_LOAD = WM_APP + 103; // the first load, once ListLoadW has returned

// Timers of the viewer window.
constexpr UINT_PTR TIMER_START_LOAD = 1;
constexpr UINT_PTR TIMER_FILTER = 2;
constexpr UINT_PTR TIMER_COLUMNS = 3; // appends the grid columns beyond the first screen
constexpr UINT FILTER_DELAY_MS = 250;

// Subclass ID of every child control the viewer subclasses.
constexpr UINT_PTR VIEWER_SUBCLASS_ID = 1;

// One viewer window: the loaded document, the view settings, colours, fonts, the current cell
// and the menus. Reached from the window's GWLP_USERDATA; owned by the window and destroyed
// on WM_NCDESTROY. Child window handles are not owned: children die with the viewer.
struct ViewerState {
    ViewerState();
    ~ViewerState();
    ViewerState(const ViewerState&) = delete;
    ViewerState& operator=(const ViewerState&) = delete;

    HWND hwnd = nullptr;
    std::u16string filePath;
    HWND grid = nullptr;
    HWND header = nullptr;
    HWND statusBar = nullptr;
    HWND loadingLabel = nullptr;
    HWND treePane = nullptr; // JSON and XML only
    HWND tabStrip = nullptr;
    HWND sourceView = nullptr;
    HWND valuePane = nullptr;
    bool valuePaneShown = true;
    int32_t valuePaneHeight = 0; // 0: not yet set
    bool splitterDrag = false;
    // One slot per grid column; the line-number column's slot stays null.
    std::vector<HWND> filterEdits;
    // One bit per model column, set = hidden.
    std::vector<bool> hiddenColumns;

    // Documents and models. Their declaration order makes the default teardown release them
    // as the viewer must: outline, rowView, xmlRecords, xmlDocument, jsonRecords,
    // jsonDocument, csvModel.
    std::unique_ptr<CsvModel> csvModel;
    bool isJson = false;
    std::unique_ptr<JsonDocument> jsonDocument;
    std::unique_ptr<JsonTableView> jsonRecords;
    int32_t jsonRecordsNode = -1;
    bool isXml = false;
    std::unique_ptr<XmlDocument> xmlDocument;
    std::unique_ptr<XmlTableView> xmlRecords;
    int32_t xmlRecordsNode = -1;
    std::unique_ptr<RowView> rowView;
    std::unique_ptr<TreeTableView> outline;
    bool treeOutline = true;
    int32_t recordArrayNode = -2; // -2 not yet computed, -1 none
    int32_t recordArrayCount = 0;
    int32_t hoverRow = -1;
    ImageListOwner rowHeightImages;

    // The grid colours in theme-slot order (Text .. Accent) plus the theme's dark flag.
    GridColors colors;
    SourcePalette sourceColors;
    BrushOwner filterBrush;
    BrushOwner backBrush;
    BrushOwner valuePaneBrush;
    FontOwner gridFont;
    FontOwner boldFont;
    FontOwner sourceFont;
    FontOwner italicFont;
    int32_t gridTextHeight = 0; // the grid font's text height (tmHeight), measured with it
    TextWidths gridWidths;      // advances of gridFont, read when the fonts are made
    TextWidths boldWidths;      // the same for boldFont, in which the header titles are drawn
    std::u16string filterHint;
    int32_t filterAlign = 1; // 0 left, 1 centre, 2 right
    int32_t currentTab = 0;  // 0 Data, 1 Source
    int32_t hoverTab = -1;
    int32_t pendingFilter = -1;
    bool sourceStale = true;
    bool sourceFromEdits = false;

    LoaderThread loaderThread;
    std::shared_ptr<detail::LoadedDoc> pendingDoc;

    std::u16string fontFace;
    int32_t fontSize = 16;
    int32_t fontWeight = 0;
    uint32_t dpi = 96;
    bool loaded = false;
    bool editMode = false;
    bool filterRowShown = true;
    bool showLineNumbers = false;
    bool decimalAlign = true;
    bool headerRow = true;
    bool mayTakeFocus = false;
    bool endingEdit = false;
    bool promptOpen = false;
    bool delimiterAuto = true;
    bool commentsAuto = false;
    int32_t commentsMode = 0;
    std::u16string encodingName;
    char16_t delimiter = 0; // 0 = automatic
    int32_t currentRow = -1;
    int32_t currentColumn = -1;
    uint64_t keysBlockedUntil = 0;
    HWND cellEditor = nullptr;
    int32_t editRow = -1;
    int32_t editColumn = -1;
    std::u16string searchText;
    uint32_t searchFlags = 0;
    int32_t searchRow = 0;
    int32_t searchColumn = 0;
    int32_t searchOffset = 1;
    std::vector<int32_t> intPartWidths;
    std::vector<bool> numericColumns;
    // Placing the filter boxes is held while the columns are built, since every inserted or
    // sized column would move every box; the last hold released places them once.
    int32_t filterPlacementHolds = 0;
    bool filterPlacementPending = false;
    // The grid columns whose boxes the last placing showed; every other box is hidden, and a
    // box is created only when its column first comes into view.
    std::vector<int32_t> shownFilterColumns;
    // Boxes made while the first load runs, by grid column, hidden, for the slots to take
    // instead of making them as the columns first show (filter_row.cpp); made with the
    // alignment filterPoolAlign.
    std::vector<HWND> filterBoxPool;
    int32_t filterPoolAlign = 1;
    // A dark theme's table: the grid draws its lines itself, in the theme's colours, since the
    // list view's own are drawn in the system's light face colour.
    bool ownGridLines = false;
    ColorGdiCache paintCache; // the grid's and header's; cleared when the theme is applied
    // The hidden controls have their fonts, colours and places: set while the first load runs,
    // so that ListLoadW and the first paint (the loading label) do without them.
    bool viewsReady = false;
    // The grid's own window procedure, which viewer_window.cpp wraps. What the drawing asks
    // for every cell goes straight to it (askGrid), past the viewer's handling of the grid's
    // messages.
    WNDPROC gridProc = nullptr;
    WNDPROC statusBarBaseProc = nullptr; // the status bar's own, which status_bar.cpp wraps
    WNDPROC tabStripBaseProc = nullptr;  // the tab strip's own, which tab_strip.cpp wraps
    // How far the header's painting and mouse input are shifted, once the grid is scrolled
    // beyond where a window can be placed (wide_header.cpp); 0 otherwise.
    int32_t headerShift = 0;
    int32_t headerPressed = -1;          // the header item a left button went down on while shifted
    WNDPROC headerBaseProc = nullptr;    // the header's own procedure, which wide_header.cpp wraps
    WNDPROC filterBoxBaseProc = nullptr; // the edit boxes' own, which filter_row.cpp wraps
    // While the grid columns beyond the first screen are still being appended (columns.cpp):
    // the widths measured for every grid column, and how many the grid has; empty once all
    // columns stand.
    std::vector<int32_t> dueColumnWidths;
    int32_t columnsStanding = 0;
    MenuOwner contextMenu;
    MenuOwner encodingMenu;
    MenuOwner delimiterMenu;
    MenuOwner commentsMenu;
    HMENU themeMenu = nullptr;    // submenu of contextMenu, destroyed with it
    HMENU copyNodeMenu = nullptr; // submenu of contextMenu, destroyed with it

    // Derived values, computed on demand.
    bool outlineMode() const { return treeOutline && outline != nullptr; }
    // The table the grid shows: the outline in outline mode, else the record table of XML or
    // JSON, else the CSV model. Null before loading.
    ITableModel* activeModel() const;
    // 1 when the line-number column "#" is grid column 0.
    int32_t firstDataColumn() const { return showLineNumbers ? 1 : 0; }
    // firstDataColumn plus the active model's column count (without a rowView, only the former).
    int32_t gridColumnCount() const;
    int32_t modelColumn(int32_t gridColumn) const { return gridColumn - firstDataColumn(); }
    // Only for the questions (LVM_GET*) that the viewer's grid procedure passes on as they
    // come, and for inserting and deleting columns, which it leaves alone too: the list view's
    // own answer, without the viewer's procedure in between.
    LRESULT askGrid(UINT message, WPARAM wParam, LPARAM lParam) const;
};

// The record of a viewer window, or null while the user data is not (or no longer) set.
inline ViewerState* viewerFromWindow(HWND window) {
    return window ? reinterpret_cast<ViewerState*>(GetWindowLongPtrW(window, GWLP_USERDATA))
                  : nullptr;
}

// After a modal loop (a menu, a dialog) inside which the viewer may have been closed: true
// while `state` is still the record of the live window `viewer`.
inline bool viewerStillOpen(HWND viewer, const ViewerState& state) {
    return IsWindow(viewer) != FALSE && viewerFromWindow(viewer) == &state;
}

// Holds one of the record's re-entrancy flags (`endingEdit`, `promptOpen`) set while it lives,
// so the flag is cleared however the guarded step ends.
class ReentryGuard {
public:
    explicit ReentryGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~ReentryGuard() { flag_ = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    bool& flag_;
};

// A child handle that is a live window; every use of a child goes through this check.
inline bool isWindow(HWND window) {
    return window != nullptr && IsWindow(window) != FALSE;
}

} // namespace mv
