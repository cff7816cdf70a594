// TreeTableView: flattening the expanded tree, expansion state, filters and search.
#include "table/tree_table_view.h"

#include "platform/platform.h"
#include "table/row_view.h"
#include "text/sentences.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "json/json_document.h"
#include "json/json_writer.h"

#include <algorithm>
#include <unordered_map>

namespace mv {

namespace {

// Bits of keptNodes_: kept by the filter, and whether the node itself was tested.
constexpr uint8_t Kept = 1;
// The bits combine: a node that passes by itself holds Kept and SelfMatches (3), one that fails
// holds SelfFails (4), and that becomes 5 when an attribute or a descendant keeps it shown.
constexpr uint8_t SelfMatches = 2;
constexpr uint8_t SelfFails = 4;

bool isContainer(JsonKind kind) {
    return kind == JsonKind::Array || kind == JsonKind::Object;
}

// Clamps instead of wrapping: a plain cast would turn depth 65536 into 0 and draw a very deep row
// at the left edge.
uint16_t depthField(uint32_t depth) {
    return static_cast<uint16_t>(std::min<uint32_t>(depth, 0xFFFF));
}

std::u16string lowered(std::u16string text) {
    for (char16_t& c : text) {
        c = platform::lowerChar(c);
    }
    return text;
}

// Only `text` is lower-cased, so `lowerWord` must already be in lower case: "ID" equals "id", but
// nothing equals a word passed as "ID".
bool equalsNoCase(std::u16string_view text, std::u16string_view lowerWord) {
    if (text.size() != lowerWord.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (platform::lowerChar(text[i]) != lowerWord[i]) {
            return false;
        }
    }
    return true;
}

std::u16string positionLabel(int32_t position) {
    std::u16string label = u"[";
    for (const char c : std::to_string(position)) {
        label += static_cast<char16_t>(c);
    }
    label += u']';
    return label;
}

} // namespace

// Each run of tabs and line breaks becomes one space, a leading run is dropped, and trailing
// blanks are cut. Ordinary spaces elsewhere are kept, so "\na\r\n\tb " gives "a b", while two
// spaces between words stay two.
std::u16string collapseBreaks(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    bool inBreak = false;
    for (const char16_t c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r') {
            inBreak = true;
            continue;
        }
        if (inBreak && !out.empty()) {
            out += u' ';
        }
        inBreak = false;
        out += c;
    }
    if (inBreak && !out.empty()) {
        out += u' ';
    }
    // Also removes ordinary trailing spaces, so a text made of blanks alone ends up empty.
    while (!out.empty() && out.back() == u' ') {
        out.pop_back();
    }
    return out;
}

// The view keeps the pointer, not a copy, so the document has to outlive it. Methods choose their
// JSON or XML branch by whether json_ is null, and shape_ must be set before initialise(), which
// reads the node count and the root through it.
TreeTableView::TreeTableView(JsonDocument* document, int32_t expandLimit)
    : json_(document), shape_(document) {
    initialise(expandLimit);
}

TreeTableView::TreeTableView(XmlDocument* document, int32_t expandLimit)
    : xml_(document), shape_(document) {
    initialise(expandLimit);
}

// Sets one flag per node, opens the first two levels, and flattens once before autoExpand(), which
// works from the rows already listed.
void TreeTableView::initialise(int32_t expandLimit) {
    expandedNodes_.assign(static_cast<size_t>(nodeCount()), false);
    const int32_t root = rootNode();
    if (root >= 0) {
        setOpen(root, true);
        // The root's children (for XML its elements) start open. Huge documents have millions
        // of them, so they are open by rule rather than by a flag set on each one.
        rootChildrenOpen_ = true;
    }
    rebuildRows();
    // A limit of 0 opens every node, and a negative one is treated as 0.
    autoExpand(expandLimit < 0 ? 0 : expandLimit);
}

bool TreeTableView::openByRule(int32_t node) const {
    return rootChildrenOpen_ && shape_.isRootChild(node);
}

// The flag holds the difference from the rule, not the state itself. For a root child under the
// rule, a clear flag means open and a set flag means closed; for other nodes a set flag means
// open. Read and write it only through isOpen() and setOpen().
bool TreeTableView::isOpen(int32_t node) const {
    return expandedNodes_.test(static_cast<size_t>(node)) != openByRule(node);
}

// Translates the wanted state into the flag: closing a root child under the rule stores true
// (false != true). Callers take the result as whether anything changed and skip the rebuild when
// it did not.
bool TreeTableView::setOpen(int32_t node, bool open) {
    return expandedNodes_.set(static_cast<size_t>(node), open != openByRule(node));
}

// The rule has to go along with the fill: were it still on, filling the flags with true would read
// as closed for the root's children.
void TreeTableView::setAllOpen(bool open) {
    rootChildrenOpen_ = false;
    expandedNodes_.fill(open);
}

int32_t TreeTableView::nodeCount() const {
    return shape_.nodeCount();
}

int32_t TreeTableView::rootNode() const {
    return shape_.root();
}

int32_t TreeTableView::parentOf(int32_t node) const {
    return shape_.parent(node);
}

bool TreeTableView::nodeHasChildren(int32_t node) const {
    return shape_.hasRowsBelow(node);
}

