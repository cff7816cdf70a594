// XmlTableView: record discovery, column discovery and the Key/Value fallback.
#include "table/xml_table_view.h"

#include <algorithm>
#include <unordered_map>

namespace mv {

namespace {

// Builds a sparse grid over the children of one XML node in the constructor and answers lookups
// from it afterwards. For records, chooseRecordName settles which children count, discoverColumns
// gathers them with their columns, and fillRows, which needs both, stores the cells; otherwise
// buildKeyValue makes a two-column list. Cells hold indexes and edit targets, and only fixed texts
// are copied, so cellText reads the document on each call and the document must outlive the table.
// Row 0 is the header, and row r belongs to entry r - 1 of rowNodes_.
constexpr char16_t Ellipsis[] = u"\u2026";

// Returns a view into the document's text, so names can serve as map keys without a copy while the
// table is built. The node must be a valid index.
std::u16string_view nameView(const XmlDocument& document, int32_t node) {
    const XmlNode& n = document.nodes[static_cast<size_t>(node)];
    return std::u16string_view(document.text).substr(n.nameStart, n.nameLength);
}

// The name as it stands in the text; the "@" is added only where a title or key is made.
std::u16string_view attributeNameView(const XmlDocument& document, int32_t attribute) {
    const XmlAttribute& a = document.attributes[static_cast<size_t>(attribute)];
    return std::u16string_view(document.text).substr(a.nameStart, a.nameLength);
}

bool isElement(const XmlDocument& document, int32_t node) {
    return document.nodes[static_cast<size_t>(node)].kind == XmlKind::Element;
}

// Looks at direct children only and stops at the first element. It separates cells that can show
// their text from those that show the ellipsis.
bool hasElementChild(const XmlDocument& document, int32_t node) {
    for (int32_t c = document.nodes[static_cast<size_t>(node)].firstChild; c >= 0;
         c = document.nodes[static_cast<size_t>(c)].nextSibling) {
        if (isElement(document, c)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Which children of the source are records: elements of one name, or every element.
struct XmlTableView::RecordChoice {
    // Not compared when anyElement is set.
    std::u16string_view name;
    bool anyElement = false; // with an empty name: every element child is a record
};

// The columns of the records in order of first appearance: a record's attributes, then its
// child elements.
struct XmlTableView::ColumnIndex {
    // Attributes and elements have a map each but share one numbering, so a record with both an id
    // attribute and an id child gets two columns, "@id" and "id".
    std::unordered_map<std::u16string_view, int32_t> attributeColumns;
    std::unordered_map<std::u16string_view, int32_t> elementColumns;
    std::vector<int32_t> records;
};

XmlTableView::XmlTableView(const XmlDocument* document, int32_t sourceNode,
                           std::u16string_view recordName)
    : document_(document), sourceNode_(sourceNode) {
    // No rows are stored here, and rowStarts_ stays empty. That holds because storedCell turns
    // every row away before it reads rowStarts_.
    if (document_ == nullptr || sourceNode_ < 0 ||
        static_cast<size_t>(sourceNode_) >= document_->nodes.size()) {
        keyValue_ = true;
        columns_ = {u"Key", u"Value"};
        return;
    }
    RecordChoice choice{recordName, false};
    // A name passed by the caller skips the choice, even if just one child bears it.
    if (choice.name.empty() && !chooseRecordName(choice)) {
        buildKeyValue();
        return;
    }
    ColumnIndex index;
    discoverColumns(choice, index);
    // Either no child matched, or the matching ones have neither attributes nor child elements, as
    // with three items of plain text. The Key/Value list can still show those.
    if (columns_.empty()) {
        buildKeyValue();
        return;
    }
    fillRows(index);
}

bool XmlTableView::chooseRecordName(RecordChoice& choice) const {
    const XmlDocument& doc = *document_;
    const auto& nodes = doc.nodes;
    std::unordered_map<std::u16string_view, int32_t> counts;
    // The map has no dependable order, so the names are also kept by first appearance to make the
    // choice below repeatable.
    std::vector<std::u16string_view> order;
    int32_t elementChildren = 0;
    for (int32_t c = nodes[static_cast<size_t>(sourceNode_)].firstChild; c >= 0;
         c = nodes[static_cast<size_t>(c)].nextSibling) {
        if (!isElement(doc, c)) {
            continue;
        }
        ++elementChildren;
        const std::u16string_view name = nameView(doc, c);
        const auto [it, inserted] = counts.emplace(name, 0);
        if (inserted) {
            order.push_back(name);
        }
        ++it->second;
    }
    int32_t best = 0;
    for (const std::u16string_view name : order) {
        const int32_t count = counts[name];
        // Strictly greater, so a tie goes to the name seen first: children a, b, b, a count two
        // each, and a is chosen.
        if (count > best) {
            best = count;
            choice.name = name;
        }
    }
    if (best >= 2) {
        return true;
    }
    // No name repeats: several different children read best as keys and values, a single
    // one as a record of its own.
    if (elementChildren > 1) {
        return false;
    }
    // The loop above may have set the single child's name, which is dropped here. This is also
    // reached without any element child; then no columns are found and the constructor falls back
    // to Key/Value.
    choice.name = std::u16string_view();
    choice.anyElement = true;
    return true;
}

void XmlTableView::discoverColumns(const RecordChoice& choice, ColumnIndex& index) {
    const XmlDocument& doc = *document_;
    const auto& nodes = doc.nodes;
    for (int32_t c = nodes[static_cast<size_t>(sourceNode_)].firstChild; c >= 0;
         c = nodes[static_cast<size_t>(c)].nextSibling) {
        if (!isElement(doc, c) || !(choice.anyElement || nameView(doc, c) == choice.name)) {
            continue;
        }
        index.records.push_back(c);
        const XmlNode& record = nodes[static_cast<size_t>(c)];
        for (uint32_t i = 0; i < record.attributeCount; ++i) {
            const int32_t a = record.firstAttribute + static_cast<int32_t>(i);
            const std::u16string_view name = attributeNameView(doc, a);
            // The current size is the number the new column will have, so this must run before the
            // push_back. A known name keeps its number and adds no column.
            if (index.attributeColumns.emplace(name, static_cast<int32_t>(columns_.size()))
                    .second) {
                columns_.push_back(u"@" + std::u16string(name));
            }
        }
        for (int32_t g = record.firstChild; g >= 0; g = nodes[static_cast<size_t>(g)].nextSibling) {
            if (!isElement(doc, g)) {
                continue;
            }
            const std::u16string_view name = nameView(doc, g);
            // New columns go at the end whatever their kind: a first record with attribute id and
            // child name, then one with attribute lang, give "@id", "name", "@lang".
            if (index.elementColumns.emplace(name, static_cast<int32_t>(columns_.size())).second) {
                columns_.emplace_back(name);
            }
        }
    }
}

// Expects the index that discoverColumns filled from these same records. Every name is therefore
// present when looked up with operator[], which would otherwise add it with column 0.
void XmlTableView::fillRows(ColumnIndex& index) {
    // One pass over each record's attributes and children; the first match fills a cell.
    const XmlDocument& doc = *document_;
    const auto& nodes = doc.nodes;
    rowNodes_ = index.records;
    // One more than the rows, for the closing entry that ends the last row.
    rowStarts_.reserve(rowNodes_.size() + 1);
    std::vector<size_t> filledBy(columns_.size(), 0); // 1 + the row that filled the column last
    // The ellipsis text is stored at first need, and its index is then shared by all cells that
    // show it.
    int32_t ellipsis = -1;
    for (size_t r = 0; r < rowNodes_.size(); ++r) {
        const int32_t recordIndex = rowNodes_[r];
        const XmlNode& record = nodes[static_cast<size_t>(recordIndex)];
        const size_t rowStart = cells_.size();
        rowStarts_.push_back(static_cast<uint32_t>(rowStart));
        // Tells whether this row meets the column for the first time, so of two children with one
        // name only the first is stored. Marking with the row's number saves clearing between
        // rows: the mark 1 left by r = 0 does not equal the 2 that r = 1 looks for.
        const auto claim = [&](int32_t column) {
            if (filledBy[static_cast<size_t>(column)] == r + 1) {
                return false;
            }
            filledBy[static_cast<size_t>(column)] = r + 1;
            return true;
        };
        for (uint32_t i = 0; i < record.attributeCount; ++i) {
            const int32_t a = record.firstAttribute + static_cast<int32_t>(i);
            const int32_t column = index.attributeColumns[attributeNameView(doc, a)];
            if (!claim(column)) {
                continue;
            }
            StoredCell cell;
            cell.column = column;
            cell.target = editTargetForAttribute(doc, recordIndex, a);
            cells_.push_back(cell);
        }
        for (int32_t g = record.firstChild; g >= 0; g = nodes[static_cast<size_t>(g)].nextSibling) {
            if (!isElement(doc, g)) {
                continue;
            }
            const int32_t column = index.elementColumns[nameView(doc, g)];
            if (!claim(column)) {
                continue;
            }
            StoredCell cell;
            cell.column = column;
            // A child with elements of its own has no single text to show or edit, so it gets the
            // ellipsis and keeps the default target, which makes it read-only.
            if (hasElementChild(doc, g)) {
                if (ellipsis < 0) {
                    ellipsis = literalIndex(Ellipsis);
                }
                cell.literal = ellipsis;
            } else {
                // The element is kept beside the target so that cellText can show its text even
                // when the target's kind is None.
                cell.element = g;
                cell.target = editTargetForNode(doc, g);
            }
            cells_.push_back(cell);
        }
        // Cells were added in document order, but storedCell searches by column. Only this row's
        // cells are sorted, and claim has left no two of them with the same column.
        std::sort(cells_.begin() + static_cast<std::ptrdiff_t>(rowStart), cells_.end(),
                  [](const StoredCell& a, const StoredCell& b) { return a.column < b.column; });
    }
    // Rows of 2, 0 and 3 cells give the starts 0, 2, 2 and, with this entry, 5.
    rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
}

// Lists the source's attributes first and then its children of every kind, text and CDATA
// included, one row each. A row has a literal key in column 0 and a value in column 1, pushed in
// that order, so it needs no sorting.
void XmlTableView::buildKeyValue() {
    const XmlDocument& doc = *document_;
    const auto& nodes = doc.nodes;
    keyValue_ = true;
    columns_ = {u"Key", u"Value"};
    rowNodes_.clear();
    cells_.clear();
    rowStarts_.clear();
    const XmlNode& source = nodes[static_cast<size_t>(sourceNode_)];
    for (uint32_t i = 0; i < source.attributeCount; ++i) {
        const int32_t a = source.firstAttribute + static_cast<int32_t>(i);
        // An attribute is not a node, so its row refers to the source that carries it.
        rowNodes_.push_back(sourceNode_);
        rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
        StoredCell key;
        key.literal = literalIndex(u"@" + attributeName(doc, a));
        StoredCell value;
        value.column = 1;
        value.target = editTargetForAttribute(doc, sourceNode_, a);
        cells_.push_back(key);
        cells_.push_back(value);
    }
    // Text directly inside a named element is listed under that element's name: an element price
    // holding 5 gives the key "price".
    const bool namedParent = source.kind == XmlKind::Element && source.nameLength > 0;
    int32_t ellipsis = -1;
    for (int32_t c = source.firstChild; c >= 0; c = nodes[static_cast<size_t>(c)].nextSibling) {
        const XmlKind kind = nodes[static_cast<size_t>(c)].kind;
        rowNodes_.push_back(c);
        rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
        StoredCell key;
        if (namedParent && (kind == XmlKind::Text || kind == XmlKind::Cdata)) {
            key.literal = literalIndex(rawName(doc, sourceNode_));
        } else {
            key.literal = literalIndex(nodeName(doc, c));
        }
        StoredCell value;
        value.column = 1;
        if (kind == XmlKind::Element && hasElementChild(doc, c)) {
            if (ellipsis < 0) {
                ellipsis = literalIndex(Ellipsis);
            }
            value.literal = ellipsis;
        } else {
            value.target = editTargetForNode(doc, c);
            // An element without an edit target keeps its index instead, so its text still shows,
            // read-only.
            if (value.target.kind == XmlEditKind::None && kind == XmlKind::Element) {
                value.element = c;
            }
        }
        cells_.push_back(key);
        cells_.push_back(value);
    }
    rowStarts_.push_back(static_cast<uint32_t>(cells_.size()));
}

// Adds the text without looking for an equal one; a caller that wants to share a literal keeps the
// index. An index stays good when the vector grows, where a pointer might not.
int32_t XmlTableView::literalIndex(std::u16string_view text) {
    literals_.emplace_back(text);
    return static_cast<int32_t>(literals_.size() - 1);
}

// Counts the header row, so even an empty table reports 1.
int32_t XmlTableView::rowCount() const {
    return static_cast<int32_t>(rowNodes_.size()) + 1;
}

int32_t XmlTableView::columnCount() const {
    return static_cast<int32_t>(columns_.size());
}

// Gives null alike for the header, for arguments out of range and for a column the row has no cell
// in.
const XmlTableView::StoredCell* XmlTableView::storedCell(int32_t row, int32_t column) const {
    if (row < 1 || column < 0 || static_cast<size_t>(column) >= columns_.size() ||
        static_cast<size_t>(row - 1) >= rowNodes_.size()) {
        return nullptr;
    }
    const auto first = cells_.begin() + rowStarts_[static_cast<size_t>(row - 1)];
    const auto last = cells_.begin() + rowStarts_[static_cast<size_t>(row)];
    const auto found = std::lower_bound(
        first, last, column, [](const StoredCell& cell, int32_t c) { return cell.column < c; });
    // The search stops at the first column not below the wanted one, so equality must be checked:
    // with columns 0 and 3 stored, asking for 2 lands on 3 and gives null.
    return found != last && found->column == column ? &*found : nullptr;
}

std::u16string XmlTableView::cellText(int32_t row, int32_t column) const {
    if (column < 0 || static_cast<size_t>(column) >= columns_.size()) {
        return std::u16string();
    }
    // Must come before storedCell, which has no cells for the header.
    if (row == 0) {
        return columns_[static_cast<size_t>(column)];
    }
    const StoredCell* cell = storedCell(row, column);
    if (cell == nullptr) {
        return std::u16string();
    }
    if (cell->literal >= 0) {
        return literals_[static_cast<size_t>(cell->literal)];
    }
    if (cell->target.kind == XmlEditKind::Attribute) {
        return attributeValue(*document_, cell->target.attribute);
    }
    // Comes before the general target case because a leaf element's cell can have both set, and
    // its text is then read from the element.
    if (cell->element >= 0) {
        return elementText(*document_, cell->element);
    }
    if (cell->target.kind != XmlEditKind::None) {
        return targetValue(*document_, cell->target);
    }
    return std::u16string();
}

bool XmlTableView::isEditable(int32_t row, int32_t column) const {
    const StoredCell* cell = storedCell(row, column);
    return cell != nullptr && cell->target.kind != XmlEditKind::None;
}

// Fills in text for literals only. For other cells the caller gets the target and element, and has
// to read the value from the document or through cellText.
XmlCell XmlTableView::cellAt(int32_t row, int32_t column) const {
    XmlCell result;
    const StoredCell* cell = storedCell(row, column);
    if (cell == nullptr) {
        return result;
    }
    result.target = cell->target;
    result.element = cell->element;
    if (cell->literal >= 0) {
        result.text = literals_[static_cast<size_t>(cell->literal)];
        result.isLiteral = true;
    }
    return result;
}

// In a Key/Value table several rows can give the same node, since every attribute row returns the
// source.
int32_t XmlTableView::rowNode(int32_t row) const {
    if (row < 1 || static_cast<size_t>(row - 1) >= rowNodes_.size()) {
        return -1;
    }
    return rowNodes_[static_cast<size_t>(row - 1)];
}

} // namespace mv
