// Outline and record-table benchmarks over generated JSON and XML documents of about 500 MB:
// outline construction, expand all, a name filter, the host's search and a 1 M-object table.
#include "bench_support.h"

#include "table/json_table_view.h"
#include "table/record_array.h"
#include "table/tree_table_view.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace mv;

// Widens one char to one UTF-16 unit, which is right for ASCII alone: a byte of 0x80 or more would
// need real decoding. The generators here append nothing else.
void appendAscii(std::u16string& out, const std::string& text) {
    for (const char c : text) {
        out += static_cast<char16_t>(c);
    }
}

// An array of records with a few scalars, a small array and a nested object: 10 nodes each.
std::u16string generateJson(size_t targetBytes, size_t& records) {
    std::u16string text;
    // The target is compared with text.size(), so it counts UTF-16 units; 500e6 of them take about
    // 1 GB. The loop overshoots by less than one record, which the extra 256 units cover without a
    // second allocation.
    text.reserve(targetBytes + 256);
    text += u"[";
    records = 0;
    while (text.size() < targetBytes) {
        const std::string n = std::to_string(records);
        // Record 0 has no comma before it, so the array stays valid JSON.
        std::string record = records ? ",\n" : "\n";
        // The remainders vary the values while keeping them reproducible: record 999 gets price
        // 2.25, active false, tag49 and w 39.
        record += "{\"id\":" + n + ",\"name\":\"product number " + n +
                  "\",\"price\":" + std::to_string(records % 997) +
                  ".25,\"active\":" + (records % 3 ? "true" : "false") +
                  ",\"tags\":[\"red\",\"tag" + std::to_string(records % 50) +
                  "\"],\"dims\":{\"w\":" + std::to_string(records % 40) + ",\"h\":7}}";
        appendAscii(text, record);
        ++records;
    }
    text += u"\n]";
    return text;
}

// Repeated elements with attributes, text children and a nested list: 10 nodes and 2
// attributes each.
std::u16string generateXml(size_t targetBytes, size_t& records) {
    std::u16string text;
    text.reserve(targetBytes + 256);
    appendAscii(text, "<?xml version=\"1.0\"?>\n<catalog>\n");
    records = 0;
    // The size is checked before each item, so the last one is written whole and the closing tag
    // still follows. Item 1000 gets kind k6 and price 3.25.
    while (text.size() < targetBytes) {
        const std::string n = std::to_string(records);
        appendAscii(text, "<item id=\"" + n + "\" kind=\"k" + std::to_string(records % 7) +
                              "\"><name>product number " + n + "</name><price>" +
                              std::to_string(records % 997) +
                              ".25</price><tags><tag>red</tag><tag>blue</tag></tags></item>\n");
        ++records;
    }
    appendAscii(text, "</catalog>\n");
    return text;
}

double millis(double seconds) {
    return seconds * 1000.0;
}

// Times a single call, for work that uses up its input or changes state and so cannot simply be
// repeated as bestSeconds does.
template <typename Fn> double onceSeconds(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

} // namespace