// Checks the range itself, unlike isOpen(), which expects a valid node.
bool TreeTableView::isNodeExpanded(NodeIndex node) const {
    return node >= 0 && static_cast<size_t>(node) < expandedNodes_.size() && isOpen(node);
}

// ---- ITableModel --------------------------------------------------------------------------------

int32_t TreeTableView::rowCount() const {
    return static_cast<int32_t>(rows_.size());
}

bool TreeTableView::isValidRow(int32_t row) const {
    return row >= 0 && static_cast<size_t>(row) < rows_.size();
}

// Out of range gives a default-constructed row, so the caller need not check first.
OutlineRow TreeTableView::rowAt(int32_t row) const {
    return isValidRow(row) ? rows_[static_cast<size_t>(row)] : OutlineRow();
}

// Rows store only the node and sub-index; label and value are made from the document at each call,
// so a changed value needs no rebuild of the rows.
std::u16string TreeTableView::cellText(int32_t row, int32_t column) const {
    if (!isValidRow(row)) {
        return std::u16string();
    }
    const OutlineRow& r = rows_[static_cast<size_t>(row)];
    if (column == 0) {
        return rowLabel(r.node, r.subIndex);
    }
    if (column == 1) {
        return rowValue(r.node, r.subIndex);
    }
    return std::u16string();
}

bool TreeTableView::isCommentRow(int32_t row) const {
    return isValidRow(row) && rows_[static_cast<size_t>(row)].kind == OutlineKind::Comment;
}

// Only the value column can be edited. JSON arrays and objects have no single value to replace; an
// XML attribute can always be edited, while other XML rows depend on whether editTargetForNode()
// finds a target.
bool TreeTableView::isEditable(int32_t row, int32_t column) const {
    if (column != 1 || !isValidRow(row)) {
        return false;
    }
    const OutlineRow& r = rows_[static_cast<size_t>(row)];
    if (json_ != nullptr) {
        return !isContainer(json_->nodes[static_cast<size_t>(r.node)].kind());
    }
    if (r.kind == OutlineKind::Attribute) {
        return true;
    }
    return editTargetForNode(*xml_, r.node).kind != XmlEditKind::None;
}

// ---- Texts --------------------------------------------------------------------------------------

std::u16string TreeTableView::rowLabel(NodeIndex node, int32_t subIndex) const {
    if (node < 0 || node >= nodeCount()) {
        return std::u16string();
    }
    if (json_ != nullptr) {
        // A key takes precedence over the position. For JSON the sub-index is the element's place
        // in its array, so 2 reads "[2]"; a node with neither is labelled as the root.
        if (json_->nodes[static_cast<size_t>(node)].hasKey()) {
            return keyText(*json_, node);
        }
        if (subIndex >= 0) {
            return positionLabel(subIndex);
        }
        return json_->malformed ? u"<<malformed>>" : u"<<root>>";
    }
    // For XML the sub-index is an index into the document's whole attribute table, not a place
    // within the element.
    if (subIndex >= 0) {
        return attributeName(*xml_, subIndex);
    }
    if (node == xml_->root) {
        return xml_->malformed ? u"<<malformed>>" : u"#document";
    }
    return nodeName(*xml_, node);
}

// The displayed value on one line, empty for arrays, objects and the XML document node, whose
// content appears as rows below them.
std::u16string TreeTableView::rowValue(NodeIndex node, int32_t subIndex) const {
    if (node < 0 || node >= nodeCount()) {
        return std::u16string();
    }
    if (json_ != nullptr) {
        if (isContainer(json_->nodes[static_cast<size_t>(node)].kind())) {
            return std::u16string();
        }
        return collapseBreaks(valueText(*json_, node));
    }
    if (subIndex >= 0) {
        return collapseBreaks(attributeValue(*xml_, subIndex));
    }
    switch (xml_->nodes[static_cast<size_t>(node)].kind) {
    case XmlKind::Document:
        return std::u16string();
    case XmlKind::Element:
        // An element holding only text shows that text in its own row: <a>x</a> gives "x". With
        // <a>x<b/></a> the value stays empty.
        return hasNonTextChild(*xml_, node) ? std::u16string()
                                            : collapseBreaks(elementText(*xml_, node));
    default:
        return collapseBreaks(nodeValue(*xml_, node));
    }
}

