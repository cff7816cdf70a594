// Delimited files: load end to end, parse alone, peak memory, filtering and sorting of the row
// view, beside a memchr record count with quote parity and, when built, the Rust csv crate.
#include "bench_support.h"

#include "csv/csv_model.h"
#include "doc/document_save.h"
#include "platform/platform.h"
#include "platform/slices.h"
#include "table/row_view.h"
#include "text/file_io.h"
#include "text/text_encoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using mv::bench::bestSeconds;
using mv::bench::report;

constexpr double MB = 1e6;
constexpr int Columns = 20;

const char* const Words[] = {"alpha",  "bravo",    "charlie", "delta",  "echo",    "foxtrot",
                             "golf",   "hotel",    "india",   "juliet", "kilo",    "lima",
                             "mike",   "november", "oscar",   "papa",   "quebec",  "romeo",
                             "sierra", "tango",    "uniform", "victor", "whiskey", "xray",
                             "yankee", "zulu",     "Ab",      "ab12"};
constexpr size_t WordCount = sizeof Words / sizeof Words[0];

// One generated record of 20 columns: ids, words, decimals and small numbers; about one text
// field in ten quoted with the delimiter inside, some with doubled quotes or a line break.
void appendRecord(std::string& out, std::mt19937& random, uint64_t id, char delimiter) {
    for (int c = 0; c < Columns; ++c) {
        if (c > 0) {
            out += delimiter;
        }
        const int kind = c % 5;
        if (c == 0) {
            out += std::to_string(id);
        } else if (kind == 1 || kind == 3) {
            const unsigned r = random() % 100;
            const char* word = Words[random() % WordCount];
            if (r < 10) {
                out += '"';
                out += word;
                out += delimiter;
                out += ' ';
                out += Words[random() % WordCount];
                if (r == 0) {
                    out += " \"\"quoted\"\"";
                } else if (r == 1) {
                    out += "\r\nnext line";
                }
                out += '"';
            } else {
                out += word;
            }
        } else if (kind == 2) {
            out += std::to_string(random() % 100000);
            out += '.';
            out += std::to_string(random() % 100);
        } else {
            out += std::to_string(random() % 1000);
        }
    }
    out += "\r\n";
}

// A generated file of about `size` bytes in the bench data folder, made once.
std::string generatedFile(const char* name, size_t size, char delimiter) {
    const std::string path = mv::bench::dataDir() + "/" + name;
    std::error_code error;
    if (std::filesystem::file_size(path, error) >= size && !error) {
        return path;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::mt19937 random(7);
    std::string block;
    uint64_t id = 0;
    size_t written = 0;
    block = "id";
    for (int c = 1; c < Columns; ++c) {
        block += delimiter;
        block += "col" + std::to_string(c);
    }
    block += "\r\n";
    while (written < size) {
        while (block.size() < (4u << 20)) {
            appendRecord(block, random, ++id, delimiter);
        }
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
        block.clear();
    }
    return path;
}

size_t scaled(double bytes) {
    return static_cast<size_t>(bytes * mv::bench::sizeScale());
}

// The practical limit of any record index: read the bytes, find line breaks with memchr and
// count quotes on the way so that breaks inside quotes do not end a record.
uint64_t memchrRecords(const std::string& path) {
    std::string bytes;
    std::u16string error;
    mv::readWholeFile(mv::platform::fromUtf8(path), 0, bytes, error);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    uint64_t records = 0;
    bool inQuotes = false;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (lineEnd == nullptr) {
            lineEnd = end;
        }
        for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '"', lineEnd - q)));
             ++q) {
            inQuotes = !inQuotes;
        }
        if (!inQuotes) {
            ++records;
        }
        p = lineEnd + 1;
    }
    return records;
}

