// Copy benchmarks: a million selected rows as delimited lines, and a 100 MB subtree as JSON.
#include "bench_support.h"

#include "csv/csv_model.h"
#include "table/copy_node.h"
#include "table/copy_text.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "text/file_io.h"
#include "text/text_encoding.h"
#include "json/json_document.h"

#ifdef MV_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#endif

#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using mv::bench::bestSeconds;

// Rows of ten short cells, as an export of measurements would hold them.
std::u16string generatedTable(int32_t rows) {
    std::u16string text;
    // An estimate, not a limit: row 0 takes 55 units and the longest rows somewhat more than 64,
    // so the string may still grow.
    text.reserve(size_t(rows) * 64);
    text += u"id,name,city,code,value,ratio,flag,date,count,note\n";
    char line[256];
    for (int32_t i = 0; i < rows; ++i) {
        // Row 5 comes out as "5,user 5,City5,C00005,5.05,0.005,true,2024-06-06,5,n5". Days stop at
        // 28, so each date exists in its month.
        const int n = std::snprintf(
            line, sizeof line, "%d,user %d,City%d,C%05d,%d.%02d,0.%03d,%s,2024-%02d-%02d,%d,n%d\n",
            i, i % 5000, i % 97, i % 99991, i % 10000, i % 100, i % 1000,
            (i & 1) != 0 ? "true" : "false", i % 12 + 1, i % 28 + 1, i % 777, i % 13);
        // The iterator form of append widens each char to one UTF-16 unit, which is right only
        // while the row stays ASCII.
        text.append(line, line + n);
    }
    return text;
}

void rowsJob(int32_t rows) {
    mv::CsvModel csv;
    mv::CsvOptions options;
    options.delimiter = u',';
    if (!csv.parse(generatedTable(rows), options)) {
        std::fprintf(stderr, "copy.rows-1m: the table did not parse\n");
        return;
    }
    const mv::RowView view(&csv, true);
    std::vector<int32_t> selected(static_cast<size_t>(view.visibleRowCount()));
    // Selects every visible row in view order, by its position in the view.
    std::iota(selected.begin(), selected.end(), 0);
    std::vector<int32_t> columns(static_cast<size_t>(csv.columnCount()));
    std::iota(columns.begin(), columns.end(), 0);
    std::u16string text;
    // The text lives outside the timed lambda because its size sets the memcpy length and the
    // printed megabytes. A failed copy is only reported on stderr, and the job goes on.
    const double ours = bestSeconds(3, [&] {
        if (!mv::rowsCopyText(view, selected, columns, u'\t', text)) {
            std::fprintf(stderr, "copy.rows-1m: no memory for the text\n");
        }
    });
    // The floor: the same number of units copied once, as the clipboard copy does.
    std::u16string target(text.size(), u'\0');
    // Building the target filled it with zeros, so its memory is allocated and touched before the
    // timing starts.
    const double memcpySeconds = bestSeconds(
        3, [&] { std::memcpy(target.data(), text.data(), text.size() * sizeof(char16_t)); });
    std::printf("  (%d rows of %d columns, %.0f MB of text)\n", view.visibleRowCount(),
                csv.columnCount(), double(text.size() * 2) / 1e6);
    mv::bench::report("copy.rows-1m", ours, "s", {{"memcpy", memcpySeconds}});
}

// An object holding one array of records, about `size` bytes of JSON.
std::string generatedJson(size_t size) {
    std::string bytes;
    bytes.reserve(size + 4096);
    bytes += "{\"records\": [";
    char record[512];
    // The size is tested before each record, so the result overshoots by at most one record and
    // the closing "]}", which the extra 4096 bytes reserved cover. A size of 13 or less, the
    // length of the opening text, gives an empty but valid array.
    for (unsigned i = 0; bytes.size() < size; ++i) {
        const int n = std::snprintf(
            record, sizeof record,
            "%s{\"id\": %u, \"name\": \"user \\\"%u\\\" caf\xC3\xA9\", \"score\": %u.%02u, "
            "\"active\": %s, \"tags\": [\"alpha\", \"beta\"], \"geo\": {\"lat\": -%u.125}}",
            i > 0 ? ", " : "", i, i, i % 1000, i % 100, (i & 1) != 0 ? "true" : "false", i % 90);
        bytes.append(record, size_t(n));
    }
    bytes += "]}";
    return bytes;
}

void nodeJob(size_t size) {
    const std::string bytes = generatedJson(size);
    // Megabytes of the UTF-8 source, the base of both rates below, whatever the size of the text
    // each writer produces.
    const double mb = double(bytes.size()) / 1e6;
    mv::TextEncoding encoding{u"UTF-8", false, 0};
    mv::JsonDocument doc;
    if (!mv::parseJsonText(
            doc, mv::decodeText(bytes.data(), bytes.size(), mv::DecodeOptions{}, encoding), false,
            0)) {
        std::fprintf(stderr, "copy.node-json-100mb: not a valid JSON document\n");
        return;
    }
    const mv::TreeTableView outline(&doc, 2);
    // The row of "records": the subtree of nearly the whole file, as "Copy node as" JSON.
    int32_t row = -1;
    // Stops at the first row whose first cell is exactly "records".
    for (int32_t i = 0; i < outline.rowCount() && row < 0; ++i) {
        if (outline.cellText(i, 0) == u"records") {
            row = i;
        }
    }
    std::u16string text;
    const double ours = bestSeconds(3, [&] {
        if (!mv::nodesCopyText(outline, {row}, 0, text)) {
            std::fprintf(stderr, "copy.node-json-100mb: no memory for the text\n");
        }
    });
    std::vector<std::pair<std::string, double>> peers;
#ifdef MV_HAVE_RAPIDJSON
    {
        rapidjson::Document peer;
        // Parsed outside the timing, so the peer's figure covers writing alone, as ours does.
        peer.Parse(bytes.data(), bytes.size());
        // A new buffer for each run makes its growth part of the measured time.
        const double seconds = bestSeconds(3, [&] {
            rapidjson::StringBuffer buffer;
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
            peer["records"].Accept(writer);
        });
        peers.emplace_back("rapidjson-pretty", mb / seconds);
    }
#endif
    std::printf("  (%.0f MB of JSON, %.0f MB of copied text)\n", mb, double(text.size() * 2) / 1e6);
    mv::bench::report("copy.node-json-100mb", mb / ours, "MB/s", peers);
}

} // namespace

int main() {
    const double scale = mv::bench::sizeScale();
    // Scale 0.5 gives 500000 rows here and 50 MB below, under unchanged job names. The table and
    // its copies are freed on return, before the JSON is generated.
    rowsJob(static_cast<int32_t>(1000000 * scale));
    nodeJob(static_cast<size_t>(100e6 * scale));
    return 0;
}