// A short hint for a row: the child count of a JSON container, or an identifying attribute of an
// XML element. Other rows get an empty string.
std::u16string TreeTableView::rowSummary(int32_t row) const {
    if (!isValidRow(row)) {
        return std::u16string();
    }
    const OutlineRow& r = rows_[static_cast<size_t>(row)];
    if (json_ != nullptr) {
        const JsonNode& n = json_->nodes[static_cast<size_t>(r.node)];
        if (!isContainer(n.kind())) {
            return std::u16string();
        }
        // An empty container shows its brackets rather than "0 items".
        if (n.childCount() == 0) {
            return n.kind() == JsonKind::Array ? u"[ ]" : u"{ }";
        }
        std::u16string summary;
        for (const char c : std::to_string(n.childCount())) {
            summary += static_cast<char16_t>(c);
        }
        summary += n.childCount() == 1 ? u" item" : u" items";
        return summary;
    }
    if (r.kind != OutlineKind::Element || r.subIndex >= 0 ||
        xml_->nodes[static_cast<size_t>(r.node)].kind != XmlKind::Element) {
        return std::u16string();
    }
    const XmlNode& n = xml_->nodes[static_cast<size_t>(r.node)];
    const std::u16string_view text(xml_->text);
    // The words form the outer loop, so their order decides and not the order of the attributes:
    // with id="7" name="x" the summary is "x". The first attribute found wins even if its value is
    // empty.
    for (const std::u16string_view word : {u"name", u"id", u"key"}) {
        for (uint32_t i = 0; i < n.attributeCount; ++i) {
            const int32_t a = n.firstAttribute + static_cast<int32_t>(i);
            const XmlAttribute& attribute = xml_->attributes[static_cast<size_t>(a)];
            if (equalsNoCase(text.substr(attribute.nameStart, attribute.nameLength), word)) {
                return collapseBreaks(attributeValue(*xml_, a));
            }
        }
    }
    return std::u16string();
}

// ---- Flattening ---------------------------------------------------------------------------------

// The children of one open row still to be shown, with the next one already found so that the
// last child can be told apart when it is emitted.
struct TreeTableView::RowFrame {
    // For attribute entries this is also the node that the row refers to, since an attribute row
    // carries its element's node index.
    int32_t parent = -1;
    uint32_t depth = 0; // of the children
    bool parentIsArray = false;
    bool parentMatches = false; // XML filter: the element itself passes, so all attributes show
    int32_t nextAttribute = 0;  // XML: absolute index of the next attribute to try
    int32_t attributeEnd = 0;
    int32_t nextChild = -1;
    int32_t position = 0; // of nextChild among all children
    // The entry found ahead but not yet emitted; -1 means that the frame has nothing left to show.
    int32_t pendingNode = -1;
    // An attribute's absolute index, an array element's position, or -1 for any other child.
    int32_t pendingSubIndex = -1;
};

// keptNodes_ is filled only while a filter is active and there is no range check here, so callers
// must test isFiltering() first.
bool TreeTableView::keptByFilter(int32_t node) const {
    return (keptNodes_[static_cast<size_t>(node)] & Kept) != 0;
}

void TreeTableView::reserveRows() {
    // The visible rows never outnumber the nodes and attributes (nor the cap): reserving that
    // much once spares the copies of a growing array on large documents.
    if (rows_.capacity() == 0) {
        // Clearing rows_ keeps its capacity, so later rebuilds skip this step.
        const size_t bound =
            static_cast<size_t>(nodeCount()) + (xml_ != nullptr ? xml_->attributes.size() : 0);
        rows_.reserve(std::min(bound, static_cast<size_t>(MaxOutlineRows)));
    }
}

// Finds the next entry to show and leaves it in the pending fields, attributes first and then
// children. Each call resumes after the entry found before; when nothing is left, pendingNode
// stays -1.
inline void TreeTableView::advanceFrame(const OutlineTree& shape, bool filtering,
                                        RowFrame& f) const {
    f.pendingNode = -1;
    while (f.nextAttribute < f.attributeEnd) {
        const int32_t a = f.nextAttribute++;
        if (!filtering || f.parentMatches || nodeMatchesFilter(f.parent, a)) {
            f.pendingNode = f.parent;
            f.pendingSubIndex = a;
            return;
        }
    }
    while (f.nextChild >= 0) {
        const int32_t c = f.nextChild;
        // Counted for hidden children too, so an array element keeps its place in the document: if
        // the filter hides element 0, the next one still shows as "[1]".
        const int32_t position = f.position++;
        f.nextChild = shape.nextSibling(c);
        if (!filtering || keptByFilter(c)) {
            f.pendingNode = c;
            f.pendingSubIndex = f.parentIsArray ? position : -1;
            return;
        }
    }
}

// Answers from the bits stored for the node and tests it only when neither bit is set. Having a
// bit for each outcome tells a failed test from one not yet made.
bool TreeTableView::parentPassesFilter(int32_t node) {
    uint8_t& flags = keptNodes_[static_cast<size_t>(node)];
    if ((flags & (SelfMatches | SelfFails)) == 0) {
        flags |= nodeMatchesFilter(node, -1) ? SelfMatches : SelfFails;
    }
    return (flags & SelfMatches) != 0;
}

// Fills the row and, in the same step, prepares in `children` the frame for the entries below it.
// The caller uses that frame only if the row is expanded; for an attribute row it stays without
// entries.
inline OutlineRow TreeTableView::makeRow(const OutlineTree& shape, bool filtering, int32_t node,
                                         int32_t subIndex, uint32_t depth, bool isLast,
                                         RowFrame& children) {
    OutlineRow row;
    row.node = node;
    row.subIndex = subIndex;
    row.depth = depthField(depth);
    row.isLast = isLast ? 1 : 0;
    children.parent = node;
    children.depth = depth + 1;
    // A JSON array element's sub-index is its position; only XML has attribute rows.
    if (shape.isXml() && subIndex >= 0) {
        row.kind = OutlineKind::Attribute;
        return row;
    }
    const OutlineEntry entry = shape.entry(node);
    row.kind = entry.kind;
    row.hasChildren = entry.hasRowsBelow ? 1 : 0;
    children.parentIsArray = entry.isArray;
    children.nextChild = entry.firstChild;
    children.nextAttribute = entry.firstAttribute;
    children.attributeEnd = entry.attributeEnd;
    // When the element itself passes, all its attributes show; otherwise advanceFrame() tests each
    // one. The answer matters only where there are attributes, so other nodes skip the lookup.
    if (filtering && row.hasChildren && children.nextAttribute < children.attributeEnd) {
        children.parentMatches = parentPassesFilter(node);
    }
    // While filtering, every branch shows open so that matches deep below are visible. The stored
    // flags are not touched here, so the earlier expansion is back once the filter is cleared.
    row.expanded = row.hasChildren && (filtering || isOpen(node)) ? 1 : 0;
    return row;
}

