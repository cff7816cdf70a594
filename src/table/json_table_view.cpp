// JsonTableView: records of an array, members of an object, or a single value.
#include "table/json_table_view.h"

#include "json/json_document.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace mv {

// Columns are decoded keys compared exactly, in order of first appearance. Keys without an
// escape are looked up as views of the document text, so discovery allocates nothing per member;
// the hash map keeps it linear in the number of members.
struct JsonTableView::ColumnIndex {
    std::unordered_map<std::u16string_view, int32_t> columnOf;
    std::deque<std::u16string> decodedKeys; // stable storage for keys that had escapes
    std::u16string scratch;
    std::vector<int32_t> memberColumns; // the column of each member met during discovery

    // The member's key as a view of the text, or of `scratch` when it had escapes.
    std::u16string_view keyOf(const JsonDocument& document, int32_t member) {
        return jsonKeyView(document, member, scratch);
    }
};

JsonTableView::JsonTableView(const JsonDocument* document, int32_t sourceNode,
                             std::u16string_view missingText, bool firstRecordOnly)
    : document_(document), sourceNode_(sourceNode), missingText_(missingText) {
    if (document_ == nullptr || sourceNode_ < 0 ||
        static_cast<size_t>(sourceNode_) >= document_->nodes.size()) {
        // An empty table: no columns and only the empty header row.
        document_ = nullptr;
        return;
    }
    const JsonNode& source = document_->nodes[static_cast<size_t>(sourceNode_)];
    if (source.kind() == JsonKind::Object) {
        buildMembers();
    } else if (source.kind() != JsonKind::Array) {
        buildSingleValue();
    } else {
        buildRecords(source, firstRecordOnly);
    }
}

void JsonTableView::buildMembers() {
    mode_ = Members;
    columns_ = {u"Attribute", u"Value"};
    for (int32_t c = jsonFirstChild(*document_, sourceNode_); c >= 0;
         c = jsonNextSibling(*document_, c)) {
        rowNodes_.push_back(c);
        rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
        cells_.push_back({1, c});
    }
    rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
}

void JsonTableView::buildSingleValue() {
    mode_ = SingleValue;
    columns_ = {u"Value"};
    rowNodes_.push_back(sourceNode_);
    cells_.push_back({0, sourceNode_});
    rowStarts_ = {0, 1};
}

void JsonTableView::buildRecords(const JsonNode& source, bool firstRecordOnly) {
    mode_ = Records;
    rowNodes_.reserve(source.childCount());
    for (int32_t c = jsonFirstChild(*document_, sourceNode_); c >= 0;
         c = jsonNextSibling(*document_, c)) {
        rowNodes_.push_back(c);
    }
    ColumnIndex index;
    discoverColumns(index, firstRecordOnly);
    if (columns_.empty()) {
        buildElementColumn();
        return;
    }
    fillRecordCells(index);
}

void JsonTableView::discoverColumns(ColumnIndex& index, bool firstRecordOnly) {
    const auto& nodes = document_->nodes;
    for (const int32_t element : rowNodes_) {
        const JsonNode& record = nodes[static_cast<size_t>(element)];
        if (record.kind() != JsonKind::Object) {
            continue;
        }
        for (int32_t m = jsonFirstChild(*document_, element); m >= 0;
             m = jsonNextSibling(*document_, m)) {
            std::u16string_view key = index.keyOf(*document_, m);
            auto found = index.columnOf.find(key);
            if (found == index.columnOf.end()) {
                if (key.data() == index.scratch.data()) {
                    key = index.decodedKeys.emplace_back(index.scratch);
                }
                found = index.columnOf.emplace(key, static_cast<int32_t>(columns_.size())).first;
                columns_.emplace_back(key);
            }
            index.memberColumns.push_back(found->second);
        }
        if (firstRecordOnly) {
            break;
        }
    }
}

