// What a committed cell edit stores, for each kind of table the grid can show.
#pragma once

#include <cstdint>
#include <string_view>

namespace mv {

class CsvModel;
class JsonTableView;
class TreeTableView;
class XmlTableView;
struct JsonDocument;
struct XmlDocument;

// The table the grid shows and the document an edit of it goes to. Exactly one view is set:
// the outline, an XML record table (with its document), a JSON record table (with its
// document) or the CSV model.
struct EditableTable {
    TreeTableView* outline = nullptr;
    const XmlTableView* xmlRecords = nullptr;
    XmlDocument* xmlDocument = nullptr;
    const JsonTableView* jsonRecords = nullptr;
    JsonDocument* jsonDocument = nullptr;
    CsvModel* csvModel = nullptr;
};

// Hands the text of (model row, model column) to the document's own editor, which checks it;
// false when the cell has nothing to edit or the value is refused. An accepted value equal to
// the current one changes nothing and still counts as stored.
bool storeCellEdit(const EditableTable& table, int32_t modelRow, int32_t modelColumn,
                   std::u16string_view text);

} // namespace mv
