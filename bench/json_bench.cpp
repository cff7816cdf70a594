// JSON benchmarks: decode plus parse beside simdjson (DOM) and RapidJSON, and the pretty writer.
#include "bench_support.h"

#include "platform/platform.h"
#include "text/file_io.h"
#include "text/text_encoding.h"
#include "json/json_document.h"
#include "json/json_writer.h"

#ifdef MV_HAVE_SIMDJSON
#include <simdjson.h>
#endif
#ifdef MV_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mv::bench::bestSeconds;

// One record as an API dump would hold it: ids, names with escapes and non-ASCII text,
// numbers, booleans, null, a nested object and a small array.
int record(char* buffer, size_t size, unsigned i, bool pretty) {
    const char* format =
        pretty ? "    {\n"
                 "      \"id\": %u,\n"
                 "      \"name\": \"user \\\"%u\\\" caf\xC3\xA9\",\n"
                 "      \"score\": %u.%02u,\n"
                 "      \"active\": %s,\n"
                 "      \"parent\": null,\n"
                 "      \"tags\": [\"alpha\", \"beta\", \"\xE4\xB8\x96\xE7\x95\x8C\"],\n"
                 "      \"geo\": {\"lat\": -%u.125, \"lon\": %u.5e-3}\n"
                 "    }"
               : "{\"id\":%u,\"name\":\"user \\\"%u\\\" caf\xC3\xA9\",\"score\":%u.%02u,"
                 "\"active\":%s,\"parent\":null,\"tags\":[\"alpha\",\"beta\","
                 "\"\xE4\xB8\x96\xE7\x95\x8C\"],\"geo\":{\"lat\":-%u.125,\"lon\":%u.5e-3}}";
    return std::snprintf(buffer, size, format, i, i, i % 1000, i % 100,
                         (i & 1) != 0 ? "true" : "false", i % 90, i % 180);
}

