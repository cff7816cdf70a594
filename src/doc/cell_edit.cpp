// Storing a cell edit through the editor of the document behind the shown table.
#include "doc/cell_edit.h"

#include "csv/csv_model.h"
#include "table/json_table_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "xml/xml_edit.h"
#include "json/json_writer.h"

#include <string>

namespace mv {

bool storeCellEdit(const EditableTable& table, int32_t modelRow, int32_t modelColumn,
                   std::u16string_view text) {
    if (modelRow < 0 || modelColumn < 0) {
        return false;
    }
    if (table.outline != nullptr) {
        // The outline edits values only: its other column is the names.
        if (!table.outline->isEditable(modelRow, modelColumn)) {
            return false;
        }
        std::u16string error;
        return table.outline->setRowValue(modelRow, text, error);
    }
    if (table.xmlRecords != nullptr) {
        const XmlEditTarget target = table.xmlRecords->cellAt(modelRow, modelColumn).target;
        return table.xmlDocument != nullptr && target.kind != XmlEditKind::None &&
               setXmlValue(*table.xmlDocument, target, text);
    }
    if (table.jsonRecords != nullptr) {
        const int32_t node = table.jsonRecords->cellNode(modelRow, modelColumn);
        return table.jsonDocument != nullptr && node >= 0 &&
               setJsonValue(*table.jsonDocument, node, text);
    }
    return table.csvModel != nullptr && table.csvModel->setCell(modelRow, modelColumn, text);
}

} // namespace mv