int main() {
    const double scale = bench::sizeScale();
    const size_t targetBytes = static_cast<size_t>(500e6 * scale);

    // ---- JSON ----
    {
        size_t records = 0;
        std::u16string text = generateJson(targetBytes, records);
        // Taken before the parse, which moves the text away. The text is ASCII, so its unit count
        // equals its size in UTF-8 bytes.
        const double megabytes = static_cast<double>(text.size()) / 1e6;
        JsonDocument document;
        const double parse =
            onceSeconds([&] { parseJsonText(document, std::move(text), false, 0); });
        const size_t nodes = document.nodes.size();
        std::printf("json: %.0f MB, %zu records, %zu nodes, parsed in %.2f s\n", megabytes, records,
                    nodes, parse);

        // The outline is a temporary inside the lambda, so the figure covers its destruction as
        // well as its construction.
        const double build = bench::bestSeconds(3, [&] { TreeTableView outline(&document, 120); });
        bench::report("outline.build.json", millis(build), "ms", {});

        // This outline stays alive for the steps below, which depend on the state the step before
        // leaves behind.
        TreeTableView outline(&document, 120);
        // Collapsing first gives every round rows to expand again; without it rounds two and three
        // would start from an expanded outline. The time of collapseAll is part of the figure.
        const double expandAll = bench::bestSeconds(3, [&] {
            outline.collapseAll();
            outline.expandAll();
        });
        std::printf("  expand all: %d rows, capped %d\n", outline.rowCount(), outline.capped());
        bench::report("outline.expand-all", expandAll, "s", {});

        // The filter is cleared in each round so that setting "price" is a change every time. Both
        // calls are timed, and the last one leaves the filter set for the row count printed next.
        const double filter = bench::bestSeconds(2, [&] {
            outline.setOutlineFilter(0, u"", false);
            outline.setOutlineFilter(0, u"price", false);
        });
        // Seconds become nanoseconds per node: 0.5 s over 50 million nodes prints 10.0.
        std::printf("  name filter 'price' over %zu nodes: %d rows (%.1f ns per node)\n", nodes,
                    outline.rowCount(), filter * 1e9 / static_cast<double>(nodes));
        bench::report("outline.filter", filter, "s", {});
        // Removes the name filter before the search, which would otherwise begin on a filtered
        // outline.
        outline.setOutlineFilter(0, u"", false);

        // Collapsing happens outside the timing here, unlike in the expand-all step.
        outline.collapseAll();
        const double search = onceSeconds([&] { outline.expandMatches(u"number 77777"); });
        std::printf("  search 'number 77777' over %zu nodes: %d rows\n", nodes, outline.rowCount());
        bench::report("outline.expand-matches", search, "s", {});

        const double findRecords = onceSeconds([&] { (void)findRecordArray(document); });
        std::printf("  findRecordArray: %.1f ms\n", millis(findRecords));
    }

    // ---- XML ----
    {
        // The JSON block has ended by now, so its document and outline are freed before the XML
        // text is built.
        size_t records = 0;
        std::u16string text = generateXml(targetBytes, records);
        const double megabytes = static_cast<double>(text.size()) / 1e6;
        XmlDocument document;
        const double parse = onceSeconds([&] { parseXmlText(document, std::move(text)); });
        std::printf("xml: %.0f MB, %zu records, %zu nodes, %zu attributes, parsed in %.2f s\n",
                    megabytes, records, document.nodes.size(), document.attributes.size(), parse);
        const double build = bench::bestSeconds(3, [&] { TreeTableView outline(&document, 120); });
        bench::report("outline.build.xml", millis(build), "ms", {});
    }

    // ---- 1 M-object record table ----
    {
        size_t records = 0;
        std::u16string text;
        // The longest record, with a six-digit number, takes 65 units, so a million of them fit in
        // the 80 million reserved. This table ignores the size scale.
        text.reserve(80000000);
        text += u"[";
        for (records = 0; records < 1000000; ++records) {
            const std::string n = std::to_string(records);
            appendAscii(text, (records ? ",{\"id\":" : "{\"id\":") + n + ",\"name\":\"n" + n +
                                  "\",\"price\":1.5,\"ok\":true,\"note\":null}");
        }
        text += u"]";
        JsonDocument document;
        parseJsonText(document, std::move(text), false, 0);
        const double table = bench::bestSeconds(3, [&] {
            JsonTableView view(&document, document.root, u"N/A", false);
            // The view is expected to have one row more than the million records. A mismatch is
            // printed and the timing goes on, so look for that message before using the figure.
            if (view.rowCount() != 1000001) {
                std::printf("unexpected row count %d\n", view.rowCount());
            }
        });
        bench::report("records.json-1m", millis(table), "ms", {});
    }
    return 0;
}
