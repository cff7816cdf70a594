// TreeTableView: the Name/Value outline of a JSON or XML tree as a two-column table.
#pragma once

#include "table/outline_tree.h"
#include "table/row_view.h"
#include "text/table_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct JsonDocument;
struct XmlDocument;

// One visible row of the outline.
struct OutlineRow {
    NodeIndex node = 0;
    // XML: the absolute attribute index of an attribute row, else -1. JSON: the position of an
    // array element in its array (hidden elements counted), else -1.
    int32_t subIndex = 0;
    uint16_t depth = 0;
    OutlineKind kind = OutlineKind::Document;
    uint8_t hasChildren = 0;
    uint8_t expanded = 0;
    uint8_t isLast = 0; // the last child row of its parent; set on the root row
};

// No rebuild produces more rows, and one subtree expansion marks at most this many nodes.
constexpr int32_t MaxOutlineRows = 2000000;

// Runs of tab, LF and CR become one space (dropped at the start); trailing spaces are removed.
std::u16string collapseBreaks(std::u16string_view text);

namespace detail {
// One bit per node: the expansion state of large documents stays small and quick to clear.
class NodeBits {
public:
    void assign(size_t count, bool value) {
        size_ = count;
        words_.assign((count + 63) / 64, value ? ~uint64_t(0) : 0);
    }
    void fill(bool value) { assign(size_, value); }
    size_t size() const { return size_; }
    bool test(size_t index) const { return (words_[index >> 6] >> (index & 63)) & 1; }
    // Returns whether the bit changed.
    bool set(size_t index, bool value) {
        uint64_t& word = words_[index >> 6];
        const uint64_t mask = uint64_t(1) << (index & 63);
        const uint64_t before = word;
        word = value ? (word | mask) : (word & ~mask);
        return word != before;
    }

private:
    std::vector<uint64_t> words_;
    size_t size_ = 0;
};
} // namespace detail

class TreeTableView : public ITableModel {
public:
    // From this many nodes on, filters and searches test the nodes on several threads.
    static constexpr size_t ParallelNodes = size_t(1) << 17;
    // `expandLimit` is the setting `outline-expand-max`; negative values count as 0. The
    // document must outlive the outline; value edits go to it through setRowValue.
    TreeTableView(JsonDocument* document, int32_t expandLimit);
    TreeTableView(XmlDocument* document, int32_t expandLimit);

    int32_t rowCount() const override;
    int32_t columnCount() const override { return 2; }
    std::u16string cellText(int32_t row, int32_t column) const override;
    bool isCommentRow(int32_t row) const override;
    bool isEditable(int32_t row, int32_t column) const override;

    const JsonDocument* jsonDocument() const { return json_; }
    const XmlDocument* xmlDocument() const { return xml_; }
    // The number of nodes of the document's node table.
    int32_t nodeCount() const;

    // An all-zero row when out of range.
    OutlineRow rowAt(int32_t row) const;
    bool isValidRow(int32_t row) const;
    const std::vector<OutlineRow>& rows() const { return rows_; }
    // The last rebuild stopped at MaxOutlineRows.
    bool capped() const { return capped_; }
    bool isNodeExpanded(NodeIndex node) const;

    std::u16string rowLabel(NodeIndex node, int32_t subIndex) const;
    std::u16string rowValue(NodeIndex node, int32_t subIndex) const;
    // What the drawing shows in place of an empty value: "3 items", "{ }", an element's name,
    // id or key attribute.
    std::u16string rowSummary(int32_t row) const;

    // Each returns whether something changed; the rows are rebuilt when it did.
    bool toggleRow(int32_t row);
    void expandAll();
    void collapseAll();
    bool expandSubtree(int32_t row);
    // Opens the node's ancestors and returns the first row showing it, -1 when none.
    ModelRow revealNode(NodeIndex node, int32_t subIndex);
    // The first row showing the node or its nearest shown ancestor; 0 (or -1 without rows).
    ModelRow rowOfNodeOrAncestor(NodeIndex node) const;

    // Column 0 filters the Name, column 1 the Value; other columns are ignored.
    void setOutlineFilter(int32_t column, std::u16string_view text, bool caseSensitive);
    const std::u16string& nameFilter() const { return nameFilter_; }
    const std::u16string& valueFilter() const { return valueFilter_; }
    bool isFiltering() const { return !nameFilter_.empty() || !valueFilter_.empty(); }
    // The host's find: opens every node whose name or value contains the text (no case).
    bool expandMatches(std::u16string_view text);

    // Hands a value edit of column 1 to the document; the document's message on refusal.
    bool setRowValue(int32_t row, std::u16string_view text, std::u16string& error);
    // Start and end offsets of the row in the document text; false when empty or out of range.
    bool rowSourceRange(int32_t row, uint32_t& start, uint32_t& end) const;

    void rebuildRows();
    void autoExpand(int32_t limit);

private:
    struct RowFrame;
    void initialise(int32_t expandLimit);
    // The steps of rebuildRows.
    void reserveRows();
    bool keptByFilter(int32_t node) const;
    bool parentPassesFilter(int32_t node);
    void advanceFrame(const OutlineTree& shape, bool filtering, RowFrame& frame) const;
    OutlineRow makeRow(const OutlineTree& shape, bool filtering, int32_t node, int32_t subIndex,
                       uint32_t depth, bool isLast, RowFrame& children);
    int32_t rootNode() const;
    bool openByRule(int32_t node) const;
    bool isOpen(int32_t node) const;
    bool setOpen(int32_t node, bool open); // returns whether the state changed
    void setAllOpen(bool open);
    bool nodeHasChildren(int32_t node) const;
    int32_t parentOf(int32_t node) const;
    bool nodeMatchesFilter(int32_t node, int32_t subIndex) const;
    bool nodeMatchesFilter(int32_t node, int32_t subIndex, std::u16string& text,
                           std::u16string& lowered) const;
    template <typename Test> std::vector<uint8_t> testAllNodes(const Test& test) const;
    // rowLabel and rowValue as views into the document text where no decoding is needed, else
    // into `scratch`; JSON array elements are named by their position when `positions` holds
    // them (the filter and the search name them as their rows show them).
    std::u16string_view labelView(int32_t node, int32_t subIndex,
                                  const std::vector<int32_t>* positions,
                                  std::u16string& scratch) const;
    std::u16string_view valueView(int32_t node, int32_t subIndex, std::u16string& scratch) const;
    std::vector<int32_t> arrayPositions() const;
    bool markAncestors(int32_t node);

    JsonDocument* json_ = nullptr;
    XmlDocument* xml_ = nullptr;
    OutlineTree shape_; // the walks' view of whichever document is set
    std::vector<OutlineRow> rows_;
    // The expansion state; survives rebuilds, filters and searches. A node is open when its
    // bit differs from the rule "a child of the root, before any expand or collapse all".
    detail::NodeBits expandedNodes_;
    bool rootChildrenOpen_ = false;
    std::vector<uint8_t> keptNodes_;
    std::u16string nameFilter_;
    std::u16string valueFilter_;
    std::vector<int32_t> positions_; // JSON array positions while a name filter is set
    ColumnFilter nameTest_;          // the two filters, parsed once per change
    ColumnFilter valueTest_;
    mutable std::u16string scratch_;     // lower-cased texts while filtering
    mutable std::u16string textScratch_; // decoded texts while filtering
    bool caseSensitive_ = false;
    bool capped_ = false;
};

} // namespace mv
