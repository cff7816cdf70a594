// The command line's outline, record-table and "Copy node as" commands for JSON and XML.
#include "tree_commands.h"

#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "platform/platform.h"
#include "table/copy_node.h"
#include "table/json_table_view.h"
#include "table/record_array.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "table_output.h"
#include "xml/xml_document.h"
#include "xml/xml_path.h"
#include "json/json_document.h"
#include "json/json_path.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace mv::cli {

namespace {

constexpr char16_t UsageOutline[] =
    u"Usage: mirovel [--ini FILE] outline FILE [--expand-all] [--filter-name TEXT] "
    u"[--filter-value TEXT]\n";
constexpr char16_t UsageCopy[] =
    u"Usage: mirovel [--ini FILE] copy FILE --node PATH --as json|xml|path\n";

constexpr int32_t MaxIndentLevels = 64;

int usage(std::u16string_view text) {
    writeErr(text);
    return ExitUsage;
}

// Takes `--name VALUE` or `--name=VALUE` at `i`; false when the option is something else.
bool takeValue(const std::vector<std::string>& options, size_t& i, std::string_view name,
               std::string& value, bool& missing) {
    const std::string& option = options[i];
    if (option == name) {
        if (i + 1 >= options.size()) {
            missing = true;
            return true;
        }
        value = options[++i];
        return true;
    }
    if (option.size() > name.size() && option.compare(0, name.size(), name) == 0 &&
        option[name.size()] == '=') {
        value = option.substr(name.size() + 1);
        return true;
    }
    return false;
}

// Every row as the viewer shows it: indentation, name, value and summary, escaped.
int printOutline(const Invocation& invocation, TreeTableView& outline) {
    bool expandAll = false;
    std::string nameFilter;
    std::string valueFilter;
    bool hasName = false;
    bool hasValue = false;
    for (size_t i = 0; i < invocation.options.size(); ++i) {
        bool missing = false;
        if (invocation.options[i] == "--expand-all") {
            expandAll = true;
        } else if (takeValue(invocation.options, i, "--filter-name", nameFilter, missing)) {
            hasName = true;
        } else if (takeValue(invocation.options, i, "--filter-value", valueFilter, missing)) {
            hasValue = true;
        } else {
            return usage(UsageOutline);
        }
        if (missing) {
            return usage(UsageOutline);
        }
    }
    if (expandAll) {
        outline.expandAll();
    }
    const bool caseSensitive = getSetting(setting::FilterCaseSensitive) != 0;
    if (hasName) {
        outline.setOutlineFilter(0, platform::fromUtf8(nameFilter), caseSensitive);
    }
    if (hasValue) {
        outline.setOutlineFilter(1, platform::fromUtf8(valueFilter), caseSensitive);
    }
    std::u16string buffer;
    buffer.reserve(1 << 16);
    for (int32_t row = 0; row < outline.rowCount(); ++row) {
        const OutlineRow r = outline.rowAt(row);
        // Two spaces a level up to a cap, then the depth as a number: a document nested a
        // million deep would otherwise print a terabyte of spaces.
        const int32_t depth = r.depth;
        buffer.append(2 * static_cast<size_t>(std::min(depth, MaxIndentLevels)), u' ');
        if (depth > MaxIndentLevels) {
            buffer += u"[" + decimalText(depth) + u"] ";
        }
        buffer += escapeField(outline.cellText(row, 0));
        buffer += u'\t';
        buffer += escapeField(outline.cellText(row, 1));
        buffer += u'\t';
        buffer += escapeField(outline.rowSummary(row));
        buffer += u'\n';
        if (buffer.size() > (1 << 16)) {
            writeOut(buffer);
            buffer.clear();
        }
    }
    writeOut(buffer);
    return ExitOk;
}

int32_t expandLimit() {
    const int32_t limit = getSetting(setting::OutlineExpandMax);
    return limit < 0 ? 0 : limit;
}

// Splits the `--node PATH` option off; the rest goes to the table printer.
bool takeNodeOption(const Invocation& invocation, std::u16string& path, bool& hasPath,
                    std::vector<std::string>& rest) {
    for (size_t i = 0; i < invocation.options.size(); ++i) {
        std::string value;
        bool missing = false;
        if (takeValue(invocation.options, i, "--node", value, missing)) {
            if (missing) {
                return false;
            }
            path = platform::fromUtf8(value);
            hasPath = true;
        } else {
            rest.push_back(invocation.options[i]);
        }
    }
    return true;
}

struct CopyOptions {
    std::u16string path;
    int format = -1;
};

bool parseCopyOptions(const Invocation& invocation, CopyOptions& copy) {
    bool hasPath = false;
    for (size_t i = 0; i < invocation.options.size(); ++i) {
        std::string value;
        bool missing = false;
        if (takeValue(invocation.options, i, "--node", value, missing)) {
            copy.path = platform::fromUtf8(value);
            hasPath = !missing;
        } else if (takeValue(invocation.options, i, "--as", value, missing)) {
            copy.format = value == "json" ? 0 : value == "xml" ? 1 : value == "path" ? 2 : -1;
        } else {
            return false;
        }
        if (missing) {
            return false;
        }
    }
    return hasPath && copy.format >= 0;
}

int printCopy(TreeTableView& outline, int32_t node, int32_t subIndex, int format) {
    const int32_t row = outline.revealNode(node, subIndex);
    if (row < 0) {
        writeErr(u"The node is not within the outline's rows.\n");
        return ExitUsage;
    }
    writeOut(copyNodeAs(outline, row, format));
    writeOut(u"\n");
    return ExitOk;
}

// Record tables always have their column names in row 0.
int printRecordTable(const ITableModel& table, const std::vector<std::string>& options) {
    TableOptions parsed;
    std::vector<std::string> unknown;
    std::u16string error;
    if (!parseTableOptions(options, parsed, unknown, error)) {
        writeErr(error + u"\n");
        return ExitUsage;
    }
    if (!unknown.empty()) {
        writeErr(u"Unknown option for table: " + platform::fromUtf8(unknown.front()) + u"\n");
        return ExitUsage;
    }
    if (!checkTableColumns(table, parsed, error)) {
        writeErr(error + u"\n");
        return ExitUsage;
    }
    printTable(table, parsed.header < 0 ? true : parsed.header != 0, parsed);
    return ExitOk;
}

// What the tree commands ask of a format: the node a path names (with the attribute, for XML),
// the node a table starts from when no path is given, and the record table over a node.
bool findNode(const JsonDocument& document, std::u16string_view path, int32_t& node,
              int32_t& subIndex) {
    node = nodeAtJsonPath(document, path);
    subIndex = -1;
    return node >= 0;
}

bool findNode(const XmlDocument& document, std::u16string_view path, int32_t& node,
              int32_t& subIndex) {
    return findXPath(document, path, node, subIndex);
}

// The JSON text of an XML subtree indents each element by its depth, so a chain nested a
// million deep would need about 10^12 characters: such a node is refused with the reason rather
// than failing for want of memory. JSON's own nesting is bounded by the parser.
constexpr uint64_t MaxCopyIndent = uint64_t{1} << 28;

bool fitsAsJson(const JsonDocument&, int32_t) {
    return true;
}

bool fitsAsJson(const XmlDocument& document, int32_t node) {
    uint64_t indent = 0;
    std::vector<std::pair<int32_t, uint64_t>> stack{{node, 0}};
    while (!stack.empty()) {
        const auto [at, level] = stack.back();
        stack.pop_back();
        indent += 4 * level; // the opening and the closing line of an object at this level
        if (indent > MaxCopyIndent) {
            return false;
        }
        for (int32_t c = document.nodes[static_cast<size_t>(at)].firstChild; c >= 0;
             c = document.nodes[static_cast<size_t>(c)].nextSibling) {
            if (document.nodes[static_cast<size_t>(c)].kind == XmlKind::Element) {
                stack.emplace_back(c, level + 1);
            }
        }
    }
    return true;
}

int32_t documentRoot(const JsonDocument& document) {
    return document.root;
}

int32_t documentRoot(const XmlDocument& document) {
    return rootElement(document);
}

int printNodeTable(const JsonDocument& document, int32_t node,
                   const std::vector<std::string>& options) {
    const JsonTableView table(&document, node, getSetting(setting::MissingAttributeValue),
                              getSetting(setting::SkipAttributesScan) != 0);
    return printRecordTable(table, options);
}

int printNodeTable(const XmlDocument& document, int32_t node,
                   const std::vector<std::string>& options) {
    const XmlTableView table(&document, node, u"");
    return printRecordTable(table, options);
}

template <class Document> int runTreeCommand(const Invocation& invocation, Document& document) {
    if (invocation.command == "outline") {
        TreeTableView outline(&document, expandLimit());
        return printOutline(invocation, outline);
    }
    if (invocation.command == "copy") {
        CopyOptions copy;
        if (!parseCopyOptions(invocation, copy)) {
            return usage(UsageCopy);
        }
        int32_t node = -1;
        int32_t subIndex = -1;
        if (!findNode(document, copy.path, node, subIndex)) {
            return reportNoNode(copy.path);
        }
        if (copy.format == 0 && !fitsAsJson(document, node)) {
            writeErr(u"The node is nested too deeply to be written as JSON.\n");
            return ExitLoadFailed;
        }
        TreeTableView outline(&document, expandLimit());
        return printCopy(outline, node, subIndex, copy.format);
    }
    if (invocation.command == "table") {
        std::u16string path;
        bool hasPath = false;
        std::vector<std::string> rest;
        if (!takeNodeOption(invocation, path, hasPath, rest)) {
            return usage(u"Usage: mirovel [--ini FILE] table FILE [--node PATH] [OPTIONS]\n");
        }
        int32_t node = documentRoot(document);
        if (hasPath) {
            // A table stands on an element: an attribute's path names no table.
            int32_t subIndex = -1;
            if (!findNode(document, path, node, subIndex) || subIndex >= 0) {
                return reportNoNode(path);
            }
        } else {
            const RecordArray records = findRecordArray(document);
            if (records.node >= 0) {
                node = records.node;
            }
        }
        return printNodeTable(document, node, rest);
    }
    return ExitUsage;
}

} // namespace

bool isTreeCommand(std::string_view command) {
    return command == "outline" || command == "table" || command == "copy";
}

int runJsonTreeCommand(const Invocation& invocation, JsonDocument& document) {
    return runTreeCommand(invocation, document);
}

int runXmlTreeCommand(const Invocation& invocation, XmlDocument& document) {
    return runTreeCommand(invocation, document);
}

} // namespace mv::cli
