// JsonTableView: records of an array, members of an object, or a single value.
#include "table/json_table_view.h"

#include "json/json_document.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace mv {

JsonTableView::JsonTableView(const JsonDocument* document, int32_t sourceNode,
                             std::u16string_view missingText, bool firstRecordOnly)
    : document_(document), sourceNode_(sourceNode), missingText_(missingText) {
    if (document_ == nullptr || sourceNode_ < 0 ||
        static_cast<size_t>(sourceNode_) >= document_->nodes.size()) {
        // An empty table: no columns and only the empty header row.
        document_ = nullptr;
        return;
    }
    const auto& nodes = document_->nodes;
    const JsonNode& source = nodes[static_cast<size_t>(sourceNode_)];

    if (source.kind == JsonKind::Object) {
        mode_ = Members;
        columns_ = {u"Attribute", u"Value"};
        for (int32_t c = source.firstChild; c >= 0; c = nodes[static_cast<size_t>(c)].nextSibling) {
            rowNodes_.push_back(c);
            rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
            cells_.push_back({1, c});
        }
        rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
        return;
    }
    if (source.kind != JsonKind::Array) {
        mode_ = SingleValue;
        columns_ = {u"Value"};
        rowNodes_.push_back(sourceNode_);
        cells_.push_back({0, sourceNode_});
        rowStarts_ = {0, 1};
        return;
    }

    mode_ = Records;
    rowNodes_.reserve(source.childCount);
    for (int32_t c = source.firstChild; c >= 0; c = nodes[static_cast<size_t>(c)].nextSibling) {
        rowNodes_.push_back(c);
    }
    // Columns are decoded keys compared exactly, in order of first appearance. Keys without an
    // escape are looked up as views of the document text, so discovery allocates nothing per
    // member; the hash map keeps it linear in the number of members.
    std::unordered_map<std::u16string_view, int32_t> columnOf;
    std::deque<std::u16string> decodedKeys; // stable storage for keys that had escapes
    std::u16string scratch;
    const std::u16string_view text(document_->text);
    const auto keyOf = [&](int32_t member) -> std::u16string_view {
        const JsonNode& m = nodes[static_cast<size_t>(member)];
        if (!m.hasKey || m.keyLength < 2) {
            return std::u16string_view();
        }
        const std::u16string_view raw = text.substr(m.keyStart + 1, m.keyLength - 2);
        if (raw.find(u'\\') == std::u16string_view::npos) {
            return raw;
        }
        scratch = keyText(*document_, member);
        return scratch;
    };
    std::vector<int32_t> memberColumns; // the column of each member met during discovery
    for (const int32_t element : rowNodes_) {
        const JsonNode& record = nodes[static_cast<size_t>(element)];
        if (record.kind != JsonKind::Object) {
            continue;
        }
        for (int32_t m = record.firstChild; m >= 0; m = nodes[static_cast<size_t>(m)].nextSibling) {
            std::u16string_view key = keyOf(m);
            auto found = columnOf.find(key);
            if (found == columnOf.end()) {
                if (key.data() == scratch.data()) {
                    key = decodedKeys.emplace_back(scratch);
                }
                found = columnOf.emplace(key, static_cast<int32_t>(columns_.size())).first;
                columns_.emplace_back(key);
            }
            memberColumns.push_back(found->second);
        }
        if (firstRecordOnly) {
            break;
        }
    }
    if (columns_.empty()) {
        columns_ = {u"Element"};
        for (const int32_t element : rowNodes_) {
            rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
            cells_.push_back({0, element});
        }
        rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
        return;
    }
    cells_.reserve(memberColumns.size());
    rowStarts_.reserve(rowNodes_.size() + 1);
    size_t met = 0;
    for (const int32_t element : rowNodes_) {
        const size_t rowStart = cells_.size();
        rowStarts_.push_back(static_cast<uint32_t>(rowStart));
        const JsonNode& record = nodes[static_cast<size_t>(element)];
        if (record.kind != JsonKind::Object) {
            continue;
        }
        bool sorted = true;
        for (int32_t m = record.firstChild; m >= 0; m = nodes[static_cast<size_t>(m)].nextSibling) {
            int32_t column = -1;
            if (met < memberColumns.size()) {
                column = memberColumns[met++];
            } else {
                // Only with firstRecordOnly: later records show just the known columns.
                const auto found = columnOf.find(keyOf(m));
                column = found != columnOf.end() ? found->second : -1;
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
    const JsonKind kind = document_->nodes[static_cast<size_t>(node)].kind;
    return kind != JsonKind::Array && kind != JsonKind::Object;
}

} // namespace mv
