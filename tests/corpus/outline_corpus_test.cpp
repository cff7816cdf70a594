// Outlines and record tables over every JSON and XML file of the corpora: no crash, the row
// cap kept, and expand all showing each node exactly once.
#include "doc/load_settings.h"
#include "table/copy_node.h"
#include "table/json_table_view.h"
#include "table/record_array.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "text/file_io.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include "corpus_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace mv {
namespace {

namespace fs = std::filesystem;

// Gives the extension in lower case with its leading dot, so "Track.GPX" gives ".gpx"; a file
// without an extension gives an empty string.
std::string lowerExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain signed char gives for bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The caller's extensions must be in lower case and start with a dot, since they are compared with
// the lowered extension of the file.
std::vector<fs::path> corpusFiles(const std::vector<std::string>& extensions) {
    std::vector<fs::path> files;
    for (const fs::path& file : test::sortedFiles(test::corpusDir(), true)) {
        if (std::find(extensions.begin(), extensions.end(), lowerExtension(file)) !=
            extensions.end()) {
            files.push_back(file);
        }
    }
    return files;
}

// The rows expand all must show: every node reachable from the root, plus (XML) every
// attribute of a node that shows its children; counted without the outline's code.
int64_t expectedRows(const JsonDocument& doc) {
    int64_t rows = 0;
    // An explicit stack replaces recursion, so a deeply nested corpus file cannot exhaust the call
    // stack. Nodes are visited out of document order, which does not matter for a count. For
    // {"a":[1,2]} the object, the array and the two numbers give 4 rows.
    std::vector<int32_t> stack{doc.root};
    while (!stack.empty()) {
        const int32_t node = stack.back();
        stack.pop_back();
        ++rows;
        for (int32_t c = jsonFirstChild(doc, node); c >= 0; c = jsonNextSibling(doc, c)) {
            stack.push_back(c);
        }
    }
    return rows;
}

// Works as the JSON overload does, but has to decide for each node whether it opens at all. An
// element x with the text t is one row; with one attribute added it is three: the element, the
// attribute and the text node.
int64_t expectedRows(const XmlDocument& doc) {
    int64_t rows = 0;
    std::vector<int32_t> stack{doc.root};
    while (!stack.empty()) {
        const int32_t node = stack.back();
        stack.pop_back();
        ++rows;
        const XmlNode& n = doc.nodes[node];
        // One attribute, or one child that is not text, is enough to make a node open. A node with
        // nothing but text inside stays a single row and its text nodes are not counted.
        bool hasChildren = n.attributeCount > 0;
        for (int32_t c = n.firstChild; c >= 0 && !hasChildren; c = doc.nodes[c].nextSibling) {
            hasChildren = doc.nodes[c].kind != XmlKind::Text;
        }
        if (!hasChildren) {
            continue;
        }
        rows += n.attributeCount;
        // Once a node opens, its text children count as rows too, so this loop has no test on the
        // kind.
        for (int32_t c = n.firstChild; c >= 0; c = doc.nodes[c].nextSibling) {
            stack.push_back(c);
        }
    }
    return rows;
}

// Reads every cell of the first rows, as the grid would while painting.
void readCells(const ITableModel& model, int32_t maxRows) {
    const int32_t rows = std::min(model.rowCount(), maxRows);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < model.columnCount(); ++c) {
            (void)model.cellText(r, c);
            (void)model.isEditable(r, c);
        }
    }
}

// Drives one outline through its operations in sequence, each starting from the state the previous
// one left. The overload of expectedRows is chosen by the document type. A failed ASSERT returns
// from this function alone; the calling test then carries on with the same file.
template <typename Document> void exerciseOutline(Document& doc, const std::string& name) {
    TreeTableView outline(&doc, 120);
    ASSERT_LE(outline.rowCount(), MaxOutlineRows) << name;
    readCells(outline, 5000);
    for (int32_t r = 0; r < std::min(outline.rowCount(), 5000); ++r) {
        (void)outline.rowSummary(r);
    }
    // "Copy node as" in every format for the first rows (the first is the whole document).
    for (int32_t r = 0; r < std::min(outline.rowCount(), 50); ++r) {
        for (int format = 0; format < 3; ++format) {
            // Fails just for format 2 giving an empty text. Formats 0 and 1 may be empty and are
            // run to show that they do not crash.
            EXPECT_FALSE(copyNodeAs(outline, r, format).empty() && format == 2) << name;
        }
    }
    outline.expandAll();
    // Counted in 64 bits and then cut to the cap, so that a huge document is compared with
    // MaxOutlineRows. A document with exactly that many rows must not report itself as capped,
    // hence the strict comparison below.
    const int64_t expected = std::min<int64_t>(expectedRows(doc), MaxOutlineRows);
    EXPECT_EQ(outline.rowCount(), expected) << name;
    EXPECT_EQ(outline.capped(), expectedRows(doc) > MaxOutlineRows) << name;
    outline.collapseAll();
    EXPECT_GE(outline.rowCount(), 1) << name;
    // The cap is checked after both filter calls, not between them.
    outline.setOutlineFilter(0, u"e", false);
    outline.setOutlineFilter(1, u">1", false);
    ASSERT_LE(outline.rowCount(), MaxOutlineRows) << name;
    outline.setOutlineFilter(0, u"", false);
    outline.setOutlineFilter(1, u"", false);
    outline.expandMatches(u"a");
    ASSERT_LE(outline.rowCount(), MaxOutlineRows) << name;
    // Taken after expandMatches, because the row count has just changed. There must be at least
    // one row here, or last would be -1.
    const int32_t last = outline.rowCount() - 1;
    (void)outline.revealNode(outline.rowAt(last).node, outline.rowAt(last).subIndex);
    (void)outline.rowOfNodeOrAncestor(static_cast<int32_t>(doc.nodes.size()) - 1);
    (void)outline.expandSubtree(0);
    ASSERT_LE(outline.rowCount(), MaxOutlineRows) << name;
}