void JsonTableView::buildElementColumn() {
    // No record is an object with members: each element is a row of one column.
    columns_ = {u"Element"};
    for (const int32_t element : rowNodes_) {
        rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
        cells_.push_back({0, element});
    }
    rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
}

void JsonTableView::fillRecordCells(ColumnIndex& index) {
    const auto& nodes = document_->nodes;
    cells_.reserve(index.memberColumns.size());
    rowStarts_.reserve(rowNodes_.size() + 1);
    size_t met = 0;
    for (const int32_t element : rowNodes_) {
        const size_t rowStart = cells_.size();
        rowStarts_.push_back(static_cast<uint32_t>(rowStart));
        const JsonNode& record = nodes[static_cast<size_t>(element)];
        if (record.kind() != JsonKind::Object) {
            continue;
        }
        bool sorted = true;
        for (int32_t m = jsonFirstChild(*document_, element); m >= 0;
             m = jsonNextSibling(*document_, m)) {
            int32_t column = -1;
            if (met < index.memberColumns.size()) {
                column = index.memberColumns[met++];
            } else {
                // Only with firstRecordOnly: later records show just the known columns.
                const auto found = index.columnOf.find(index.keyOf(*document_, m));
                column = found != index.columnOf.end() ? found->second : -1;
            }
            if (column < 0) {
                continue;
            }
            sorted = sorted && (cells_.size() == rowStart || cells_.back().column < column);
            cells_.push_back({column, m});
        }
        if (!sorted) {
            // A stable sort keeps the first of a key met twice in one object in front.
            std::stable_sort(cells_.begin() + static_cast<std::ptrdiff_t>(rowStart), cells_.end(),
                             [](const Cell& a, const Cell& b) { return a.column < b.column; });
        }
    }
    rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
}

int32_t JsonTableView::rowCount() const {
    return static_cast<int32_t>(rowNodes_.size()) + 1;
}

int32_t JsonTableView::columnCount() const {
    return static_cast<int32_t>(columns_.size());
}

int32_t JsonTableView::cellNode(int32_t row, int32_t column) const {
    if (row < 1 || column < 0 || static_cast<size_t>(column) >= columns_.size() ||
        static_cast<size_t>(row - 1) >= rowNodes_.size()) {
        return -1;
    }
    const auto first = cells_.begin() + rowStarts_[static_cast<size_t>(row - 1)];
    const auto last = cells_.begin() + rowStarts_[static_cast<size_t>(row)];
    // With a key twice in one object, the first member wins: lower_bound finds it.
    const auto found = std::lower_bound(
        first, last, column, [](const Cell& cell, int32_t c) { return cell.column < c; });
    return found != last && found->column == column ? found->node : -1;
}

int32_t JsonTableView::rowNode(int32_t row) const {
    if (row < 1 || static_cast<size_t>(row - 1) >= rowNodes_.size()) {
        return -1;
    }
    return rowNodes_[static_cast<size_t>(row - 1)];
}

std::u16string JsonTableView::cellText(int32_t row, int32_t column) const {
    if (column < 0 || static_cast<size_t>(column) >= columns_.size()) {
        return std::u16string();
    }
    if (row == 0) {
        return columns_[static_cast<size_t>(column)];
    }
    if (row < 0 || static_cast<size_t>(row - 1) >= rowNodes_.size()) {
        return std::u16string();
    }
    if (mode_ == Members && column == 0) {
        return keyText(*document_, rowNodes_[static_cast<size_t>(row - 1)]);
    }
    const int32_t node = cellNode(row, column);
    return node >= 0 ? valueText(*document_, node) : missingText_;
}

bool JsonTableView::isEditable(int32_t row, int32_t column) const {
    const int32_t node = cellNode(row, column);
    if (node < 0) {
        return false;
    }
    const JsonKind kind = document_->nodes[static_cast<size_t>(node)].kind();
    return kind != JsonKind::Array && kind != JsonKind::Object;
}

} // namespace mv
