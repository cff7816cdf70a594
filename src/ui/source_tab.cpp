// The Source tab in the viewer: the viewer's keys in the control, filling it lazily, and Locate.
#include "ui/source_tab.h"

#include "config/setting_keys.h"
#include "csv/csv_model.h"
#include "doc/source_text.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "ui/document.h"
#include "ui/fonts.h"
#include "ui/lister_keys.h"
#include "ui/source_view.h"
#include "ui/tab_strip.h"
#include "ui/viewer_state.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include <commctrl.h>

namespace mv {
namespace {

// Keeps the Source tab's text in step with the document and finds the text of the current row in
// it. createSourceTab makes the control and hooks its messages with the viewer's state as
// reference, so font zoom, tab switching and passed-on keys are tried before the control sees
// them. fillSourceView does its work while sourceStale is set and the document is loaded, so it
// can be called freely. locateInSource asks currentRowRange for an offset and length in the loaded
// text, switches tabs, then selects that range. Offsets are valid for unedited text, which is why
// both edit flags are checked first.
struct SourceRange {
    uint64_t start = 0;
    uint64_t length = 0;
};

// The record table's node of a model row, else the node the table shows; -1 for none.
template <typename Table>
int32_t recordNode(const Table& table, int32_t modelRow, int32_t tableNode) {
    // Row 0 and negative rows never ask the table and yield tableNode, as does a row for which
    // rowNode returns a negative value.
    const int32_t node = modelRow > 0 ? table.rowNode(modelRow) : -1;
    return node >= 0 ? node : tableNode;
}

// Where the current row's text lies in the loaded text; false when it has no range.
bool currentRowRange(const ViewerState& state, SourceRange& range) {
    // Needs a non-null rowView, which locateInSource checks before calling. The outline is tried
    // first, then XML records, JSON records and delimited rows.
    const int32_t modelRow = state.rowView->modelRow(state.currentRow);
    if (state.outlineMode()) {
        uint32_t start = 0;
        uint32_t end = 0;
        // The offsets are unsigned, so an end before the start must be refused here or the
        // subtraction would wrap to a huge length. An empty range passes and merely places the
        // caret.
        if (modelRow < 0 || !state.outline->rowSourceRange(modelRow, start, end) || end < start) {
            return false;
        }
        range = {start, end - start};
        return true;
    }
    if (state.isXml && state.xmlRecords && state.xmlDocument) {
        const int32_t node = recordNode(*state.xmlRecords, modelRow, state.xmlRecordsNode);
        if (node < 0 || static_cast<size_t>(node) >= state.xmlDocument->nodes.size()) {
            return false;
        }
        const XmlNode& element = state.xmlDocument->nodes[static_cast<size_t>(node)];
        // Start 120 and end 180 give {120, 60}. An end at or before the start gives length 0
        // instead of wrapping, and the return below turns that into "not found".
        range = {element.sourceStart, element.sourceEnd > element.sourceStart
                                          ? element.sourceEnd - element.sourceStart
                                          : 0};
        return range.length != 0;
    }
    if (state.isJson && state.jsonRecords && state.jsonDocument) {
        const int32_t node = recordNode(*state.jsonRecords, modelRow, state.jsonRecordsNode);
        if (node < 0 || static_cast<size_t>(node) >= state.jsonDocument->nodes.size()) {
            return false;
        }
        const JsonNode& value = state.jsonDocument->nodes[static_cast<size_t>(node)];
        range = {value.valueStart(), value.valueLength()};
        return range.length != 0;
    }
    if (state.csvModel && modelRow >= 0) {
        uint32_t start = 0;
        uint32_t length = 0;
        if (state.csvModel->recordSpan(modelRow, start, length)) {
            range = {start, length};
            return true;
        }
    }
    return false;
}

bool ctrlWheel(WPARAM wParam) {
    // Either source counts: the key flags carried by the wheel message or the keyboard state.
    return (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0 || ctrlDown();
}

// The viewer's keys and zoom in the Source tab; the rest is the control's own.
bool sourceMessage(ViewerState& state, HWND window, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_MOUSEWHEEL:
        if (ctrlWheel(wParam)) {
            setFontSize(state, state.fontSize + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1 : -1));
            return true;
        }
        return false;
    case WM_KEYDOWN:
        if (ctrlDown() && wParam == VK_TAB) {
            switchTab(state, TAB_DATA);
            return true;
        }
        if (ctrlDown() && wParam == 'A') {
            SendMessageW(window, EM_SETSEL, 0, -1);
            return true;
        }
        return passKeyToLister(state, wParam);
    default:
        return false;
    }
}

bool sourceHook(void* owner, HWND window, UINT message, WPARAM wParam, LPARAM /*lParam*/,
                LRESULT& result) {
    result = 0;
    return sourceMessage(*static_cast<ViewerState*>(owner), window, message, wParam);
}

} // namespace

void createSourceTab(ViewerState& state) {
    if (state.sourceView != nullptr) {
        return;
    }
    state.sourceView = createSourceView(state.hwnd, ID_SOURCE);
    if (!isWindow(state.sourceView)) {
        state.sourceView = nullptr;
        return;
    }
    setSourceViewHook(state.sourceView, &sourceHook, &state);
}

void fillSourceView(ViewerState& state) {
    // Leaving early keeps sourceStale set, so a call that comes before the control or the model
    // exists is made good by a later one.
    if (sourceViewFromWindow(state.sourceView) == nullptr || !state.loaded ||
        (!state.outlineMode() && state.activeModel() == nullptr) || !state.sourceStale) {
        return;
    }
    SourceContent content =
        buildSourceContent(state.csvModel.get(), state.jsonDocument.get(), state.xmlDocument.get(),
                           state.sourceFromEdits, sourceViewLimit());
    // Cleared once the text exists: a fill that ran out of memory is tried again next time.
    state.sourceStale = false;
    // The width goes in before the text, so the new text is indexed once, with the right tab
    // stops. In the other order a changed width would index it twice.
    setTabWidth(state.sourceView, getSetting(setting::SourceTabWidth));
    setSourceText(state.sourceView, std::move(content.text), content.language, content.delimiter);
}

void locateInSource(ViewerState& state) {
    if (!state.loaded) {
        return;
    }
    SourceRange range;
    // After edits the positions of the loaded text no longer hold: Locate only switches tabs.
    const bool found = !documentModified(state) && !state.sourceFromEdits && state.rowView &&
                       currentRowRange(state, range);
    if (state.currentTab != TAB_SOURCE) {
        switchTab(state, TAB_SOURCE);
    }
    // Without a range the tab is still shown, and no selection is made here.
    if (found && isWindow(state.sourceView)) {
        selectRange(state.sourceView, range.start, range.length);
    }
}

} // namespace mv
