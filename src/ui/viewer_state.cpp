// ViewerState: construction and teardown where the owned model types are complete.
#include "ui/viewer_state.h"

#include "csv/csv_model.h"
#include "doc/loaded_doc.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

namespace mv {

ViewerState::ViewerState() = default;
ViewerState::~ViewerState() = default;

// The outline is tested first because it can stand over either JSON or XML. If the flag is set but
// no outline is built yet, the record table is returned. The record keeps ownership of the result.
ITableModel* ViewerState::activeModel() const {
    if (outlineMode()) {
        return outline.get();
    }
    if (isXml) {
        return xmlRecords.get();
    }
    if (isJson) {
        return jsonRecords.get();
    }
    return csvModel.get();
}

// With line numbers shown and five model columns this gives 6.
int32_t ViewerState::gridColumnCount() const {
    const ITableModel* model = activeModel();
    if (!rowView || model == nullptr) {
        return firstDataColumn();
    }
    return firstDataColumn() + model->columnCount();
}

LRESULT ViewerState::askGrid(UINT message, WPARAM wParam, LPARAM lParam) const {
    // Until the grid's own procedure has been stored, the message goes the ordinary way.
    return gridProc != nullptr ? CallWindowProcW(gridProc, grid, message, wParam, lParam)
                               : SendMessageW(grid, message, wParam, lParam);
}

} // namespace mv
