// JsonTableView: a JSON array of objects, an object or a value projected into a record table.
#pragma once

#include "text/table_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct JsonDocument;
struct JsonNode;

class JsonTableView : public ITableModel {
public:
    enum Mode : int32_t { Records = 0, Members = 1, SingleValue = 2 };

    // `missingText` is the setting `missing-attribute-value`; `firstRecordOnly` the setting
    // `skip-attributes-scan`. A null document or a negative node gives an empty table.
    JsonTableView(const JsonDocument* document, int32_t sourceNode, std::u16string_view missingText,
                  bool firstRecordOnly);

    int32_t rowCount() const override;
    int32_t columnCount() const override;
    std::u16string cellText(int32_t row, int32_t column) const override;
    bool isCommentRow(int32_t) const override { return false; }
    bool isEditable(int32_t row, int32_t column) const override;

    // The node behind a data cell, -1 for row 0, a missing member and out-of-range arguments.
    NodeIndex cellNode(ModelRow row, ModelColumn column) const;
    // The record behind a data row, -1 for row 0 and out of range.
    NodeIndex rowNode(ModelRow row) const;

    NodeIndex sourceNode() const { return sourceNode_; }
    Mode mode() const { return mode_; }
    const std::vector<std::u16string>& columns() const { return columns_; }

private:
    struct ColumnIndex;
    // The steps of construction, one per mode of the table.
    void buildMembers();
    void buildSingleValue();
    void buildRecords(const JsonNode& source, bool firstRecordOnly);
    void discoverColumns(ColumnIndex& index, bool firstRecordOnly);
    void buildElementColumn();
    void fillRecordCells(ColumnIndex& index);

    const JsonDocument* document_ = nullptr;
    int32_t sourceNode_ = -1;
    std::u16string missingText_;
    Mode mode_ = SingleValue;
    std::vector<std::u16string> columns_;
    std::vector<int32_t> rowNodes_;
    // The cells that have a node, row after row, each row's cells sorted by column: tables of
    // many records with many distinct keys stay linear in the number of members. Row r holds
    // cells_[rowStarts_[r] .. rowStarts_[r + 1]).
    struct Cell {
        int32_t column;
        int32_t node;
    };
    std::vector<Cell> cells_;
    std::vector<uint32_t> rowStarts_;
};

} // namespace mv