// The Rust csv crate's record reader, built once from Debian's packaged crate sources
// (librust-csv-dev) without network access; empty when that is not possible here.
std::string rustCsvTool() {
#ifdef _WIN32
    return ""; // a Windows program has no cargo to build it with
#endif
    const char* given = std::getenv("MV_RUST_CSV_COUNT");
    if (given != nullptr && *given != 0) {
        return std::filesystem::exists(given) ? given : "";
    }
    std::error_code error;
    bool haveCrate = false;
    for (const auto& entry :
         std::filesystem::directory_iterator("/usr/share/cargo/registry", error)) {
        haveCrate = haveCrate || entry.path().filename().string().rfind("csv-1.", 0) == 0;
    }
    if (!haveCrate || std::system("cargo --version > /dev/null 2>&1") != 0) {
        return "";
    }
    const std::string dir = mv::bench::dataDir() + "/rust-csv-peer";
    const std::string tool = dir + "/target/release/csv-count";
    if (std::filesystem::exists(tool)) {
        return tool;
    }
    std::filesystem::create_directories(dir + "/src");
    std::filesystem::create_directories(dir + "/.cargo");
    std::ofstream(dir + "/Cargo.toml") << "[package]\nname = \"csv-count\"\nversion = \"0.1.0\"\n"
                                          "edition = \"2018\"\n\n[dependencies]\ncsv = \"1.1\"\n\n"
                                          "[profile.release]\nopt-level = 3\n";
    std::ofstream(dir + "/.cargo/config.toml")
        << "[source.crates-io]\nreplace-with = \"debian\"\n\n[source.debian]\n"
           "directory = \"/usr/share/cargo/registry\"\n";
    std::ofstream(dir + "/src/main.rs")
        << "fn main() {\n"
           "    let args: Vec<String> = std::env::args().collect();\n"
           "    let delimiter = if args.len() > 2 && args[2] == \"tab\" { b'\\t' } else { b',' };\n"
           "    let mut reader = csv::ReaderBuilder::new().has_headers(false).flexible(true)\n"
           "        .delimiter(delimiter).from_path(&args[1]).expect(\"open\");\n"
           "    let mut record = csv::ByteRecord::new();\n"
           "    let (mut records, mut fields) = (0u64, 0u64);\n"
           "    while reader.read_byte_record(&mut record).expect(\"read\") {\n"
           "        records += 1;\n"
           "        fields += record.len() as u64;\n"
           "    }\n"
           "    println!(\"{} {}\", records, fields);\n"
           "}\n";
    const std::string build =
        "cd '" + dir + "' && cargo build --release --offline -q > /dev/null 2>&1";
    if (std::system(build.c_str()) != 0 || !std::filesystem::exists(tool)) {
        std::printf("  (rust-csv peer not built: cargo could not build it offline)\n");
        return "";
    }
    return tool;
}

double rustCsvMBs(const std::string& path, double fileMB, bool tab) {
    static const std::string tool = rustCsvTool();
    if (tool.empty()) {
        return -1;
    }
    const std::string command =
        "'" + tool + "' '" + path + "'" + (tab ? " tab" : "") + " > /dev/null";
    const double seconds = bestSeconds(2, [&] {
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "rust csv peer failed\n");
        }
    });
    return fileMB / seconds;
}

