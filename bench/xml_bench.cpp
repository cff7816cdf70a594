// XML benchmarks: decode plus scan beside pugixml and rapidxml, and the splicing writer.
#include "bench_support.h"

#include "platform/platform.h"
#include "text/file_io.h"
#include "text/text_encoding.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"

#ifdef MV_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#ifdef MV_HAVE_RAPIDXML
#include <rapidxml/rapidxml.hpp>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mv::bench::bestSeconds;

// Records with attributes, text with entities, CDATA, comments and some non-ASCII text,
// about `size` bytes of UTF-8; made once and kept in the data folder.
std::string generated(size_t size) {
    // The name holds the size in whole MiB: 500e6 bytes gives "476m". main builds the same path
    // for the child process, so the two expressions must stay equal.
    const std::string path =
        mv::bench::dataDir() + "/xml-generated-" + std::to_string(size >> 20) + "m.xml";
    std::string bytes;
    // Sizes within one MiB share a name, so a kept file is used only if it is long enough;
    // otherwise it is made again and overwritten.
    if (mv::bench::readFile(path, bytes) && bytes.size() >= size) {
        return bytes;
    }
    bytes.clear();
    bytes.reserve(size + 4096);
    bytes += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
    char buffer[1024];
    for (unsigned i = 0; bytes.size() < size; ++i) {
        // Record 99 is a "book" at price 2.99, record 100 a "journal" at 3.00. snprintf returns
        // the full length even when it cuts the text, and that length is appended below, so a
        // longer template must still fit the buffer.
        const int n = std::snprintf(
            buffer, sizeof buffer,
            "  <item id=\"%u\" type=\"%s\" price=\"%u.%02u\">\n"
            "    <title>Title &amp; subtitle number %u</title>\n"
            "    <author lang='fr'>Caf\xC3\xA9 cr\xC3\xA8me &lt;auteur&gt; %u</author>\n"
            "    <description><![CDATA[Some <b>bold</b> & raw text for %u]]></description>\n"
            "    <!-- comment for record %u -->\n"
            "    <tags><tag>alpha</tag><tag>beta</tag><tag>\xE4\xB8\x96\xE7\x95\x8C</tag></tags>\n"
            "    <empty flag=\"yes\"/>\n"
            "  </item>\n",
            i, (i % 3) == 0 ? "book" : "journal", i % 97, i % 100, i, i, i, i);
        bytes.append(buffer, static_cast<size_t>(n));
    }
    bytes += "</catalog>\n";
    // The stream closes with this statement, so the file is complete before the child process
    // opens it by path.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// What the loader does after reading: decode, free the bytes' copy, scan.
bool decodeAndScan(const std::string& bytes, mv::XmlDocument& doc) {
    mv::DecodeOptions options;
    options.readXmlDeclaration = true;
    mv::TextEncoding encoding;
    encoding.name = u"UTF-8";
    std::u16string text = mv::decodeText(bytes.data(), bytes.size(), options, encoding);
    doc.encoding = encoding;
    // The text is moved in, which spares a second copy of the decoded document in the measured
    // time.
    return mv::parseXmlText(doc, std::move(text));
}

// The child of peakOfLoadInChild: one load of the file.
int measurePeak(const char* path) {
    // The lambda reports success by a non-null document and drops the error text. The warm-up
    // document has an attribute, a comment, an entity and a CDATA section, so that these paths
    // have run once before the measured load.
    return mv::bench::printPeakOf(
        [](const std::string& file) {
            std::u16string error;
            mv::DecodeOptions options;
            options.readXmlDeclaration = true;
            return mv::loadXmlDocument(mv::platform::fromUtf8(file), 0, options, error) != nullptr;
        },
        path, "<?xml version=\"1.0\"?>\n<a b=\"c\"><!-- d --><e>f &amp; g</e><![CDATA[h]]></a>\n");
}

// One timed call. loadJob takes the minimum itself, because it alternates between parsers and so
// cannot use bestSeconds, which repeats one function.
double secondsOf(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void loadJob(const std::string& job, const std::string& bytes, const std::string& path,
             int repeats) {
    const double mb = static_cast<double>(bytes.size()) / 1e6;
    size_t nodes = 0;
    // Each round runs every parser once, so that a busy machine slows all of them alike; the
    // best round of each counts.
    double ours = 1e300;
    // 1e300 loses to any real time, so the first round replaces it. A parser that is not built in
    // keeps this value, and its peer entry below is compiled out as well.
    double pugi = 1e300;
    double rapid = 1e300;
    for (int round = 0; round < repeats; ++round) {
        // The document is local to the lambda, so freeing it is part of the time, as it is for the
        // other two parsers.
        ours = std::min(ours, secondsOf([&] {
                            mv::XmlDocument doc;
                            if (!decodeAndScan(bytes, doc)) {
                                // An invalid document is reported but its time still counts, so a
                                // speed printed after this message does not describe a full load.
                                std::fprintf(stderr, "%s: not a valid XML document\n", job.c_str());
                            }
                            nodes = doc.nodes.size();
                        }));
#ifdef MV_HAVE_PUGIXML
        pugi = std::min(pugi, secondsOf([&] {
                            pugi::xml_document doc;
                            // load_buffer leaves the caller's bytes unchanged and works on its own
                            // copy, so each round can pass the same buffer; that copy is part of
                            // its time.
                            doc.load_buffer(bytes.data(), bytes.size());
                        }));
#endif
#ifdef MV_HAVE_RAPIDXML
        // rapidxml parses in place: each run gets a fresh copy, made outside the timing.
        std::vector<char> copy(bytes.begin(), bytes.end());
        // rapidxml expects zero-terminated text, which the plain copy of the bytes lacks.
        copy.push_back(0);
        rapid =
            std::min(rapid, secondsOf([&] {
                         rapidxml::xml_document<> doc;
                         // Catching inside the timed call lets the job go on after a refusal; the
                         // time up to the refusal is still recorded.
                         try {
                             doc.parse<0>(copy.data());
                         } catch (const rapidxml::parse_error&) {
                             std::fprintf(stderr, "%s: rapidxml refused the file\n", job.c_str());
                         }
                     }));
#endif
    }
    std::vector<std::pair<std::string, double>> peers;
#ifdef MV_HAVE_PUGIXML
    peers.emplace_back("pugixml", mb / pugi);
#endif
#ifdef MV_HAVE_RAPIDXML
    peers.emplace_back("rapidxml", mb / rapid);
#endif
    // Peak memory of the real loader (read, decode, scan), measured in a fresh process so that
    // memory freed by the timing runs above cannot hide it.
    const double peak = path.empty() ? -1 : mv::bench::peakOfLoadInChild(path, bytes.size());
    // The two halves apart: the shared decoder, and the scanner over text already decoded.
    mv::DecodeOptions options;
    options.readXmlDeclaration = true;
    std::u16string decoded;
    double decode = 1e300;
    double scan = 1e300;
    for (int round = 0; round < repeats; ++round) {
        decode = std::min(decode, secondsOf([&] {
                              mv::TextEncoding encoding;
                              decoded =
                                  mv::decodeText(bytes.data(), bytes.size(), options, encoding);
                          }));
        // The scanner takes its text by move, so each round needs a copy of the decoded text, made
        // outside the timing.
        std::u16string copy = decoded;
        mv::XmlDocument doc;
        // The document lives outside the lambda, so freeing it is not timed here. Decode alone and
        // scan alone therefore need not add up to the combined figure.
        scan = std::min(scan, secondsOf([&] { mv::parseXmlText(doc, std::move(copy)); }));
    }
    std::printf("  %s: %.1f MB, %zu nodes; decode alone %.0f MB/s, scan alone %.0f MB/s\n",
                job.c_str(), mb, nodes, mb / decode, mb / scan);
    // The figure is file bytes per second, in millions, from the fastest round. An empty path
    // gives a peak of -1, which report leaves out.
    mv::bench::report(job, mb / ours, "MB/s", peers, peak);
}

void writeJob(const std::string& bytes) {
    mv::XmlDocument doc;
    // A document that does not parse ends the job without a BENCH line.
    if (!decodeAndScan(bytes, doc)) {
        return;
    }
    // A thousand text edits spread evenly over the document.
    std::vector<int32_t> texts;
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        if (doc.nodes[i].kind == mv::XmlKind::Text) {
            texts.push_back(static_cast<int32_t>(i));
        }
    }
    const size_t edits = std::min<size_t>(1000, texts.size());
    for (size_t k = 0; k < edits; ++k) {
        // The integer arithmetic spaces the edits: with 5000 texts and 1000 edits it picks every
        // fifth, up to index 4995. With 1000 texts or fewer each is edited once, and with none the
        // loop does not run, so there is no division by zero.
        const int32_t node = texts[k * texts.size() / edits];
        // The new value contains "<", ">" and "&", so the writer has characters to escape and not
        // just text to copy.
        mv::setXmlValue(doc, mv::editTargetForNode(doc, node),
                        u"edited <" + mv::platform::fromUtf8(std::to_string(k)) + u"> & more");
    }
    size_t units = 0;
    // The edits are made once, before the timing; each of the three runs writes the same edited
    // document in full.
    const double seconds = bestSeconds(3, [&] { units = mv::writeXmlDocument(doc).size(); });
    // The output is counted in UTF-16 units of two bytes, so 250 million units count as 500 MB.
    const double mb = static_cast<double>(units) * 2 / 1e6;
    std::printf("  xml.write-edits: %zu edits, %.1f MB of UTF-16 output\n", edits, mb);
    mv::bench::report("xml.write-edits", mb / seconds, "MB/s", {});
}

} // namespace

