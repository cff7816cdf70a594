// The tree pane: branches filled as they first open, the record table following the selection,
// and the switch between the tree pane and the outline.
#include "ui/tree_pane.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "text/plain_text.h"
#include "ui/cell_editor.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/module.h"
#include "ui/outline_view.h"
#include "ui/record_tables.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include <algorithm>
#include <vector>

namespace mv {
namespace {

// A branch not yet filled says that it has children instead of holding a placeholder item: the
// tree view then shows its button and asks before it opens. (Wine's tree view checks every item
// handle it is given by a search through all items, so a placeholder under each of a million
// new items made filling a branch quadratic.)
HTREEITEM insertItem(HWND tree, HTREEITEM parent, const std::u16string& text, LPARAM parameter,
                     bool branch) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    // cChildren counts only with TVIF_CHILDREN in the mask; without it an unfilled branch would
    // have no button.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t*>(wide(text));
    insert.item.lParam = parameter;
    insert.item.cChildren = branch ? 1 : 0;
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Decides both whether a new item gets a button and whether fillTreeChildren fills it, so the two
// agree. In JSON only a non-empty array or object is a branch: [] and {} are leaves.
bool hasChildrenToShow(const ViewerState& state, int32_t node) {
    if (state.isXml && state.xmlDocument) {
        return hasNonTextChild(*state.xmlDocument, node);
    }
    if (state.jsonDocument) {
        const JsonNode* json = jsonNodeAt(*state.jsonDocument, node);
        return json != nullptr &&
               (json->kind() == JsonKind::Array || json->kind() == JsonKind::Object) &&
               json->childCount() > 0;
    }
    return false;
}

// Gives -1 for an index outside the document or when there is no document, which ends the upward
// walk in treeItemForNode.
int32_t parentNode(const ViewerState& state, int32_t node) {
    if (state.isXml && state.xmlDocument) {
        const auto& nodes = state.xmlDocument->nodes;
        return node >= 0 && static_cast<size_t>(node) < nodes.size()
                   ? nodes[static_cast<size_t>(node)].parent
                   : -1;
    }
    const JsonNode* json = state.jsonDocument ? jsonNodeAt(*state.jsonDocument, node) : nullptr;
    return json != nullptr ? json->parent() : -1;
}

void insertJsonChildren(ViewerState& state, HTREEITEM item, int32_t node) {
    const JsonDocument& document = *state.jsonDocument;
    const JsonNode* parent = jsonNodeAt(document, node);
    if (parent == nullptr) {
        return;
    }
    // Array elements are named by position from 0, so the third is [2]; members of an object are
    // named by their keys.
    const bool array = parent->kind() == JsonKind::Array;
    int64_t position = 0;
    for (int32_t child = jsonFirstChild(document, node); child >= 0;
         child = jsonNextSibling(document, child)) {
        const std::u16string text =
            array ? u"[" + decimalText(position) + u"]" : keyText(document, child);
        insertTreeItem(state, item, child, text);
        ++position;
    }
}

void insertXmlChildren(ViewerState& state, HTREEITEM item, int32_t node) {
    const XmlDocument& document = *state.xmlDocument;
    for (const int32_t child : childIndices(document, node)) {
        insertTreeItem(state, item, child, nodeName(document, child));
    }
}

// Callers fill the branch first. They can't leave that to the expanding notification, because
// handleTreeNotify ignores notifications until the viewer is loaded.
void expandItem(const ViewerState& state, HTREEITEM item) {
    SendMessageW(state.treePane, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// Once the viewer is loaded, the selection change comes back through handleTreeNotify, which shows
// the records of the selected node.
void selectItem(const ViewerState& state, HTREEITEM item) {
    SendMessageW(state.treePane, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// TVGN_ROOT and TVGN_CARET do not depend on an item, so callers pass null with them.
HTREEITEM nextItem(const ViewerState& state, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(state.treePane, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// The first child item that stands for an XML element, or null.
HTREEITEM firstElementItem(ViewerState& state, HTREEITEM parent) {
    const auto& nodes = state.xmlDocument->nodes;
    for (HTREEITEM child = nextItem(state, parent, TVGN_CHILD); child != nullptr;
         child = nextItem(state, child, TVGN_NEXT)) {
        const int32_t node = treeItemNode(state, child);
        // Also screens out the -1 that treeItemNode gives for an item it can't read, before the
        // value is used as an index.
        if (node >= 0 && static_cast<size_t>(node) < nodes.size() &&
            nodes[static_cast<size_t>(node)].kind == XmlKind::Element) {
            return child;
        }
    }
    return nullptr;
}

void fillXmlTree(ViewerState& state) {
    const XmlDocument& document = *state.xmlDocument;
    // With no root recorded, node 0 stands for the document.
    const int32_t documentNode = document.root >= 0 ? document.root : 0;
    HTREEITEM root = insertTreeItem(state, TVI_ROOT, documentNode,
                                    document.malformed ? u"<<malformed>>" : u"#DOCUMENT");
    if (root == nullptr) {
        return;
    }
    fillTreeChildren(state, root);
    expandItem(state, root);
    // The first element below the document is opened as well, so the tree starts with two levels
    // showing. If there is none, the document's own item is selected.
    HTREEITEM first = firstElementItem(state, root);
    if (first != nullptr) {
        fillTreeChildren(state, first);
        expandItem(state, first);
    } else {
        first = root;
    }
    selectItem(state, first);
    // While loading, the selection made above has no effect on the table, so the records are shown
    // here. A node that is already set is kept.
    if (state.xmlRecordsNode == -1) {
        const int32_t node = treeItemNode(state, first);
        showXmlRecords(state, node >= 0 ? node : documentNode);
    }
}

void fillJsonTree(ViewerState& state) {
    const JsonDocument& document = *state.jsonDocument;
    if (document.root < 0) {
        return;
    }
    HTREEITEM root = insertTreeItem(state, TVI_ROOT, document.root,
                                    document.malformed ? u"<<malformed>>" : u"<<root>>");
    if (root == nullptr) {
        return;
    }
    fillTreeChildren(state, root);
    expandItem(state, root);
    // A root without children is selected itself.
    HTREEITEM first = nextItem(state, root, TVGN_CHILD);
    selectItem(state, first != nullptr ? first : root);
    if (state.jsonRecordsNode == -1) {
        showJsonRecords(state, document.root);
    }
}

// Tree-pane mode after the outline: its row view and rows go, the grid gets its lines back.
void enterTreePane(ViewerState& state) {
    // The row view goes before the outline whose rows it numbers.
    state.rowView.reset();
    state.outline.reset();
    // -1 marks both record nodes as unset; fillXmlTree and fillJsonTree show records on their own
    // only in that case.
    state.jsonRecordsNode = -1;
    state.xmlRecordsNode = -1;
    state.hoverRow = -1;
    updateRowHeight(state);
    if (isWindow(state.grid) && getSetting(setting::DisableGridLines) == 0) {
        ListView_SetExtendedListViewStyleEx(state.grid, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES);
    }
    // Fills the pane and not the outline because setTreeOutline has already cleared treeOutline.
    fillTreePane(state);
    const RecordArray records = findRecordArray(state);
    // Without a record array the selection and table made by the fill stay as they are.
    if (records.node < 0) {
        return;
    }
    HTREEITEM item = treeItemForNode(state, records.node);
    if (item != nullptr) {
        selectItem(state, item); // the record table follows the selection
    } else {
        // Reached when the node has no item, for instance because the pane could not be created;
        // the table is then shown without a selection.
        showRecordsFor(state, records.node);
    }
}

// The selected item in the theme's selection colours, also while the focus is elsewhere: the
// control's own colours for that case are a light grey, on which a dark theme's text vanishes.
LRESULT drawTreeItem(const ViewerState& state, NMTVCUSTOMDRAW& draw) {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        // The control sends the per-item stage only if the first stage asks for it.
        return CDRF_NOTIFYITEMDRAW;
    }
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (draw.nmcd.uItemState & CDIS_SELECTED) != 0) {
        draw.clrText = state.colors[ThemeSlot::SelectionText];
        draw.clrTextBk = state.colors[ThemeSlot::SelectionBack];
        // Tells the control to use the colours just put into the structure.
        return CDRF_NEWFONT;
    }
    return CDRF_DODEFAULT;
}

} // namespace

HTREEITEM insertTreeItem(ViewerState& state, HTREEITEM parent, int32_t node,
                         const std::u16string& text) {
    if (!isWindow(state.treePane)) {
        return nullptr;
    }
    // The item carries its node plus one, which treeItemNode takes off again: node 0 is stored as
    // 1, and an item with parameter 0 reads back as -1, no node.
    return insertItem(state.treePane, parent, text, static_cast<LPARAM>(node) + 1,
                      hasChildrenToShow(state, node));
}

void fillTreeChildren(ViewerState& state, HTREEITEM item) {
    const int32_t node = treeItemNode(state, item);
    // One child item is proof enough that the branch was filled, because all its children are
    // inserted in one pass. Filling it twice would duplicate them.
    if (node < 0 || nextItem(state, item, TVGN_CHILD) != nullptr ||
        !hasChildrenToShow(state, node)) {
        return; // a leaf, or filled before
    }
    // Without this the tree could repaint during the insertions, which is slow for a large branch.
    // Nothing is drawn meanwhile, hence the InvalidateRect afterwards.
    SendMessageW(state.treePane, WM_SETREDRAW, FALSE, 0);
    if (state.isXml && state.xmlDocument) {
        insertXmlChildren(state, item, node);
    } else if (state.jsonDocument) {
        insertJsonChildren(state, item, node);
    }
    SendMessageW(state.treePane, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(state.treePane, nullptr, TRUE);
}

int32_t treeItemNode(const ViewerState& state, HTREEITEM item) {
    if (item == nullptr || !isWindow(state.treePane)) {
        return -1;
    }
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (!SendMessageW(state.treePane, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) {
        return -1;
    }
    return static_cast<int32_t>(data.lParam - 1);
}

HTREEITEM treeItemForNode(ViewerState& state, int32_t node) {
    if (!isWindow(state.treePane) || node < 0) {
        return nullptr;
    }
    // The upper limit for a path: in a proper tree no node occurs twice on the way to the root.
    // Without a document it is 0 and the walk gives up at once.
    const size_t nodes = state.isXml && state.xmlDocument ? state.xmlDocument->nodes.size()
                         : state.jsonDocument             ? state.jsonDocument->nodes.size()
                                                          : 0;
    std::vector<int32_t> path;
    // Collects the nodes from the target up to the root, then turns them round: node 7 under 3
    // under 0 gives 7, 3, 0 and then 0, 3, 7.
    for (int32_t n = node; n >= 0; n = parentNode(state, n)) {
        if (path.size() >= nodes) {
            return nullptr; // longer than the table: the links do not form a tree
        }
        path.push_back(n);
    }
    std::reverse(path.begin(), path.end());
    HTREEITEM item = nextItem(state, nullptr, TVGN_ROOT);
    // The descent can start only if the tree's root item stands for the top of the path.
    if (item == nullptr || treeItemNode(state, item) != path.front()) {
        return nullptr;
    }
    // Goes down one level per step, filling and opening each ancestor, since items below an
    // unopened branch may not exist yet. Those branches stay open, even when the search fails
    // further down.
    for (size_t step = 1; step < path.size(); ++step) {
        fillTreeChildren(state, item);
        expandItem(state, item);
        HTREEITEM child = nextItem(state, item, TVGN_CHILD);
        while (child != nullptr && treeItemNode(state, child) != path[step]) {
            child = nextItem(state, child, TVGN_NEXT);
        }
        if (child == nullptr) {
            return nullptr;
        }
        item = child;
    }
    return item;
}

void createTreePane(ViewerState& state) {
    if (state.treePane != nullptr || !(state.isJson || state.isXml)) {
        return;
    }
    // TVS_SHOWSELALWAYS keeps the selection visible without the focus, the case for which
    // drawTreeItem sets its colours. The pane starts hidden and gets its real place from the
    // layout.
    state.treePane = CreateWindowExW(
        0, WC_TREEVIEWW, L"",
        WS_CHILD | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
        0, 0, 100, 100, state.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_TREE)),
        ownModule(), nullptr);
    if (!isWindow(state.treePane)) {
        state.treePane = nullptr;
    }
}

void fillTreePane(ViewerState& state) {
    if (state.treeOutline) {
        buildOutline(state);
        return;
    }
    if (!isWindow(state.treePane)) {
        return;
    }
    // Deleting TVI_ROOT removes all items, so a refill starts from an empty tree.
    SendMessageW(state.treePane, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    if (state.isXml && state.xmlDocument) {
        fillXmlTree(state);
    } else if (state.isJson && state.jsonDocument) {
        fillJsonTree(state);
    }
}

void setTreeOutline(ViewerState& state, bool treeOutline) {
    if ((!state.isJson && !state.isXml) || treeOutline == state.treeOutline) {
        return;
    }
    // Any cell edit ends before the rows under it are replaced.
    endCellEdit(state, true);
    // Has to be set before the mode is entered: fillTreePane, called by enterTreePane, goes by
    // this flag.
    state.treeOutline = treeOutline;
    setSettingInt(setting::TreeOutline.key, treeOutline ? 1 : 0);
    if (treeOutline) {
        buildOutline(state);
    } else {
        enterTreePane(state);
    }
    layoutViewer(state);
    if (isWindow(state.grid)) {
        InvalidateRect(state.grid, nullptr, TRUE);
    }
    // Comes last, as the texts depend on the mode, rows and records set above.
    updateStatusBar(state);
}

bool handleTreeNotify(ViewerState& state, NMHDR& header, LRESULT& result) {
    result = 0;
    if (!state.loaded) {
        return false;
    }
    switch (header.code) {
    case TVN_SELCHANGEDW: {
        // The selected item is read from the control. With none selected the handle is null and
        // treeItemNode turns it into -1.
        HTREEITEM caret = nextItem(state, nullptr, TVGN_CARET);
        showRecordsFor(state, treeItemNode(state, caret));
        updateStatusBar(state);
        return true;
    }
    case NM_CUSTOMDRAW:
        result = drawTreeItem(state, reinterpret_cast<NMTVCUSTOMDRAW&>(header));
        return true;
    case TVN_ITEMEXPANDINGW: {
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        // Both action bits are checked, so only a plain expand fills the branch; a collapse needs
        // no children.
        if ((change.action & (TVE_EXPAND | TVE_COLLAPSE)) == TVE_EXPAND) {
            fillTreeChildren(state, change.itemNew.hItem);
        }
        result = FALSE; // the branch may open
        return true;
    }
    default:
        return false;
    }
}

} // namespace mv