// About `size` bytes of pretty JSON (an object holding one array of records) or of JSON
// Lines; made once and kept in the data folder.
std::string generated(size_t size, bool lines, std::string& path) {
    path = mv::bench::dataDir() + (lines ? "/jsonl-generated-" : "/json-generated-") +
           std::to_string(size >> 20) + (lines ? "m.jsonl" : "m.json");
    std::string bytes;
    if (mv::bench::readFile(path, bytes) && bytes.size() >= size)
        return bytes;
    bytes.clear();
    bytes.reserve(size + 4096);
    if (!lines)
        bytes += "{\n  \"records\": [\n";
    char buffer[1024];
    for (unsigned i = 0; bytes.size() < size; ++i) {
        if (!lines && i > 0)
            bytes += ",\n";
        const int n = record(buffer, sizeof buffer, i, !lines);
        bytes.append(buffer, size_t(n));
        if (lines)
            bytes += '\n';
    }
    if (!lines)
        bytes += "\n  ]\n}\n";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// About `size` bytes of pretty JSON whose records array comes after a preamble of about 40% of
// the text: an object of the same records under keys, nested too deep to be sliced, so that
// everything before the array is parsed before any slicing starts.
std::string lateArray(size_t size, std::string& path) {
    path = mv::bench::dataDir() + "/json-late-array-" + std::to_string(size >> 20) + "m.json";
    std::string bytes;
    if (mv::bench::readFile(path, bytes) && bytes.size() >= size)
        return bytes;
    bytes.clear();
    bytes.reserve(size + 4096);
    bytes += "{\n  \"meta\": {\n";
    char buffer[1024];
    unsigned i = 0;
    for (; bytes.size() < size / 5 * 2; ++i) {
        if (i > 0)
            bytes += ",\n";
        bytes += "    \"r" + std::to_string(i) + "\": ";
        const int n = record(buffer, sizeof buffer, i, true);
        // Without the record's own indentation, which the key has taken.
        bytes.append(buffer + 4, size_t(n) - 4);
    }
    bytes += "\n  },\n  \"records\": [\n";
    for (unsigned first = i; bytes.size() < size; ++i) {
        if (i > first)
            bytes += ",\n";
        const int n = record(buffer, sizeof buffer, i, true);
        bytes.append(buffer, size_t(n));
    }
    bytes += "\n  ]\n}\n";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// What the loader does after reading: decode, then parse.
bool decodeAndParse(const std::string& bytes, bool lines, mv::JsonDocument& doc) {
    mv::TextEncoding encoding{u"UTF-8", false, 0};
    std::u16string text = mv::decodeText(bytes.data(), bytes.size(), mv::DecodeOptions{}, encoding);
    doc.encoding = encoding;
    return mv::parseJsonText(doc, std::move(text), lines, 0);
}

// The child of peakOfLoadInChild: one load of the file, as the viewer loads it.
int measurePeak(const char* path) {
    return mv::bench::printPeakOf(
        [](const std::string& file) {
            std::u16string error;
            return mv::loadJsonDocument(mv::platform::fromUtf8(file), 0, 0, mv::DecodeOptions{},
                                        error) != nullptr;
        },
        path, "{\"a\": [1, \"b\", true, null, {\"c\": 2.5}]}\n");
}

void loadJob(const std::string& job, const std::string& bytes, const std::string& path, bool lines,
             int repeats) {
    const double mb = double(bytes.size()) / 1e6;
    size_t nodes = 0;
    double decodeOnly = bestSeconds(repeats, [&] {
        mv::TextEncoding encoding{u"UTF-8", false, 0};
        std::u16string text =
            mv::decodeText(bytes.data(), bytes.size(), mv::DecodeOptions{}, encoding);
        nodes = text.size();
    });
    // The parse alone, on a copy of the decoded text made outside the timing, so that the
    // split of the load between decoding and parsing shows.
    double parseOnly = 1e300;
    {
        mv::TextEncoding encoding{u"UTF-8", false, 0};
        const std::u16string decoded =
            mv::decodeText(bytes.data(), bytes.size(), mv::DecodeOptions{}, encoding);
        for (int i = 0; i < repeats; ++i) {
            std::u16string text = decoded;
            mv::JsonDocument doc;
            const auto start = std::chrono::steady_clock::now();
            mv::parseJsonText(doc, std::move(text), lines, 0);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            parseOnly = took.count() < parseOnly ? took.count() : parseOnly;
        }
    }
    const double ours = bestSeconds(repeats, [&] {
        mv::JsonDocument doc;
        if (!decodeAndParse(bytes, lines, doc))
            std::fprintf(stderr, "%s: not a valid JSON document\n", job.c_str());
        nodes = doc.nodes.size();
    });
    std::vector<std::pair<std::string, double>> peers;
#ifdef MV_HAVE_SIMDJSON
    {
        // The padded copy simdjson needs is made outside the timing; the parser is made inside
        // it, as a one-shot load would, so that its buffers are allocated like ours are.
        const simdjson::padded_string padded(bytes.data(), bytes.size());
        const double seconds = bestSeconds(repeats, [&] {
            simdjson::dom::parser parser;
            if (lines) {
                simdjson::dom::document_stream stream;
                if (parser.parse_many(padded, 1 << 20).get(stream) == simdjson::SUCCESS) {
                    size_t count = 0;
                    for (auto element : stream)
                        count += element.error() == simdjson::SUCCESS;
                    if (count == 0)
                        std::fprintf(stderr, "%s: simdjson read nothing\n", job.c_str());
                }
            } else {
                simdjson::dom::element root;
                if (parser.parse(padded).get(root) != simdjson::SUCCESS)
                    std::fprintf(stderr, "%s: simdjson refused the file\n", job.c_str());
            }
        });
        peers.emplace_back("simdjson", mb / seconds);
    }
#endif
#ifdef MV_HAVE_RAPIDJSON
    {
        const double seconds = bestSeconds(repeats, [&] {
            if (lines) {
                size_t start = 0;
                while (start < bytes.size()) {
                    size_t end = bytes.find('\n', start);
                    if (end == std::string::npos)
                        end = bytes.size();
                    if (end > start) {
                        rapidjson::Document doc;
                        doc.Parse(bytes.data() + start, end - start);
                    }
                    start = end + 1;
                }
            } else {
                rapidjson::Document doc;
                doc.Parse(bytes.data(), bytes.size());
                if (doc.HasParseError())
                    std::fprintf(stderr, "%s: RapidJSON refused the file\n", job.c_str());
            }
        });
        peers.emplace_back("rapidjson", mb / seconds);
    }
#endif
    // Peak memory of the real loader (read, decode, parse) over what was resident before.
    const double peak = path.empty() ? -1 : mv::bench::peakOfLoadInChild(path, bytes.size());
    std::printf("  %s: %.1f MB, %zu nodes, decode alone %.0f MB/s, parse alone %.0f MB/s\n",
                job.c_str(), mb, nodes, mb / decodeOnly, mb / parseOnly);
    mv::bench::report(job, mb / ours, "MB/s", peers, peak);
}

void writeJob(const std::string& bytes) {
    mv::JsonDocument doc;
    if (!decodeAndParse(bytes, false, doc))
        return;
    size_t units = 0;
    // writeJsonDocument is the pretty writer at level 0 as saving and the Source tab use it.
    const double seconds = bestSeconds(3, [&] { units = mv::writeJsonDocument(doc).size(); });
    const double mb = double(units) * 2 / 1e6;
    std::printf("  json.write-pretty: %.1f MB of UTF-16 output (%.1f M characters), %.0f M "
                "characters/s\n",
                mb, double(units) / 1e6, double(units) / 1e6 / seconds);
    mv::bench::report("json.write-pretty", mb / seconds, "MB/s", {});
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        return measurePeak(argv[2]);
    }
    // Job names on the command line run only those jobs.
    const std::vector<std::string> only(argv + 1, argv + argc);
    const auto wanted = [&only](const std::string& job) {
        return only.empty() || std::find(only.begin(), only.end(), job) != only.end();
    };
    std::printf("JSON: decode plus parse, MB/s of file (higher is better)\n");
    const char* corpus = std::getenv("MV_CORPUS_DIR");
    // The corpora sit beside the checkout, as for the tests.
    const std::string corpusDir =
        corpus != nullptr ? std::string(corpus)
                          : (fs::path(__FILE__).parent_path() / "../../shared/corpus").string();
    const char* names[] = {"twitter", "citm_catalog", "canada", "gsoc-2018"};
    for (const char* name : names) {
        if (!wanted(std::string("json.load.") + name))
            continue;
        const std::string path = corpusDir + "/simdjson-data/jsonexamples/" + name + ".json";
        std::string bytes;
        if (!mv::bench::readFile(path, bytes)) {
            std::printf("  json.load.%s: %s not found, skipped\n", name, path.c_str());
            continue;
        }
        loadJob(std::string("json.load.") + name, bytes, path, false, 20);
    }
    const size_t size = size_t(500e6 * mv::bench::sizeScale());
    if (wanted("json.load.generated") || wanted("json.write-pretty")) {
        std::string path;
        const std::string bytes = generated(size, false, path);
        if (wanted("json.load.generated"))
            loadJob("json.load.generated", bytes, path, false, 3);
        if (wanted("json.write-pretty"))
            writeJob(bytes);
    }
    if (wanted("json.load.late-array")) {
        std::string path;
        const std::string bytes = lateArray(size_t(200e6 * mv::bench::sizeScale()), path);
        loadJob("json.load.late-array", bytes, path, false, 3);
    }
    if (wanted("jsonl.load.generated")) {
        std::string path;
        const std::string bytes = generated(size, true, path);
        loadJob("jsonl.load.generated", bytes, path, true, 3);
    }
    return 0;
}