int main(int argc, char** argv) {
    // Must come before anything is printed: the parent reads the first thing on the child's output
    // as the peak number.
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        return measurePeak(argv[2]);
    }
    const size_t size = static_cast<size_t>(500e6 * mv::bench::sizeScale());
    std::printf("XML: decode plus scan, MB/s of file (higher is better)\n");
    {
        const std::string bytes = generated(size);
        const std::string path =
            mv::bench::dataDir() + "/xml-generated-" + std::to_string(size >> 20) + "m.xml";
        loadJob("xml.load.generated", bytes, path, 3);
        writeJob(bytes);
    }
    struct RealFile {
        const char* job;
        std::string path;
    };
    // When the variable is unset, the folder is found relative to this source file's path as given
    // at compile time.
    const char* corpus = std::getenv("MV_CORPUS_DIR");
    // The corpora sit beside the checkout, as for the tests.
    const std::string corpusDir =
        corpus != nullptr ? std::string(corpus)
                          : (fs::path(__FILE__).parent_path() / "../../shared/corpus").string();
    const RealFile files[] = {
        {"xml.load.xml-rec", corpusDir + "/libxml2/valid/REC-xml-19980210.xml"},
        {"xml.load.freedesktop-mime", "/usr/share/mime/packages/freedesktop.org.xml"},
    };
    for (const RealFile& file : files) {
        std::string bytes;
        // A file that this machine does not have is skipped with a message, so the remaining jobs
        // still run.
        if (!mv::bench::readFile(file.path, bytes)) {
            std::printf("  %s: %s not found, skipped\n", file.job, file.path.c_str());
            continue;
        }
        // Forty rounds instead of three, since these inputs are far smaller than the generated one
        // and a single short run is easily disturbed.
        loadJob(file.job, bytes, file.path, 40);
    }
    return 0;
}