void loadJob(const char* job, const std::string& path, bool tab, bool withParse) {
    const double fileMB = static_cast<double>(std::filesystem::file_size(path)) / MB;
    const std::u16string path16 = mv::platform::fromUtf8(path);
    mv::CsvOptions options;
    double peak = 0;
    // The page faults of the last load (each load gets fresh memory from the system, as a
    // viewer's first load does), and the time of the load without its teardown.
    mv::bench::PageFaults faults;
    double best = 1e300;
    bestSeconds(2, [&] {
        mv::bench::releaseFreedMemory();
        mv::bench::resetPeak();
        std::u16string error;
        const mv::bench::PageFaults before = mv::bench::pageFaults();
        const auto start = std::chrono::steady_clock::now();
        auto model = mv::loadCsvDocument(path16, 0, options, mv::DecodeOptions{}, error);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const mv::bench::PageFaults after = mv::bench::pageFaults();
        if (!model) {
            std::fprintf(stderr, "%s: %s\n", job, mv::platform::toUtf8(error).c_str());
            std::exit(1);
        }
        best = std::min(best, took.count());
        faults = {after.minor - before.minor, after.major - before.major};
        peak = static_cast<double>(mv::bench::peakBytes()) / (fileMB * MB);
    });
    const double seconds = best;
    std::vector<std::pair<std::string, double>> peers;
    uint64_t records = 0;
    const double memchrSeconds = bestSeconds(2, [&] { records = memchrRecords(path); });
    peers.emplace_back("memchr-quote", fileMB / memchrSeconds);
    const double rust = rustCsvMBs(path, fileMB, tab);
    if (rust > 0) {
        peers.emplace_back("rust-csv", rust);
    }
    // The physical yardstick: the file's bytes copied on every core a sliced job may use.
    const auto cores =
        static_cast<int32_t>(std::min<size_t>(mv::detail::usableCores(), mv::detail::MaxThreads));
    {
        std::string bytes;
        std::u16string error;
        mv::readWholeFile(path16, 0, bytes, error);
        peers.emplace_back("memcpy-cores",
                           mv::bench::memcpyCoresMBs(bytes.data(), bytes.size(), cores));
    }
    report(job, fileMB / seconds, "MB/s", peers, peak,
           {{"cores", cores},
            {"minflt", static_cast<double>(faults.minor)},
            {"majflt", static_cast<double>(faults.major)}});
    if (!withParse) {
        return;
    }

    // Where the load's time goes, in its two steps with fresh memory as the load has it (the
    // streamed read and decode, then the parse), then the parse alone over the decoded text, then
    // the row view over the model.
    std::u16string text;
    {
        mv::bench::releaseFreedMemory();
        std::u16string error;
        mv::TextEncoding encoding;
        const auto readStart = std::chrono::steady_clock::now();
        mv::readDecodedFile(path16, 0, mv::DecodeOptions{}, text, encoding, error);
        const auto readEnd = std::chrono::steady_clock::now();
        std::u16string copy = text; // the parse takes its text over; the jobs below need it
        const auto parseStart = std::chrono::steady_clock::now();
        mv::CsvModel parsed;
        parsed.parse(std::move(copy), options);
        const auto parseEnd = std::chrono::steady_clock::now();
        std::printf("  (of the load: read and decode %.0f MB/s, parse %.0f MB/s)\n",
                    fileMB / std::chrono::duration<double>(readEnd - readStart).count(),
                    fileMB / std::chrono::duration<double>(parseEnd - parseStart).count());
    }
    mv::CsvModel model;
    double bestParse = 1e300;
    for (int i = 0; i < 3; ++i) {
        model.parse(std::u16string(), options); // the previous text goes before the next copy
        std::u16string copy = text;
        const auto start = std::chrono::steady_clock::now();
        model.parse(std::move(copy), options);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        bestParse = std::min(bestParse, took.count());
    }
    report("csv.parse", static_cast<double>(text.size()) / MB / bestParse, "Munits/s", {});
    std::printf("  (%u records, %d columns; memchr-quote counted %llu)\n",
                static_cast<unsigned>(model.records().size()), model.columnCount(),
                static_cast<unsigned long long>(records));

    // Five runs each: a filter takes some tens of milliseconds, where another program's burst
    // on a shared machine weighs much.
    mv::RowView view(&model, true);
    view.setFilterText(1, u"ab");
    const double oneColumn = bestSeconds(5, [&] { view.rebuild(); });
    std::printf("  (filter-1col keeps %d of %d rows)\n", view.visibleRowCount(),
                model.rowCount() - 1);
    report("csv.filter-1col", oneColumn, "s", {});
    view.setFilterText(4, u">500");
    const double twoColumns = bestSeconds(5, [&] { view.rebuild(); });
    std::printf("  (filter-2col keeps %d rows)\n", view.visibleRowCount());
    report("csv.filter-2col", twoColumns, "s", {});
    // What every sliced job pays besides its work: starting and joining its threads (under Wine
    // each start is a round of requests to the Wine server).
    const int32_t slices = mv::detail::sliceCount(static_cast<size_t>(model.rowCount()),
                                                  mv::RowView::ParallelRows / 2);
    const double threads = bestSeconds(5, [&] { mv::detail::runSlices(slices, [](int32_t) {}); });
    std::printf("  (starting and joining the %d threads of a sliced job: %.2f ms)\n", slices,
                threads * 1e3);
}

