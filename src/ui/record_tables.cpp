// Building the record table beside the tree pane, and the cached record array of the document.
#include "ui/record_tables.h"

#include "config/setting_keys.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/xml_table_view.h"
#include "ui/cell_editor.h"
#include "ui/columns.h"
#include "ui/filter_row.h"
#include "ui/grid.h"
#include "ui/viewer_state.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include <memory>

namespace mv {
namespace {

// The new table is built before the old one goes, and the row view that reads the old one
// goes first.
template <typename Table>
void installRecords(ViewerState& state, std::unique_ptr<Table>& slot,
                    std::unique_ptr<Table> table) {
    state.rowView.reset();
    slot = std::move(table);
    state.rowView = std::make_unique<RowView>(slot.get(), true);
    state.rowView->setCaseSensitive(getSetting(setting::FilterCaseSensitive) != 0);
    setCurrentCell(state, -1, -1);
    selectOnlyRow(state, -1); // a new table starts without a selected row, like its current cell
    buildColumns(state);
    placeFilterEdits(state);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, TRUE);
    }
}

} // namespace

void showRecordsFor(ViewerState& state, int32_t node) {
    if (state.isXml) {
        showXmlRecords(state, node);
    } else if (state.isJson) {
        showJsonRecords(state, node);
    }
}

void showJsonRecords(ViewerState& state, int32_t node) {
    if (!state.jsonDocument || jsonNodeAt(*state.jsonDocument, node) == nullptr ||
        node == state.jsonRecordsNode) {
        return;
    }
    endCellEdit(state, true);
    auto table = std::make_unique<JsonTableView>(state.jsonDocument.get(), node,
                                                 getSetting(setting::MissingAttributeValue),
                                                 getSetting(setting::SkipAttributesScan) != 0);
    state.jsonRecordsNode = node;
    installRecords(state, state.jsonRecords, std::move(table));
}

void showXmlRecords(ViewerState& state, int32_t node) {
    if (!state.xmlDocument || node < 0 ||
        static_cast<size_t>(node) >= state.xmlDocument->nodes.size() ||
        node == state.xmlRecordsNode) {
        return;
    }
    endCellEdit(state, true);
    auto table = std::make_unique<XmlTableView>(state.xmlDocument.get(), node, u"");
    state.xmlRecordsNode = node;
    installRecords(state, state.xmlRecords, std::move(table));
}

RecordArray findRecordArray(ViewerState& state) {
    if (state.recordArrayNode == -2) {
        RecordArray found;
        if (state.isJson && state.jsonDocument) {
            found = findRecordArray(*state.jsonDocument);
        } else if (state.isXml && state.xmlDocument) {
            found = findRecordArray(*state.xmlDocument);
        } else {
            return found; // nothing loaded yet: nothing to remember
        }
        state.recordArrayNode = found.node;
        state.recordArrayCount = found.count;
    }
    return RecordArray{state.recordArrayNode, state.recordArrayCount};
}

} // namespace mv
