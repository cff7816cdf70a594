// XmlTableView: repeated XML child elements as records, or an element as a Key/Value list.
#pragma once

#include "text/table_model.h"
#include "xml/xml_edit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct XmlCell {
    XmlEditTarget target; // kind None when the cell cannot be edited
    int32_t element = -1; // a child element whose text the cell shows, -1 when none
    std::u16string text;  // the fixed text shown when isLiteral is set
    bool isLiteral = false;
};

class XmlTableView : public ITableModel {
public:
    // `recordName` selects the records; empty lets the table choose the most repeated child
    // name. A null document or a negative node gives an empty Key/Value table.
    XmlTableView(const XmlDocument* document, int32_t sourceNode, std::u16string_view recordName);

    int32_t rowCount() const override;
    int32_t columnCount() const override;
    std::u16string cellText(int32_t row, int32_t column) const override;
    bool isCommentRow(int32_t) const override { return false; }
    bool isEditable(int32_t row, int32_t column) const override;

    // The cell, or an empty cell for row 0 and out-of-range arguments.
    XmlCell cellAt(ModelRow row, ModelColumn column) const;
    // The record element (or the Key/Value row's node), -1 for row 0 and out of range.
    NodeIndex rowNode(ModelRow row) const;

    NodeIndex sourceNode() const { return sourceNode_; }
    bool keyValue() const { return keyValue_; }
    const std::vector<std::u16string>& columns() const { return columns_; }

private:
    // XmlCell without its own string. Only cells that show something are stored, so a table of
    // many records with many distinct names stays linear in the records' attributes and
    // children.
    struct StoredCell {
        int32_t column = 0;
        XmlEditTarget target; // what an edit of the cell changes; kind None when it is read-only
        int32_t element = -1;
        int32_t literal = -1; // index into literals_
    };

    struct RecordChoice;
    struct ColumnIndex;
    // The steps of construction: choose the records, find their columns, fill the rows; or
    // the Key/Value table when no records can be told.
    bool chooseRecordName(RecordChoice& choice) const;
    void discoverColumns(const RecordChoice& choice, ColumnIndex& index);
    void fillRows(ColumnIndex& index);
    void buildKeyValue();
    const StoredCell* storedCell(int32_t row, int32_t column) const;
    int32_t literalIndex(std::u16string_view text);

    const XmlDocument* document_ = nullptr;
    int32_t sourceNode_ = -1;
    bool keyValue_ = false;
    std::vector<std::u16string> columns_;
    std::vector<int32_t> rowNodes_;
    // Row r holds cells_[rowStarts_[r] .. rowStarts_[r + 1]), sorted by column.
    std::vector<StoredCell> cells_;
    std::vector<uint32_t> rowStarts_;
    std::vector<std::u16string> literals_;
};

} // namespace mv