// Walks the open tree in document order with a stack of frames instead of recursion, so nesting
// depth does not use up the call stack. For a root with children A (open, holding B) and C, the
// rows come out as root, A, B, C.
void TreeTableView::rebuildRows() {
    rows_.clear();
    capped_ = false;
    const int32_t root = rootNode();
    // No root, or a filter that nothing passes, leaves the list empty; the root is kept whenever
    // any node below it is.
    if (root < 0 || (isFiltering() && !keptByFilter(root))) {
        return;
    }
    reserveRows();
    const OutlineTree& shape = shape_;
    const bool filtering = isFiltering();
    std::vector<RowFrame> stack;
    // Appends the row; when it is open and has entries to show, pushes their frame.
    const auto emit = [&](int32_t node, int32_t subIndex, uint32_t depth, bool isLast) {
        RowFrame children;
        OutlineRow row = makeRow(shape, filtering, node, subIndex, depth, isLast, children);
        if (row.expanded) {
            advanceFrame(shape, filtering, children);
            if (children.pendingNode >= 0) {
                stack.push_back(children);
            } else {
                // Nothing below survived the filter, so the row is shown as a leaf rather than as
                // an open branch with no rows under it.
                row.hasChildren = 0;
                row.expanded = 0;
            }
        }
        rows_.push_back(row);
    };
    emit(root, -1, 0, true);
    while (!stack.empty()) {
        RowFrame& top = stack.back();
        // The pending entry is copied out first because advanceFrame() overwrites it, and because
        // emit() may grow the stack and leave `top` dangling.
        const int32_t node = top.pendingNode;
        const int32_t subIndex = top.pendingSubIndex;
        const uint32_t depth = top.depth;
        // Looking one entry ahead is what tells whether the current one is the last of its
        // siblings.
        advanceFrame(shape, filtering, top);
        const bool isLast = top.pendingNode < 0;
        if (isLast) {
            // Popped before emit(), which may push the entry's own frame; popping afterwards would
            // remove that one instead.
            stack.pop_back();
        }
        // Tested only when another entry is waiting, so a tree with exactly MaxOutlineRows rows is
        // complete and not marked as capped.
        if (rows_.size() >= static_cast<size_t>(MaxOutlineRows)) {
            capped_ = true;
            break;
        }
        emit(node, subIndex, depth, isLast);
    }
}

// Opens the tree level by level, at most eight times, until the rows reach the limit. A level may
// overshoot up to four times: with a limit of 100 and 60 rows, growing to 350 is kept and ends the
// next pass, while growing to 450 is undone and leaves 60.
void TreeTableView::autoExpand(int32_t limit) {
    if (limit <= 0) {
        setAllOpen(true);
        rebuildRows();
        return;
    }
    // Held in 64 bits so that four times the budget cannot overflow below.
    const int64_t budget = std::min(limit, MaxOutlineRows);
    std::vector<int32_t> opened;
    for (int pass = 0; pass < 8; ++pass) {
        if (static_cast<int64_t>(rows_.size()) >= budget) {
            return;
        }
        opened.clear();
        for (const OutlineRow& row : rows_) {
            // Only closed rows are collected, so undoing a level closes just what that level
            // opened.
            if (row.hasChildren && !row.expanded && row.kind != OutlineKind::Attribute) {
                opened.push_back(row.node);
            }
        }
        if (opened.empty()) {
            return;
        }
        for (const int32_t node : opened) {
            setOpen(node, true);
        }
        const size_t before = rows_.size();
        rebuildRows();
        if (static_cast<int64_t>(rows_.size()) > 4 * budget) {
            for (const int32_t node : opened) {
                setOpen(node, false);
            }
            rebuildRows();
            return;
        }
        if (rows_.size() == before) {
            return;
        }
    }
}

// ---- Expansion ----------------------------------------------------------------------------------

bool TreeTableView::toggleRow(int32_t row) {
    if (!isValidRow(row)) {
        return false;
    }
    const OutlineRow r = rows_[static_cast<size_t>(row)];
    if (!r.hasChildren || r.kind == OutlineKind::Attribute) {
        return false;
    }
    // The new state is the opposite of what the row shows. After a true result the rows below may
    // have moved, so row numbers taken earlier no longer hold.
    if (!setOpen(r.node, !r.expanded)) {
        return false;
    }
    rebuildRows();
    return true;
}

