// The Source view's line index plus lexer states over 16 M-unit JSON, XML and CSV texts, beside
// a plain count of line feeds over the same text.
#include "bench_support.h"

#include "doc/source_lexer.h"
#include "doc/source_lines.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace {

// The scale applies to UTF-16 units: 0.1 gives 1.6 million.
size_t targetUnits() {
    return static_cast<size_t>(16000000 * mv::bench::sizeScale());
}

// Copies char by char without decoding, so the input must be ASCII, as the texts built below are.
std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Pretty-printed records with keys, strings, numbers, keywords and now and then a comment.
std::u16string jsonText(size_t units) {
    // The fixed seed gives the same text on every run, which keeps timings comparable.
    std::mt19937 random(3);
    std::string text = "[\n";
    for (int i = 0; text.size() < units; ++i) {
        text += "  {\n    \"id\": " + std::to_string(i) + ",\n    \"name\": \"Station " +
                std::to_string(random() % 9000) +
                "\",\n    \"open\": " + (random() % 2 ? "true" : "false") + ",\n    \"lat\": 55." +
                std::to_string(random() % 10000) + ",\n    \"note\": \"a \\\"quoted\\\" /* word\"";
        // Records 0, 50, 100 and so on carry a comment over two lines, so lexer state has to pass
        // from one line to the next.
        text += i % 50 == 0 ? "\n    /* a comment\n       over two lines */\n  },\n" : "\n  },\n";
    }
    // The loop ends at or above the target, so this only cuts. The text may stop inside a record,
    // which is enough for lexing but not for a parser.
    text.resize(units);
    return widen(text);
}

std::u16string xmlText(size_t units) {
    std::mt19937 random(4);
    std::string text = "<?xml version=\"1.0\"?>\n<stations>\n";
    for (int i = 0; text.size() < units; ++i) {
        text += "  <station id=\"" + std::to_string(i) + "\" open='yes'>\n    <name>Station " +
                std::to_string(random() % 9000) + "</name>\n    <lat>55." +
                std::to_string(random() % 10000) + "</lat>\n";
        // Every 50th station adds a comment that crosses a line end and a CDATA section with a
        // bare "<".
        text += i % 50 == 0 ? "    <!-- a comment\n    over two lines -->\n    "
                              "<![CDATA[x < y]]>\n  </station>\n"
                            : "  </station>\n";
    }
    text.resize(units);
    return widen(text);
}

std::u16string csvText(size_t units) {
    std::mt19937 random(5);
    std::string text = "id,name,country,latitude,riders,comment\r\n";
    for (int i = 0; text.size() < units; ++i) {
        // Every 11th row ends in a quoted field with doubled quotes and a line break inside, so
        // one row covers two source lines.
        text += std::to_string(i) + ",Station " + std::to_string(random() % 9000) + ",Denmark,55." +
                std::to_string(random() % 10000) + "," + std::to_string(random() % 40000) +
                (i % 11 == 0 ? ",\"said \"\"hello\"\",\r\nleft\"\r\n" : ",none\r\n");
    }
    text.resize(units);
    return widen(text);
}

void run(const char* name, mv::SourceLanguage language, const std::u16string& text) {
    size_t lineCount = 0;
    // Both steps are timed together, since the states are built from the line index. The line
    // count leaves the lambda for the printout.
    const double ours = mv::bench::bestSeconds(5, [&] {
        const mv::SourceLines lines = mv::buildSourceLines(text, 4);
        const std::vector<uint8_t> states =
            mv::buildLineStates(text, lines, mv::SourceLexer{language, u','});
        lineCount = states.size();
    });
    size_t feeds = 0;
    const double count = mv::bench::bestSeconds(
        5, [&] { feeds = static_cast<size_t>(std::count(text.begin(), text.end(), u'\n')); });
    std::printf("%s: %zu units, %zu lines (%zu LF)\n", name, text.size(), lineCount, feeds);
    // Both figures are in milliseconds, where lower is better: 20 ms beside a 2 ms count is
    // reported as 0.10x.
    mv::bench::report(std::string("source.index-16m.") + name, ours * 1000, "ms",
                      {{"count-lf", count * 1000}});
}

} // namespace

int main() {
    const size_t units = targetUnits();
    run("json", mv::SourceLanguage::Json, jsonText(units));
    run("xml", mv::SourceLanguage::Xml, xmlText(units));
    run("csv", mv::SourceLanguage::Delimited, csvText(units));
    return 0;
}