void sortJobs() {
    const size_t rows = std::max<size_t>(1000, scaled(1e6));
    std::mt19937 random(11);
    std::string bytes = "id,name,value\n";
    for (size_t i = 0; i < rows; ++i) {
        bytes += std::to_string(i) + ',' + Words[random() % WordCount] +
                 std::to_string(random() % 1000) + ',' + std::to_string(random() % 1000000) + '.' +
                 std::to_string(random() % 100) + '\n';
    }
    mv::TextEncoding encoding;
    mv::CsvModel model;
    model.parse(mv::decodeText(bytes.data(), bytes.size(), mv::DecodeOptions{}, encoding), {});
    mv::RowView view(&model, true);
    const double text = bestSeconds(3, [&] { view.setSort(1, 1); });
    report("csv.sort-text", text, "s", {});
    const double number = bestSeconds(3, [&] { view.setSort(2, 1); });
    report("csv.sort-number", number, "s", {});
}

// Saving a loaded file with 1000 edited cells spread over it, the re-read of the written text
// included, beside writing the same file's bytes through the same safe write.
void saveJob(const std::string& path) {
    const double fileMB = static_cast<double>(std::filesystem::file_size(path)) / MB;
    const std::u16string path16 = mv::platform::fromUtf8(path);
    const std::u16string target = mv::platform::fromUtf8(mv::bench::dataDir() + "/csv-save.csv");
    std::u16string error;
    auto model = mv::loadCsvDocument(path16, 0, mv::CsvOptions{}, mv::DecodeOptions{}, error);
    if (!model) {
        std::fprintf(stderr, "csv.save-1g: %s\n", mv::platform::toUtf8(error).c_str());
        std::exit(1);
    }
    const mv::CsvOptions readOptions = model->options();
    const int32_t rows = model->rowCount();
    const double seconds = bestSeconds(2, [&] {
        for (int32_t i = 0; i < 1000; ++i) {
            const int32_t row = 1 + static_cast<int32_t>(static_cast<int64_t>(rows - 1) * i / 1000);
            model->setCell(row, 3,
                           u"edited " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
        }
        if (!mv::saveCsvDocument(*model, target, readOptions) || model->modified()) {
            std::fprintf(stderr, "csv.save-1g: the save failed\n");
            std::exit(1);
        }
    });
    std::string bytes;
    mv::bench::readFile(path, bytes);
    const double write = bestSeconds(2, [&] { mv::writeFileSafely(target, bytes); });
    mv::platform::deleteFile(target);
    report("csv.save-1g", fileMB / seconds, "MB/s", {{"safe-write", fileMB / write}});
}

} // namespace

// Arguments name the groups to run ("load", "sort", "save"); without any, all of them run.
int main(int argc, char** argv) {
    const auto wanted = [&](const char* group) {
        if (argc < 2) {
            return true;
        }
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], group) == 0) {
                return true;
            }
        }
        return false;
    };
    if (!wanted("load")) {
        if (wanted("sort")) {
            sortJobs();
        }
        if (wanted("save")) {
            saveJob(generatedFile("csv-bench.csv", scaled(1e9), ','));
        }
        return 0;
    }
    const size_t size = scaled(1e9);
    std::printf("generating %.0f MB inputs...\n", static_cast<double>(size) / MB);
    const std::string csv = generatedFile("csv-bench.csv", size, ',');
    const std::string tsv = generatedFile("csv-bench.tsv", size, '\t');
    loadJob("csv.load", csv, false, true);
    loadJob("tsv.load", tsv, true, false);
    if (wanted("sort")) {
        sortJobs();
    }
    if (wanted("save")) {
        saveJob(csv);
    }
    return 0;
}