void TreeTableView::expandAll() {
    setAllOpen(true);
    rebuildRows();
}

// The root is opened again so that its children stay listed, each closed; setAllOpen() has already
// ended the rule that held them open.
void TreeTableView::collapseAll() {
    setAllOpen(false);
    const int32_t root = rootNode();
    if (root >= 0) {
        setOpen(root, true);
    }
    rebuildRows();
}

bool TreeTableView::expandSubtree(int32_t row) {
    if (!isValidRow(row)) {
        return false;
    }
    const OutlineRow r = rows_[static_cast<size_t>(row)];
    if (!r.hasChildren || r.kind == OutlineKind::Attribute) {
        return false;
    }
    // The walk goes through the nodes and not the rows, since closed branches below have no rows
    // yet.
    const OutlineTree shape = shape_;
    bool changed = false;
    int32_t marked = 0;
    std::vector<int32_t> stack{r.node};
    std::vector<int32_t> children;
    // Marking stops at the row cap, as opening more branches than there can be rows would show
    // nothing further.
    while (!stack.empty() && marked < MaxOutlineRows) {
        const int32_t node = stack.back();
        stack.pop_back();
        if (!nodeHasChildren(node)) {
            continue;
        }
        // setOpen() stands on the left of || so that it runs for every node; the other way round,
        // the first change would stop all later ones from being made.
        changed = setOpen(node, true) || changed;
        ++marked;
        // Children go on the stack last first, so the first child is marked next.
        children.clear();
        for (int32_t c = shape.firstChild(node); c >= 0; c = shape.nextSibling(c)) {
            // Leaves are kept off the stack, which matters for arrays with very many plain values.
            if (shape.isBranch(c)) {
                children.push_back(c);
            }
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    if (changed) {
        rebuildRows();
    }
    return changed;
}

// Opens every ancestor but not the node itself, and leaves the rebuild to the caller, so that many
// nodes can be marked at the cost of one.
bool TreeTableView::markAncestors(int32_t node) {
    bool changed = false;
    for (int32_t p = parentOf(node); p >= 0; p = parentOf(p)) {
        changed = setOpen(p, true) || changed;
    }
    return changed;
}

// Opens whatever hides the node and returns its row. The result is -1 for an invalid node, and
// also when the row is still not listed, as when a filter hides it or the cap cuts it off.
ModelRow TreeTableView::revealNode(NodeIndex node, int32_t subIndex) {
    if (node < 0 || node >= nodeCount()) {
        return -1;
    }
    const bool attribute = xml_ != nullptr && subIndex >= 0;
    bool changed = markAncestors(node);
    // Attribute rows lie below their element, so the element has to be open as well as its
    // ancestors.
    if (attribute) {
        changed = setOpen(node, true) || changed;
    }
    if (changed) {
        rebuildRows();
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        const OutlineRow& r = rows_[i];
        if (r.node != node) {
            continue;
        }
        // An element and its attributes share one node index, so the row kind tells them apart: a
        // search for an attribute passes over the element's row and its other attributes, and a
        // search for the element passes over all attribute rows. In JSON the node alone identifies
        // the row.
        if (xml_ != nullptr) {
            const bool isAttributeRow = r.kind == OutlineKind::Attribute;
            if (attribute ? (!isAttributeRow || r.subIndex != subIndex) : isAttributeRow) {
                continue;
            }
        }
        return static_cast<int32_t>(i);
    }
    return -1;
}

// Unlike revealNode(), this opens nothing. For node 9 under 4 under root 0 the chain holds 9 at 0,
// 4 at 1 and 0 at 2; with 9 hidden, the row of 4 wins over that of the root.
ModelRow TreeTableView::rowOfNodeOrAncestor(NodeIndex node) const {
    // Position of each node of the chain from the node up to the root; the nearest shown wins.
    std::unordered_map<int32_t, size_t> chain;
    for (int32_t n = node; n >= 0 && n < nodeCount(); n = parentOf(n)) {
        // Meeting a node a second time ends the walk, so a loop in the parent links cannot hang
        // it.
        if (!chain.emplace(n, chain.size()).second) {
            break;
        }
    }
    // Starts one beyond the farthest ancestor, so that any hit is better; reaching 0 means the
    // node itself was found and ends the scan.
    size_t best = chain.size();
    int32_t bestRow = -1;
    for (size_t i = 0; i < rows_.size() && best > 0; ++i) {
        const OutlineRow& r = rows_[i];
        if (r.kind == OutlineKind::Attribute) {
            continue;
        }
        const auto it = chain.find(r.node);
        if (it != chain.end() && it->second < best) {
            best = it->second;
            bestRow = static_cast<int32_t>(i);
        }
    }
    if (bestRow >= 0) {
        return bestRow;
    }
    // With no node of the chain shown, the first row stands in, or -1 when there are no rows.
    return rows_.empty() ? -1 : 0;
}

// ---- Filter and search --------------------------------------------------------------------------

std::vector<int32_t> TreeTableView::arrayPositions() const {
    // Array elements are named by their position, as their rows show them.
    std::vector<int32_t> positions;
    if (json_ == nullptr) {
        return positions;
    }
    // Nodes that are not array elements keep -1. One pass over all arrays spares counting the
    // preceding siblings for each label, which would grow with the square of an array's length.
    positions.assign(json_->nodes.size(), -1);
    for (size_t i = 0; i < json_->nodes.size(); ++i) {
        if (json_->nodes[i].kind() != JsonKind::Array) {
            continue;
        }
        int32_t position = 0;
        for (int32_t c = jsonFirstChild(*json_, static_cast<int32_t>(i)); c >= 0;
             c = jsonNextSibling(*json_, c)) {
            positions[static_cast<size_t>(c)] = position++;
        }
    }
    return positions;
}

namespace {

// collapseBreaks as a view: most values have no break and need no copy.
std::u16string_view collapsedView(std::u16string_view text, std::u16string& scratch) {
    // The result points into `text` or into `scratch`, so it must be used before either of them
    // changes.
    if (text.find_first_of(u"\t\n\r") != std::u16string_view::npos) {
        // Built in a separate string and then swapped in, because `text` may itself be a view of
        // `scratch`.
        std::u16string collapsed = collapseBreaks(text);
        scratch.swap(collapsed);
        return scratch;
    }
    // Cuts trailing spaces as collapseBreaks() does, so both paths give the same text.
    while (!text.empty() && text.back() == u' ') {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// The label as rowLabel() gives it, but without a copy where the document already holds the text.
// Both arguments must be in range. The view is valid only until `scratch` is reused or the
// document changes.
std::u16string_view TreeTableView::labelView(int32_t node, int32_t subIndex,
                                             const std::vector<int32_t>* positions,
                                             std::u16string& scratch) const {
    if (json_ != nullptr) {
        const JsonNode& n = json_->nodes[static_cast<size_t>(node)];
        if (n.hasKey()) {
            return jsonKeyView(*json_, node, scratch);
        }
        // Filter and search visit nodes without a sub-index, so the position then comes from the
        // prepared table, if one is given and filled.
        const int32_t position = subIndex >= 0 ? subIndex
                                 : positions != nullptr && !positions->empty()
                                     ? (*positions)[static_cast<size_t>(node)]
                                     : -1;
        if (position >= 0) {
            scratch = positionLabel(position);
            return scratch;
        }
        return json_->malformed ? u"<<malformed>>" : u"<<root>>";
    }
    const std::u16string_view text(xml_->text);
    if (subIndex >= 0) {
        const XmlAttribute& a = xml_->attributes[static_cast<size_t>(subIndex)];
        return text.substr(a.nameStart, a.nameLength);
    }
    if (node == xml_->root) {
        return xml_->malformed ? u"<<malformed>>" : u"#document";
    }
    return nodeNameView(*xml_, node);
}

// The value as a view straight into the source wherever the raw text already is the value: not
// edited, with no escapes and no references to decode. Otherwise the decoded text goes into
// `scratch`. This keeps a test of millions of nodes from allocating for each one.
std::u16string_view TreeTableView::valueView(int32_t node, int32_t subIndex,
                                             std::u16string& scratch) const {
    if (json_ != nullptr) {
        const JsonNode& n = json_->nodes[static_cast<size_t>(node)];
        if (isContainer(n.kind())) {
            return std::u16string_view();
        }
        const std::u16string_view text(json_->text);
        // The check for no edits at all comes first and spares a lookup per node in an unedited
        // document.
        const bool edited = !json_->edits.empty() && json_->edits.count(node) != 0;
        if (!edited) {
            if (n.kind() != JsonKind::String) {
                return collapsedView(text.substr(n.valueStart(), n.valueLength()), scratch);
            }
            // Takes off both quotes: "ab" occupies four units, and the view covers the two after
            // the first. A string with a backslash falls through to valueText().
            if (n.valueLength() >= 2) {
                const std::u16string_view raw =
                    text.substr(n.valueStart() + 1, n.valueLength() - 2);
                if (raw.find(u'\\') == std::u16string_view::npos) {
                    return collapsedView(raw, scratch);
                }
            }
        }
        scratch = valueText(*json_, node);
        return collapsedView(scratch, scratch);
    }
    const std::u16string_view text(xml_->text);
    // An ampersand may begin an entity or character reference, so such text has to be decoded
    // first.
    const auto plain = [](std::u16string_view raw) {
        return raw.find(u'&') == std::u16string_view::npos;
    };
    const auto nodeEdited = [&](int32_t index) {
        return !xml_->nodeEdits.empty() && xml_->nodeEdits.count(index) != 0;
    };
    if (subIndex >= 0) {
        const XmlAttribute& a = xml_->attributes[static_cast<size_t>(subIndex)];
        const std::u16string_view raw = text.substr(a.valueStart, a.valueLength);
        if ((xml_->attributeEdits.empty() || xml_->attributeEdits.count(subIndex) == 0) &&
            plain(raw)) {
            return collapsedView(raw, scratch);
        }
        scratch = attributeValue(*xml_, subIndex);
        return collapsedView(scratch, scratch);
    }
    const XmlNode& n = xml_->nodes[static_cast<size_t>(node)];
    const std::u16string_view content = text.substr(n.contentStart, n.contentLength);
    switch (n.kind) {
    case XmlKind::Document:
    case XmlKind::Doctype:
        return std::u16string_view();
    case XmlKind::Element: {
        if (hasNonTextChild(*xml_, node)) {
            return std::u16string_view();
        }
        if (n.firstChild < 0) {
            return std::u16string_view();
        }
        const XmlNode& only = xml_->nodes[static_cast<size_t>(n.firstChild)];
        // A single unedited child holds the whole text and can be viewed in place; several pieces
        // have to be joined by elementText().
        if (n.childCount == 1 && !nodeEdited(n.firstChild)) {
            const std::u16string_view raw = text.substr(only.contentStart, only.contentLength);
            if (plain(raw)) {
                return collapsedView(raw, scratch);
            }
        }
        scratch = elementText(*xml_, node);
        return collapsedView(scratch, scratch);
    }
    case XmlKind::Text:
        if (!nodeEdited(node) && plain(content)) {
            return collapsedView(content, scratch);
        }
        break;
    // In comments, CDATA sections and processing instructions an ampersand is an ordinary
    // character, so only an edit rules out the direct view.
    case XmlKind::Comment:
    case XmlKind::Cdata:
    case XmlKind::ProcessingInstruction:
        if (!nodeEdited(node)) {
            return collapsedView(content, scratch);
        }
        break;
    default:
        break;
    }
    scratch = nodeValue(*xml_, node);
    return collapsedView(scratch, scratch);
}

// Uses the view's own scratch strings, so it is not for two threads at once; the slices of
// testAllNodes() call the other overload with strings of their own.
bool TreeTableView::nodeMatchesFilter(int32_t node, int32_t subIndex) const {
    return nodeMatchesFilter(node, subIndex, textScratch_, scratch_);
}

// Name and value filter must both pass, and an empty one is skipped. `text` serves the label and
// then the value, which works because the label is no longer needed by then.
bool TreeTableView::nodeMatchesFilter(int32_t node, int32_t subIndex, std::u16string& text,
                                      std::u16string& lowered) const {
    if (!nameFilter_.empty()) {
        const std::u16string_view label = labelView(node, subIndex, &positions_, text);
        if (!detail::passesFilter(label, nameTest_, caseSensitive_, lowered)) {
            return false;
        }
    }
    if (!valueFilter_.empty()) {
        const std::u16string_view value = valueView(node, subIndex, text);
        if (!detail::passesFilter(value, valueTest_, caseSensitive_, lowered)) {
            return false;
        }
    }
    return true;
}

// Runs test(node, text scratch, lowered scratch) over every node, in slices on several threads
// for a large document (the tests only read the document), and keeps the answers.
template <typename Test> std::vector<uint8_t> TreeTableView::testAllNodes(const Test& test) const {
    const int32_t count = nodeCount();
    std::vector<uint8_t> answers(static_cast<size_t>(count), 0);
    const int32_t slices = detail::sliceCount(static_cast<size_t>(count), ParallelNodes / 2);
    detail::runSlices(slices, [&](int32_t k) {
        // The slices meet without gap or overlap: 10 nodes in 3 slices give 0 to 3, 3 to 6 and 6
        // to 10. The product is taken in 64 bits, as a large node count times a slice number can
        // exceed 32.
        const int32_t begin = static_cast<int32_t>(int64_t{count} * k / slices);
        const int32_t end = static_cast<int32_t>(int64_t{count} * (k + 1) / slices);
        // Each slice has its own scratch strings, reused from node to node.
        std::u16string text;
        std::u16string lowered;
        for (int32_t i = begin; i < end; ++i) {
            // Threads write to different bytes of a vector sized beforehand, so no lock is needed;
            // with a vector of bool, neighbours would share a byte.
            answers[static_cast<size_t>(i)] = test(i, text, lowered);
        }
    });
    return answers;
}

// Replaces the filter of one column, 0 for names and 1 for values, and ignores other columns. Case
// sensitivity is shared by both, which is why both filters are parsed again each time.
void TreeTableView::setOutlineFilter(int32_t column, std::u16string_view text, bool caseSensitive) {
    if (column == 0) {
        nameFilter_ = text;
    } else if (column == 1) {
        valueFilter_ = text;
    } else {
        return;
    }
    caseSensitive_ = caseSensitive;
    nameTest_ = parseColumnFilter(nameFilter_, caseSensitive_);
    valueTest_ = parseColumnFilter(valueFilter_, caseSensitive_);
    // Bits from the previous filter must not survive, since rebuildRows() relies on them while
    // filtering.
    keptNodes_.clear();
    positions_.clear();
    if (!isFiltering()) {
        rebuildRows();
        return;
    }
    if (!nameFilter_.empty()) {
        // Only name tests read positions, and the table has to be complete before the slices start
        // reading it.
        positions_ = arrayPositions();
    }
    const int32_t count = nodeCount();
    const OutlineTree shape = shape_;
    // Every node's own answer first (on several threads for a large document), then one
    // backward pass keeps every ancestor: parents precede their children in the table.
    keptNodes_ = testAllNodes([&](int32_t i, std::u16string& found, std::u16string& lower) {
        // Goes through the caller's scratch strings, as this runs on several threads.
        if (nodeMatchesFilter(i, -1, found, lower)) {
            return uint8_t(Kept | SelfMatches);
        }
        // One passing attribute keeps its element, but SelfFails is still recorded, so that only
        // the passing attributes are shown under it.
        for (int32_t a = shape.firstAttribute(i); a < shape.attributeEnd(i); ++a) {
            if (nodeMatchesFilter(i, a, found, lower)) {
                return uint8_t(Kept | SelfFails);
            }
        }
        return uint8_t(SelfFails);
    });
    // If only node 5 passes, under 2 under 0, step 5 marks 2 and step 2 marks 0. Children come
    // later in the table, so each node's bit is final when it is reached and one pass is enough.
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint8_t flags = keptNodes_[static_cast<size_t>(i)];
        const int32_t parent = parentOf(i);
        if ((flags & Kept) != 0 && parent >= 0) {
            keptNodes_[static_cast<size_t>(parent)] |= Kept;
        }
    }
    rebuildRows();
}

// Opens the tree so that every node containing the text can be seen. The search ignores case and
// reads the text literally, without the filter operators; an empty text matches every node. The
// result tells whether anything was opened, not whether anything was found.
bool TreeTableView::expandMatches(std::u16string_view text) {
    const std::u16string needle = lowered(std::u16string(text));
    // Made afresh, because positions_ is filled only while a name filter is set.
    const std::vector<int32_t> positions = arrayPositions();
    const OutlineTree shape = shape_;
    const std::vector<uint8_t> matches = testAllNodes([&](int32_t i, std::u16string& found,
                                                          std::u16string& lower) {
        const auto contains = [&](std::u16string_view haystack) {
            lower.resize(haystack.size());
            for (size_t k = 0; k < haystack.size(); ++k) {
                const char16_t c = haystack[k];
                // ASCII letters are lowered directly, 'A' (65) to 'a' (97), which spares a
                // platform call for most units of typical documents.
                lower[k] = c < 0x80 ? (c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c)
                                    : platform::lowerChar(c);
            }
            return lower.find(needle) != std::u16string::npos;
        };
        // The label is searched before valueView() reuses `found`, so the two views never need the
        // string at the same time.
        bool match =
            contains(labelView(i, -1, &positions, found)) || contains(valueView(i, -1, found));
        for (int32_t a = shape.firstAttribute(i); a < shape.attributeEnd(i) && !match; ++a) {
            match = contains(labelView(i, a, nullptr, found)) || contains(valueView(i, a, found));
        }
        return uint8_t(match ? 1 : 0);
    });
    bool changed = false;
    const int32_t count = nodeCount();
    // Opening changes the shared flags, so it waits until the slices are done and runs on one
    // thread.
    for (int32_t i = 0; i < count; ++i) {
        if (matches[static_cast<size_t>(i)] == 0) {
            continue;
        }
        // The matching node is opened too, because the match may lie in one of its attributes,
        // which have rows only below an open element.
        if (nodeHasChildren(i)) {
            changed = setOpen(i, true) || changed;
        }
        changed = markAncestors(i) || changed;
    }
    if (changed) {
        rebuildRows();
    }
    return changed;
}

// ---- Edits and source ranges --------------------------------------------------------------------

bool TreeTableView::setRowValue(int32_t row, std::u16string_view text, std::u16string& error) {
    // Refuses rows outside the list and those without an editable value, so the code below can
    // index rows_ directly.
    if (!isEditable(row, 1)) {
        error = sentence::ReadOnly;
        return false;
    }
    const OutlineRow& r = rows_[static_cast<size_t>(row)];
    if (json_ != nullptr) {
        return setJsonValue(*json_, r.node, text, &error);
    }
    // An attribute is addressed by its element and its absolute index; any other row by its node,
    // the same target that isEditable() asked for.
    const XmlEditTarget target = r.kind == OutlineKind::Attribute
                                     ? editTargetForAttribute(*xml_, r.node, r.subIndex)
                                     : editTargetForNode(*xml_, r.node);
    return setXmlValue(*xml_, target, text, &error);
}

// Gives the half-open range of the row in the document's text. An invalid row leaves `start` and
// `end` untouched; an empty range also returns false, but with both already set.
bool TreeTableView::rowSourceRange(int32_t row, uint32_t& start, uint32_t& end) const {
    if (!isValidRow(row)) {
        return false;
    }
    const OutlineRow& r = rows_[static_cast<size_t>(row)];
    if (json_ != nullptr) {
        const JsonNode& n = json_->nodes[static_cast<size_t>(r.node)];
        // A member's range begins at its key and runs to the end of its value; an array element or
        // the root has the value alone.
        start = n.hasKey() ? n.keyStart() : n.valueStart();
        end = n.valueStart() + n.valueLength();
    } else if (r.kind == OutlineKind::Attribute) {
        const XmlAttribute& a = xml_->attributes[static_cast<size_t>(r.subIndex)];
        start = a.nameStart;
        // One past the value takes the closing quote; an unterminated value has none to take.
        end = std::min<uint32_t>(a.valueStart + a.valueLength + 1,
                                 static_cast<uint32_t>(xml_->text.size()));
    } else {
        const XmlNode& n = xml_->nodes[static_cast<size_t>(r.node)];
        start = n.sourceStart;
        end = n.sourceEnd;
    }
    return end > start;
}

} // namespace mv