TEST(OutlineCorpusTest, JsonFiles) {
    if (test::corpusDir().empty()) {
        GTEST_SKIP() << "corpus folder absent";
    }
    int loaded = 0;
    for (const fs::path& file : corpusFiles({".json", ".jsonl", ".ndjson", ".geojson"})) {
        std::u16string error;
        // Parse mode 1 also lets in damaged texts from which a tree can be recovered, so the views
        // are run on malformed documents as well.
        auto doc =
            loadJsonDocument(test::u16(file.string()), loadSizeLimit(), 1, DecodeOptions{}, error);
        // A file that does not load is no failure here; the count at the end catches the case
        // where too many drop out.
        if (!doc) {
            continue;
        }
        ++loaded;
        const std::string name = file.string();
        exerciseOutline(*doc, name);
        const RecordArray records = findRecordArray(*doc);
        // Built on the root whatever its kind, even when the record array lies deeper in the
        // document or there is none.
        const JsonTableView atRoot(doc.get(), doc->root, u"N/A", false);
        readCells(atRoot, 2000);
        // A negative node means that no record array was found.
        if (records.node >= 0) {
            const JsonTableView table(doc.get(), records.node, u"N/A", false);
            // The table has one row more than the array has children: 3 records give 4 rows.
            EXPECT_EQ(table.rowCount(), doc->nodes[records.node].childCount() + 1) << name;
            readCells(table, 2000);
        }
        // The record tables of the first containers, as the tree pane would show them.
        int tables = 0;
        // Both limits keep large files affordable: at most 200 tables of 100 rows each, so no more
        // than 20000 rows are read per file.
        for (size_t i = 0; i < doc->nodes.size() && tables < 200; ++i) {
            if (doc->nodes[i].childCount() > 0) {
                const JsonTableView table(doc.get(), static_cast<int32_t>(i), u"", true);
                readCells(table, 100);
                ++tables;
            }
        }
    }
    // Without this floor a nearly empty corpus folder would pass, as the loop would check next to
    // nothing.
    EXPECT_GT(loaded, 500);
}

TEST(OutlineCorpusTest, XmlFiles) {
    if (test::corpusDir().empty()) {
        GTEST_SKIP() << "corpus folder absent";
    }
    int loaded = 0;
    for (const fs::path& file :
         corpusFiles({".xml", ".gpx", ".csproj", ".resx", ".xlf", ".svg", ".xsd", ".xsl", ".xhtml",
                      ".config", ".ent", ".dtd"})) {
        std::u16string error;
        auto doc =
            loadXmlDocument(test::u16(file.string()), loadSizeLimit(), DecodeOptions{}, error);
        if (!doc) {
            continue;
        }
        ++loaded;
        const std::string name = file.string();
        exerciseOutline(*doc, name);
        const RecordArray records = findRecordArray(*doc);
        // The table starts at the root element, while the outline count above starts at doc.root.
        const XmlTableView atRoot(doc.get(), rootElement(*doc), u"");
        readCells(atRoot, 2000);
        if (records.node >= 0) {
            const XmlTableView table(doc.get(), records.node, u"");
            // A lower bound, unlike the exact count in the JSON test: the table may have more rows
            // than the records and the one extra row.
            EXPECT_GE(table.rowCount(), records.count + 1) << name;
            readCells(table, 2000);
        }
        int tables = 0;
        for (size_t i = 0; i < doc->nodes.size() && tables < 200; ++i) {
            if (doc->nodes[i].childCount > 0) {
                const XmlTableView table(doc.get(), static_cast<int32_t>(i), u"");
                readCells(table, 100);
                ++tables;
            }
        }
    }
    EXPECT_GT(loaded, 100);
}

} // namespace
} // namespace mv
