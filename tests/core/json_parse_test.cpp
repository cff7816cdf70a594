// Tests of the lenient JSON parser, chunk recovery, JSON Lines, the loader and the accessors.
#include "json/json_document.h"
#include "json/json_writer.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

namespace mv {
namespace {

using test::u16;
using test::u8;

// A compact picture of a subtree: containers as {key=value,...} or [value,...], scalars as
// their source text, with the links checked on the way.
std::string describe(const JsonDocument& doc, int32_t node) {
    const JsonNode& n = doc.nodes[size_t(node)];
    if (n.kind() != JsonKind::Array && n.kind() != JsonKind::Object)
        return u8(scalarText(doc, node));
    const bool isObject = n.kind() == JsonKind::Object;
    std::string out = isObject ? "{" : "[";
    uint32_t count = 0;
    for (int32_t child = jsonFirstChild(doc, node); child >= 0;
         child = jsonNextSibling(doc, child)) {
        EXPECT_EQ(doc.nodes[size_t(child)].parent(), node);
        EXPECT_EQ(doc.nodes[size_t(child)].hasKey() != 0, isObject);
        if (count++ > 0)
            out += ",";
        if (isObject)
            out += u8(keyText(doc, child)) + "=";
        out += describe(doc, child);
    }
    EXPECT_EQ(count, n.childCount());
    return out + (isObject ? "}" : "]");
}

JsonDocument parsed(std::string_view text, bool lines = false, int32_t mode = 0,
                    bool* ok = nullptr) {
    JsonDocument doc;
    const bool result = parseJsonText(doc, u16(text), lines, mode);
    if (ok)
        *ok = result;
    return doc;
}

std::string tree(std::string_view text, bool lines = false, int32_t mode = 0) {
    bool ok = false;
    JsonDocument doc = parsed(text, lines, mode, &ok);
    if (!ok) {
        EXPECT_TRUE(doc.nodes.empty());
        EXPECT_EQ(doc.root, -1);
        return "FAIL";
    }
    return describe(doc, doc.root);
}

std::string nested(int levels, std::string_view inner = "") {
    return std::string(size_t(levels), '[') + std::string(inner) + std::string(size_t(levels), ']');
}

TEST(JsonParse, PlainDocuments) {
    struct Case {
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {"", "FAIL"},
        {"  \r\n\t ", "FAIL"},
        {"// only a comment\n/* and another */", "FAIL"},
        {"[1,2,]", "[1,2]"},
        {"{\"a\":1,}", "{a=1}"},
        {"[,1]", "FAIL"},
        {"{\"a\" 1}", "FAIL"},
        {"[1 2]", "FAIL"},
        {"[1,,2]", "FAIL"},
        {"[1,]]", "FAIL"},
        {"// head\n{\"a\" /* note */ : [true, /*x*/ null]} // tail", "{a=[true,null]}"},
        {"/* unterminated", "FAIL"},
        {"[1]/", "FAIL"},
        {"42", "42"},
        {"\"s\"", "\"s\""},
        {" false ", "false"},
        {"truex", "FAIL"},
        {"nul", "FAIL"},
        {"{\"a\":1,\"a\":2}", "{a=1,a=2}"},
        {"[-0,1E5,2.5e-3,0.5,-12.0e+7]", "[-0,1E5,2.5e-3,0.5,-12.0e+7]"},
        {"-", "FAIL"},
        {"1.", "FAIL"},
        {".5", "FAIL"},
        {"1e+", "FAIL"},
        {"01", "FAIL"},
        {"[01]", "FAIL"},
        {"+1", "FAIL"},
        {"[1}", "FAIL"},
        {"{\"a\":1]", "FAIL"},
        {"{1:2}", "FAIL"},
        {"[\"a\\u12G4\"]", "FAIL"},
        {"[\"\\u00e9\", \"\\x\", \"\\\"\"]", "[\"\\u00e9\",\"\\x\",\"\\\"\"]"},
        {"[\"unterminated]", "FAIL"},
        {"[\"ends in backslash\\", "FAIL"},
        {"[\"line\nbreak\"]", "[\"line\nbreak\"]"},
        {"{\"\":{}}", "{={}}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

TEST(JsonParse, RangesAndOrder) {
    const JsonDocument doc = parsed(" {\"k\\n\" : [ \"v\" , 1.50 ] , \"e\":{}} ");
    ASSERT_EQ(doc.nodes.size(), 5u);
    EXPECT_EQ(doc.root, 0);
    const JsonNode& root = doc.nodes[0];
    EXPECT_EQ(root.valueStart(), 1u);
    EXPECT_EQ(doc.text.substr(root.valueStart(), root.valueLength()).back(), u'}');
    EXPECT_EQ(root.parent(), -1);
    EXPECT_FALSE(root.hasKey());
    const JsonNode& array = doc.nodes[1];
    EXPECT_EQ(doc.text.substr(array.keyStart(), jsonKeyLength(doc, 1)), u"\"k\\n\"");
    EXPECT_EQ(doc.text.substr(array.valueStart(), array.valueLength()), u"[ \"v\" , 1.50 ]");
    EXPECT_EQ(keyText(doc, 1), u"k\n");
    EXPECT_EQ(doc.text.substr(doc.nodes[2].valueStart(), doc.nodes[2].valueLength()), u"\"v\"");
    EXPECT_FALSE(doc.nodes[2].hasKey());
    EXPECT_EQ(doc.nodes[2].keyStart(), 0u);
    EXPECT_EQ(jsonKeyLength(doc, 2), 0u);
    EXPECT_EQ(scalarText(doc, 3), u"1.50");
    EXPECT_EQ(jsonFirstChild(doc, 4), -1);
    EXPECT_EQ(jsonFirstChild(doc, 1), 2);
    EXPECT_EQ(jsonNextSibling(doc, 1), 4);
    EXPECT_EQ(jsonNextSibling(doc, 4), -1);
}

TEST(JsonParse, DepthLimit) {
    EXPECT_NE(tree(nested(513)), "FAIL");
    EXPECT_EQ(tree(nested(514)), "FAIL");
    // The limit applies to every value: a scalar inside 513 containers is at depth 513.
    EXPECT_NE(tree(nested(512, "1")), "FAIL");
    EXPECT_EQ(tree(nested(513, "1")), "FAIL");
    EXPECT_EQ(tree(std::string(100000, '['), false, 1), "FAIL");
    EXPECT_EQ(tree(std::string(100000, '['), true), "FAIL");
    EXPECT_EQ(tree(nested(100000), false, 0), "FAIL");
}

void* parseDeepDocuments(void* result) {
    JsonDocument doc;
    const std::u16string text = u16(nested(513));
    bool ok = parseJsonText(doc, text, false, 0);
    ok = ok && parseJsonText(doc, text, true, 0);
    ok = ok && parseJsonText(doc, u16("x" + nested(513)), false, 1);
    // The writers recurse once per level too (this one through the synthetic array).
    ok = ok && parseJsonText(doc, text + u"\n" + text, true, 0);
    ok = ok && writeJsonDocument(doc).size() == 2 * text.size() + 2;
    doc.jsonLines = false;
    ok = ok && writeJsonDocument(doc).size() > 4 * text.size();
    *static_cast<bool*>(result) = ok;
    return nullptr;
}

// The loader thread has the default 1 MB stack; the deepest accepted document must fit in a
// quarter of that, whichever way it is parsed or written. (A level costs about 300 bytes of
// stack in the Windows build, so 513 levels take some 150 KB.)
TEST(JsonParse, DeepestDocumentFitsInASmallStack) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    bool ok = false;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, parseDeepDocuments, &ok), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(ok);
}

TEST(JsonParse, ChunkRecovery) {
    struct Case {
        const char* text;
        int32_t mode;
        const char* tree;
    };
    const Case cases[] = {
        {"{\"a\":1} {\"b\":2}", 0, "FAIL"},
        {"{\"a\":1} {\"b\":2}", 1, "[{a=1},{b=2}]"},
        {"x {\"a\":1} y", 1, "{a=1}"},
        {"{\"a\":[1,2}", 1, "FAIL"},
        {"no brackets at all", 1, "FAIL"},
        // A chunk that does not parse is dropped and its inner brackets are not tried again.
        {"[1 2 {\"x\":1}] {\"y\":2}", 1, "{y=2}"},
        // Brackets inside strings do not count; types are not matched by the scan.
        {"junk [\"]\", 3] junk", 1, "[\"]\",3]"},
        {"junk [1} {\"a\":[]} ", 1, "{a=[]}"},
        // A trailing comment inside the chunk's range cannot occur; one after it is ignored.
        {"[1]/*c*/ [2]", 1, "[[1],[2]]"},
        // The unbalanced rest ends the scan.
        {"[1] [2", 1, "[1]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree(c.text, false, c.mode), c.tree) << c.text;

    const JsonDocument many = parsed("{\"a\":1} {\"b\":2}", false, 1);
    EXPECT_TRUE(many.malformed);
    EXPECT_FALSE(many.jsonLines);
    EXPECT_EQ(many.root, 0);
    EXPECT_EQ(many.nodes[0].valueStart(), 0u);
    EXPECT_EQ(many.nodes[0].valueLength(), 0u);

    const JsonDocument one = parsed("x {\"a\":1} y", false, 1);
    EXPECT_TRUE(one.malformed);
    EXPECT_EQ(one.root, 1);
    EXPECT_EQ(one.nodes[1].parent(), -1);
    EXPECT_EQ(one.nodes[0].kind(), JsonKind::Array); // kept, but unreachable

    const JsonDocument valid = parsed("[1]", false, 1);
    EXPECT_FALSE(valid.malformed);
    EXPECT_EQ(valid.root, 0);
}

TEST(JsonParse, JsonLines) {
    struct Case {
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {"{\"a\":1}\r\n\r\n  \n{\"b\":2}\r\n", "[{a=1},{b=2}]"},
        {"1", "[1]"},
        {"\n\n \t\n", "FAIL"},
        {"{\"a\":1}\n// note\n", "FAIL"},
        {"{\"a\":\n1}", "FAIL"},
        {"{\"a\":1} {\"b\":2}", "FAIL"},
        {"[1] // trailing comment\n[2]", "[[1],[2]]"},
        {"\"a\"\n\"b\"\n\"c\"", "[\"a\",\"b\",\"c\"]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree(c.text, true), c.tree) << c.text;

    const JsonDocument doc = parsed("1\n2", true);
    EXPECT_TRUE(doc.jsonLines);
    EXPECT_FALSE(doc.malformed);
    EXPECT_EQ(doc.root, 0);
    EXPECT_EQ(doc.nodes[0].parent(), -1);
    EXPECT_EQ(doc.nodes[1].parent(), 0);
}

bool sameNodes(const JsonDocument& a, const JsonDocument& b) {
    if (a.nodes.size() != b.nodes.size() || a.root != b.root)
        return false;
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const JsonNode& x = a.nodes[i];
        const JsonNode& y = b.nodes[i];
        if (x != y)
            return false;
    }
    return true;
}

// Lines of scalars, nested containers, blank and padded lines, CR LF endings.
std::string manyLines(size_t count, uint32_t seed) {
    const char* const lines[] = {
        "{\"a\":[1,2,{\"b\":null}],\"c\":\"x\"}", "  42  ", "",      "[[],{}]\r", "\"s\\n\"",
        "{\"k\":{\"l\":{\"m\":[true,false]}}}",   " \t",    "-1.5e3"};
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += lines[(seed >> 16) % 8];
        text += '\n';
    }
    return text;
}

TEST(JsonParse, SlicedLinesMatchTheOneThreadedParse) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const std::u16string text = u16(manyLines(300, seed)) + (seed % 2 ? u"[9]" : u"");
        JsonDocument expected;
        ASSERT_TRUE(parseJsonText(expected, text, true, 0));
        const std::pair<unsigned, size_t> shapes[] = {
            {2, text.size()}, {3, text.size()}, {16, text.size()}, {50, 1}, {4, 100}, {1, 64}};
        for (const auto& [slices, units] : shapes) {
            JsonDocument doc;
            doc.text = text;
            ASSERT_TRUE(detail::parseLinesSliced(doc, slices, units));
            EXPECT_TRUE(sameNodes(doc, expected)) << seed << ": " << slices << " of " << units;
        }
        // A line that is not one value fails the whole parse, in whichever slice it falls.
        JsonDocument bad;
        bad.text = text + u"\n{\"open\":\n" + text;
        EXPECT_FALSE(detail::parseLinesSliced(bad, 5, 200));
    }
    // Through the loader's entry, past the size from which the lines are sliced, on one, two
    // and all threads.
    const std::u16string big = u16(manyLines(250000, 7));
    JsonDocument one;
    {
        const test::ThreadBudget budget("1");
        ASSERT_TRUE(parseJsonText(one, big, true, 0));
    }
    for (const char* threads : {"2", static_cast<const char*>(nullptr)}) {
        const test::ThreadBudget budget(threads);
        JsonDocument doc;
        ASSERT_TRUE(parseJsonText(doc, big, true, 0));
        EXPECT_TRUE(sameNodes(doc, one)) << (threads ? threads : "all");
    }
}

// About `units` of members of an object, records nested too deep to be sliced where the tests
// put them; with `brackets`, some hold strings of brackets, commas and escaped quotes.
std::string preamble(size_t units, bool brackets) {
    std::string out = "{";
    for (size_t i = 0; out.size() < units; ++i) {
        if (i > 0)
            out += ",\n  ";
        out += "\"r" + std::to_string(i) + "\": {\"id\": " + std::to_string(i) +
               ", \"tags\": [\"a\", \"b\", \"c\"], \"geo\": {\"lat\": -1.5, \"lon\": 2e3}";
        if (brackets && i % 3 == 0)
            out += ", \"note\": \"[1, 2, {\\\"k\\\": [\\\"], [\"";
        out += "}";
    }
    return out + "}";
}

// An array of `count` elements chosen by `seed`, written pretty or compact, at one of the places
// a long array is sliced in: the top level, a member of the top-level object after a short
// array, inside another array, or late: after a preamble of records holding strings of brackets,
// in an object or two arrays down. Some elements are strings that hold the separators between
// elements (raw line breaks, which the parser lets through), so that cuts guessed from the
// separator land inside them, and nested records start like the array's own; some carry
// comments (unless `comments` is false: a 7 in their place) and trailing commas.
std::string plainDocument(size_t count, uint32_t seed, int shape, bool pretty,
                          bool comments = true) {
    const char* const elements[] = {"{\"a\":[1,2,{\"b\":null}],\"c\":\"x\"}",
                                    "\"q,\n  {,\n  [,\n  \\\",\n  -,\n  7,{,[,\\\"\"",
                                    "[[],{}]",
                                    "-1.5e3",
                                    "{\"k\":{\"l\":[true,false,[0,\",\n  {\"]]}}",
                                    "/* ,\n  { */ 7",
                                    "{}",
                                    "[1,2,]",
                                    "[{\"a\":1},{\"a\":[2]},{\"a\":3}]"};
    const char* separator = pretty ? ",\n  " : ",";
    std::string array = pretty ? "[\n  " : "[";
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i > 0)
            array += separator;
        // The first elements are records, so that the start looked for is ",{\"a\":".
        const char* element = i < 3 ? elements[0] : elements[(seed >> 16) % 9];
        array += comments || element != elements[5] ? element : "7";
    }
    array += pretty ? "\n]" : "]";
    switch (shape) {
    case 1:
        return "{\"meta\": [1, 2, 3], \"records\": " + array + ", \"after\": [4]}";
    case 2:
        return "[" + array + ", [5, 6]]";
    case 3:
        return "{\"meta\": " + preamble(3000, true) + ", \"records\": " + array + "}";
    case 4:
        return "[[[0], {\"m\": " + preamble(3000, true) + "}, " + array + "]]";
    default:
        return array;
    }
}

TEST(JsonParse, SlicedPlainMatchesTheOneThreadedParse) {
    const auto oneThread = [](const std::u16string& text, JsonDocument& doc) {
        const test::ThreadBudget budget("1");
        return parseJsonText(doc, text, false, 0);
    };
    int failures = 0;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        for (int shape = 0; shape < 5; ++shape) {
            for (const bool pretty : {true, false}) {
                const std::u16string text = u16(plainDocument(400, seed, shape, pretty));
                // The same text broken after a third of it (unless that falls in a string) and
                // cut short.
                std::u16string broken = text;
                broken.insert(text.size() / 3, u"]");
                const std::u16string cut = text.substr(0, text.size() - 20);
                for (const std::u16string* input :
                     {&text, static_cast<const std::u16string*>(&broken), &cut}) {
                    JsonDocument expected;
                    const bool ok = oneThread(*input, expected);
                    if (input != &broken) {
                        EXPECT_EQ(ok, input == &text);
                    }
                    failures += ok ? 0 : 1;
                    const std::pair<unsigned, size_t> shapes[] = {
                        {2, input->size()}, {3, 1}, {8, 7}, {4, 100}, {8, 2000}, {1, 64}};
                    for (const auto& [slices, units] : shapes) {
                        JsonDocument doc;
                        doc.text = *input;
                        EXPECT_EQ(detail::parsePlainSliced(doc, slices, units), ok);
                        if (ok) {
                            EXPECT_TRUE(sameNodes(doc, expected))
                                << seed << " " << shape << " " << pretty << ": " << slices << " of "
                                << units;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(failures, 24);
    // Through the loader's entry, past the size from which arrays are sliced, on one, two and
    // all threads.
    const std::u16string big = u16(plainDocument(120000, 5, 1, true));
    ASSERT_GT(big.size(), 2 * detail::ParallelPlainUnits);
    JsonDocument one;
    ASSERT_TRUE(oneThread(big, one));
    for (const char* threads : {"2", static_cast<const char*>(nullptr)}) {
        const test::ThreadBudget budget(threads);
        JsonDocument doc;
        ASSERT_TRUE(parseJsonText(doc, big, false, 0));
        EXPECT_TRUE(sameNodes(doc, one)) << (threads ? threads : "all");
    }
}

// The parse that follows the text itself, on one thread: what the indexed parse must equal.
bool parseFollowingTheText(JsonDocument& doc, const std::u16string& text) {
    doc.text = text;
    return detail::parsePlainSliced(doc, 1, text.size() + 1);
}

// Loads `text` through the loader's entry on one, two and all threads: `ok` as the parse that
// follows the text says, with its nodes.
void expectLoadsAsFollowing(const std::u16string& text, bool ok, const std::string& label) {
    JsonDocument expected;
    ASSERT_EQ(parseFollowingTheText(expected, text), ok) << label;
    for (const char* threads : {"1", "2", static_cast<const char*>(nullptr)}) {
        const test::ThreadBudget budget(threads);
        JsonDocument doc;
        const char* count = threads != nullptr ? threads : "all";
        ASSERT_EQ(parseJsonText(doc, text, false, 0), ok) << label << " " << count;
        if (ok) {
            EXPECT_EQ(doc.root, expected.root) << label << " " << count;
            EXPECT_TRUE(sameNodes(doc, expected)) << label << " " << count;
        } else {
            EXPECT_TRUE(doc.nodes.empty()) << label << " " << count;
        }
    }
}

// Past the size from which arrays are sliced, a text without comments goes through the index
// first, which hands it to the slicing parse at the first array that parse would slice: the
// same nodes and failures on every thread count as the parse that follows the text, whether the
// index takes the whole text, hands it over, or fails before or after that array.
TEST(JsonParse, IndexedParseOfLargeTextsMatchesOnEveryThreadCount) {
    // Just past the size (they run under ThreadSanitizer too).
    const std::string records = plainDocument(110000, 9, 0, true, false);
    const auto broken = [](std::string text, size_t at) {
        return "{\"meta\": [1, 2, 3], \"records\": " + text.insert(at, "]]") + "}";
    };
    const std::string texts[] = {
        "{\"meta\": [1, 2, 3], \"records\": " + records + ", \"after\": [4]}",
        // Too deep to be sliced.
        "{\"a\": {\"b\": [[" + records + "]]}}",
        // Members, not elements.
        "{\"k\": [1, {\"x\": 2}], \"s\": \"" + std::string(2200000, 'x') + "\"}",
        // Broken early, before the array is handed over, and late, after that (before a number,
        // which no string here holds).
        broken(records, records.find("-1.5e3", 2000)),
        broken(records, records.find("-1.5e3", records.size() / 2)),
    };
    for (size_t i = 0; i < std::size(texts); ++i) {
        const std::u16string text = u16(texts[i]);
        ASSERT_GT(text.size(), 2 * detail::ParallelPlainUnits) << i;
        ASSERT_EQ(text.find(u'/'), std::u16string::npos) << i;
        expectLoadsAsFollowing(text, i < 3, std::to_string(i));
    }
}

// The first array that would be sliced may come late, after most of the text has been parsed
// through the index: the rest of the text is then parsed by the parse that follows the text,
// which goes on with the nodes made so far, at any depth the array is at, and reads comments
// after that point. The nodes and failures are those of the parse that follows the text from the
// start, on every thread count.
TEST(JsonParse, IndexedParseHandsALateArrayOverWithItsNodes) {
    const std::string records = plainDocument(60000, 9, 0, true, false);
    const size_t units = detail::ParallelPlainUnits;
    ASSERT_GT(records.size(), units + detail::ProbePlainUnits);
    const std::string plain = preamble(units, false);
    const std::string brackets = preamble(units, true);
    std::string brokenPreamble = plain;
    brokenPreamble.insert(plain.find("\"id\"", plain.size() / 2), "]");
    std::string brokenRecords = records;
    brokenRecords.insert(records.find("-1.5e3", records.size() / 2), "]]");
    const std::string manyRecords = plainDocument(200000, 4, 0, false, false);
    const struct {
        const char* label;
        std::string text;
        bool ok;
    } cases[] = {
        {"in an object, after records and a short array",
         "{\"small\": [1, 2, 3], \"meta\": " + plain + ", \"records\": " + records +
             ", \"after\": [4]}",
         true},
        {"after strings of brackets", "{\"meta\": " + brackets + ", \"records\": " + records + "}",
         true},
        // The outer array is sliced after the inner one, from where it would have been.
        {"in an array of arrays", "[[{\"m\": " + plain + "}], [0], " + records + ", [5, 6], [7]]",
         true},
        {"two arrays down", "[[[0], {\"m\": " + brackets + "}, " + records + "]]", true},
        {"the top level after a long first element",
         "[{\"m\": " + plain + "}, {\"a\": 1}, " + records.substr(1), true},
        {"comments after the array is handed over",
         "{\"meta\": " + plain + ", \"records\": " + records +
             " /* [ */, \"after\": [4] // ]\n}\n// end",
         true},
        {"a comment before it", "{\"meta\": " + plain + ", /**/ \"records\": " + records + "}",
         true},
        {"many slices", "{\"meta\": " + plain + ", \"records\": " + manyRecords + "}", true},
        {"broken before it", "{\"meta\": " + brokenPreamble + ", \"records\": " + records + "}",
         false},
        {"broken after it is handed over",
         "{\"meta\": " + plain + ", \"records\": " + brokenRecords + "}", false},
        {"cut short after it is handed over",
         "{\"meta\": " + plain + ", \"records\": " + records.substr(0, records.size() - 9), false},
    };
    for (const auto& c : cases) {
        const std::u16string text = u16(c.text);
        ASSERT_GT(text.size(), 2 * detail::ParallelPlainUnits) << c.label;
        expectLoadsAsFollowing(text, c.ok, c.label);
    }
    // An array of two numbers, a long string and one more element, with `left` units from the
    // string on to the end of the text and the last element `fourth` units after the string's
    // start: sliced from `left` = minimum on, and handed over once its elements reach the probe.
    const size_t minimum = detail::ParallelPlainUnits + detail::ProbePlainUnits;
    const struct {
        const char* label;
        size_t left;
        size_t fourth;
    } sizes[] = {
        {"just under the slicing size", minimum - 1, detail::ProbePlainUnits},
        {"at it, closed before the probe's end", minimum, detail::ProbePlainUnits - 1},
        {"at it, an element at the probe's end", minimum, detail::ProbePlainUnits},
    };
    for (const auto& size : sizes) {
        std::string text = "{\"meta\": " + brackets + ", \"records\": [1, 2, ";
        const size_t third = text.size();
        text += "\"" + std::string(size.fourth - 4, 's') + "\", 3], \"pad\": \"";
        ASSERT_EQ(text.find('3', third + size.fourth - 1), third + size.fourth) << size.label;
        text += std::string(third + size.left - text.size() - 2, 'p') + "\"}";
        ASSERT_EQ(text.size() - third, size.left) << size.label;
        expectLoadsAsFollowing(u16(text), true, size.label);
    }
}

// Each kernel of the structural index this processor runs, with its name.
std::vector<std::pair<const char*, detail::JsonIndexFill>> indexKernels() {
    std::vector<std::pair<const char*, detail::JsonIndexFill>> kernels;
    const std::pair<const char*, detail::JsonIndexKernel> all[] = {
        {"scalar", detail::JsonIndexKernel::Scalar},
        {"sse2", detail::JsonIndexKernel::Sse2},
        {"avx2", detail::JsonIndexKernel::Avx2},
        {"avx512", detail::JsonIndexKernel::Avx512},
        {"avx512vbmi2", detail::JsonIndexKernel::Avx512Vbmi2}};
    for (const auto& [name, kernel] : all)
        if (const detail::JsonIndexFill fill = detail::jsonIndexFill(kernel))
            kernels.emplace_back(name, fill);
    return kernels;
}

// The indexed parse either refuses a text or makes exactly the nodes of the parse that follows
// the text; it refuses only comments (and what is not JSON), and parseJsonText then gives the
// other parse's result.
void expectIndexedAsFollowing(const std::u16string& text, const std::string& label) {
    JsonDocument expected;
    const bool ok = parseFollowingTheText(expected, text);
    const bool comment = text.find(u'/') != std::u16string::npos;
    for (const auto& [name, fill] : indexKernels()) {
        JsonDocument doc;
        doc.text = text;
        const bool indexed = detail::parsePlainIndexed(doc, fill);
        if (!comment) {
            EXPECT_EQ(indexed, ok) << label << " " << name;
        }
        if (indexed) {
            EXPECT_TRUE(ok) << label << " " << name;
            EXPECT_EQ(doc.root, expected.root) << label << " " << name;
            EXPECT_TRUE(sameNodes(doc, expected)) << label << " " << name;
        } else {
            EXPECT_TRUE(doc.nodes.empty());
        }
    }
    JsonDocument loaded;
    EXPECT_EQ(parseJsonText(loaded, text, false, 0), ok) << label;
    if (ok) {
        EXPECT_EQ(loaded.root, expected.root) << label;
        EXPECT_TRUE(sameNodes(loaded, expected)) << label;
    }
    // Handed over at the first array sliced after a probe of so many units, comments or not.
    for (const size_t probe : {0, 1, 3, 9, 40}) {
        JsonDocument doc;
        doc.text = text;
        EXPECT_EQ(detail::parsePlainIndexedSliced(doc, 3, 5, probe), ok) << label << " " << probe;
        if (ok) {
            EXPECT_EQ(doc.root, expected.root) << label << " " << probe;
            EXPECT_TRUE(sameNodes(doc, expected)) << label << " " << probe;
        }
    }
}

TEST(JsonParse, IndexedParseMatchesTheParseThatFollowsTheText) {
    const std::u16string cases[] = {
        u"{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"},\"f\":-0.5e+7}",
        u"[1,2,]",
        u"[,]",
        u"[1,,2]",
        u"{,}",
        u"{\"a\":1,}",
        u"{\"a\" : 1 , \"b\"\t:\r\n2 }",
        u"  42  ",
        u"01",
        u"1.e5",
        u"-",
        u"[-]",
        u"truex",
        u"[truex]",
        u"[true x]",
        u"[nul]",
        u"[1]x",
        u"[1] 2",
        u"{\"a\"1}",
        u"{1:2}",
        u"[\"a\":1]",
        u"{\"a\":}",
        u"[]",
        u"{}",
        u"[[[]],{}]",
        u"",
        u"   \n",
        u"\"abc",
        u"\"a\\\"b\"",
        u"[\"a\\\\\",\"b\"]",
        u"[\"\\\\\\\"\",1]",
        u"[\"\\\\\\\\\"]",
        u"\"\\u00e9\\uD83D\\uDE00\"",
        u"\"\\u00g9\"",
        u"[\"\\u00\"]",
        u"\"\\",
        u"[\"a\"\"b\"]",
        u"[\"a\",\\\"b\"]",
        u"[1,/*c*/2]",
        u"// c\n[1]",
        u"[1]//",
        u"[1/2]",
        u"{\"a/b\":\"c/d\"}",
        u"[\"\u0122\u015C\u017B\",\"\uFF22\"]",
        u"[\u0122]",
        u"[1,\u8022]",
        u"\uFF3B1\uFF3D",
        u"[\"\xA0\",\xA0"
        u"1]",
        u"[\"" + std::u16string(1, char16_t(0xD800)) + u"\",\"\t\x01\"]",
        std::u16string(u"[1,\0 2]", 7),
        std::u16string(u"[\"\0\"]", 5),
        // Arrays long enough to be handed over at some probe, with what only the parse that
        // follows the text reads after them, and failures after them.
        u"{\"a\":[1,2,3,4] /* ] */,\"b\":{\"c\":[5,6,7]}} // }",
        u"[[1,2,3,4],5,6,[7,/**/8]]",
        u"[[[1,2,3,[4]],{\"k\":[true,null,\"]\"]}]] /**/",
        u"[1,2,3,4]x",
        u"{\"a\":[1,2,3,4}",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Shifted across the blocks of 64 units the index is made of.
        for (size_t shift = 0; shift <= 70; ++shift)
            expectIndexedAsFollowing(std::u16string(shift, u' ') + cases[i],
                                     std::to_string(i) + "+" + std::to_string(shift));
    }
    // Across the windows the index is made in, strings and escapes on their edges.
    // The last has an escape the index refuses after a comma at the window's end, where the
    // array may be handed over.
    const std::u16string edged[] = {u"[\"a\\\"b\\\\\",\"c\",{\"d\":[1,true]}]",
                                    u"[12345,\"\\u0041\"]", u"[1,2,3,4, \"\\u00zz\",5,6]"};
    for (const std::u16string& text : edged) {
        for (size_t shift = detail::IndexWindowUnits - 40; shift <= detail::IndexWindowUnits + 2;
             ++shift)
            expectIndexedAsFollowing(std::u16string(shift, u'\n') + text,
                                     u8(text) + "+" + std::to_string(shift));
    }
    const std::u16string longString = u"[\"" + std::u16string(40000, u'x') + u"\\\"\",1]";
    expectIndexedAsFollowing(longString, "long string");
    expectIndexedAsFollowing(u16(nested(513)), "deepest");
    expectIndexedAsFollowing(u16(nested(514)), "too deep");
    expectIndexedAsFollowing(u16(nested(513, "1")), "too deep scalar");
    for (uint32_t seed = 1; seed <= 2; ++seed) {
        for (int shape = 0; shape < 3; ++shape) {
            const std::u16string text = u16(plainDocument(300, seed, shape, seed == 1));
            expectIndexedAsFollowing(text, "document " + std::to_string(seed));
            // The same without the elements that hold comments, so that the index takes it.
            std::u16string plain = text;
            for (size_t at; (at = plain.find(u"/* ,\n  { */ 7")) != std::u16string::npos;)
                plain.replace(at, 13, u"7");
            expectIndexedAsFollowing(plain, "plain document " + std::to_string(seed));
        }
    }
}

// Kernels write a block's offsets in groups of sixteen: a block with each count of offsets from
// 0 to 64, so that every group is filled, cut and left out. The offsets are compared as written,
// into a buffer whose old content is no offset: a parse could also pass on offsets that a
// kernel left unwritten, when its buffer still held those of the kernel before.
TEST(JsonParse, IndexedParseTakesEveryCountOfOffsetsInABlock) {
    for (const size_t start : {size_t(0), size_t(1), size_t(63)}) {
        // "[", then blocks of 64 units whose first k units continue "1,1,1" (each unit starts a
        // token) and whose rest is blanks.
        std::u16string text = u"[" + std::u16string(63 + start, u' ');
        bool digit = true;
        for (size_t k = 0; k <= 64; ++k) {
            for (size_t i = 0; i < k; ++i, digit = !digit)
                text += digit ? u'1' : u',';
            text += std::u16string(64 - k, u' ');
        }
        text += digit ? u"1]" : u"]";
        const std::string label = "counts from " + std::to_string(start);
        const size_t blocks = (text.size() + 63) / 64;
        std::vector<uint32_t> expected(64 * blocks + 16);
        detail::JsonIndexState expectedState;
        const size_t count = detail::jsonIndexFill(detail::JsonIndexKernel::Scalar)(
            text.data(), text.size(), 0, blocks, expectedState, expected.data());
        expected.resize(count);
        for (const auto& [name, fill] : indexKernels()) {
            std::vector<uint32_t> offsets(64 * blocks + 16, 0xEEEEEEEEu);
            detail::JsonIndexState state;
            offsets.resize(fill(text.data(), text.size(), 0, blocks, state, offsets.data()));
            EXPECT_EQ(offsets, expected) << label << " " << name;
        }
        expectIndexedAsFollowing(text, label);
        JsonDocument doc;
        doc.text = text;
        EXPECT_TRUE(detail::parsePlainIndexed(doc, detail::bestJsonIndexFill())) << label;
    }
}

// Random texts dense in structure, escapes and blanks.
TEST(JsonParse, IndexedParseMatchesOnRandomTexts) {
    const std::u16string pieces[] = {u"{",    u"}",      u"[",      u"]",     u",",       u":",
                                     u"\"",   u"\\",     u"\"k\":", u"\"s\"", u"1",       u"-2.5e3",
                                     u"true", u"null",   u" ",      u"\n",    u"\\u0041", u"\\\"",
                                     u"u",    u"\u0122", u"/",      u"x"};
    uint32_t seed = 7;
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        seed = seed * 1103515245u + 12345u;
        const size_t count = 1 + (seed >> 16) % 60;
        for (size_t i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        expectIndexedAsFollowing(text, "random " + std::to_string(round));
    }
    // And valid documents of random shape, which the index must take.
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        std::vector<char16_t> open;
        seed = seed * 1103515245u + 12345u;
        text += (seed >> 16) % 2 ? u'[' : u'{';
        open.push_back(text.back());
        bool first = true;
        while (!open.empty()) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t pick = (seed >> 16) % 10;
            if (pick < 2 || text.size() > 3000) {
                text += open.back() == u'[' ? u']' : u'}';
                open.pop_back();
                first = false;
                continue;
            }
            if (!first)
                text += pick % 2 ? u",\n  " : u",";
            first = false;
            if (open.back() == u'{')
                text += pick % 3 ? u"\"k\\\\\" : " : u"\"\\\"k\":";
            if (pick < 4) {
                text += pick % 2 ? u'[' : u'{';
                open.push_back(text.back());
                first = true;
            } else {
                const char16_t* scalars[] = {u"1",     u"\"a\\u00e9\"", u"true",
                                             u"-0.25", u"null",         u"\"\\\\\""};
                text += scalars[pick % 6];
            }
        }
        JsonDocument doc;
        doc.text = text;
        EXPECT_TRUE(detail::parsePlainIndexed(doc, detail::bestJsonIndexFill())) << u8(text);
        expectIndexedAsFollowing(text, "valid " + std::to_string(round));
    }
}

// The table is reserved from an estimate and filled in blocks of default nodes: a text whose
// start is sparser than its rest outgrows the estimate, and nodes of a dropped chunk must not
// leave their links behind for the nodes that take their places.
TEST(JsonParse, TableOutgrowsItsEstimateAndReusesDroppedNodes) {
    std::string sparse = "[\"" + std::string(300000, 'x') + "\"";
    for (int i = 0; i < 100000; ++i)
        sparse += ",7";
    sparse += "]";
    JsonDocument doc = parsed(sparse);
    ASSERT_EQ(doc.nodes.size(), 100002u);
    EXPECT_EQ(doc.nodes[0].childCount(), 100001u);
    EXPECT_EQ(jsonNextSibling(doc, 100000), 100001);
    const JsonNode& last = doc.nodes[100001];
    EXPECT_EQ(last.kind(), JsonKind::Number);
    EXPECT_EQ(last.parent(), 0);
    EXPECT_EQ(jsonNextSibling(doc, 100001), -1);
    EXPECT_EQ(jsonFirstChild(doc, 100001), -1);
    EXPECT_EQ(last.valueStart(), uint32_t(sparse.size() - 2));

    std::string chunks;
    std::string expected = "[";
    for (int i = 0; i < 3000; ++i) {
        chunks += "[1,{\"a\":2} x] [3] ";
        expected += i > 0 ? ",[3]" : "[3]";
    }
    EXPECT_EQ(tree(chunks, false, 1), expected + "]");
}

TEST(JsonParse, ParseResetsTheDocument) {
    JsonDocument doc;
    ASSERT_TRUE(parseJsonText(doc, u"[1]", false, 0));
    doc.edits[1] = u"2";
    doc.modified = true;
    EXPECT_FALSE(parseJsonText(doc, u"[", false, 0));
    EXPECT_TRUE(doc.nodes.empty());
    EXPECT_TRUE(doc.edits.empty());
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(doc.root, -1);
    EXPECT_EQ(doc.text, u"[");
}

TEST(JsonAccessors, TextsAndTypeNames) {
    JsonDocument doc = parsed("{\"s\":\"a\\tb\\u00e9\\/\\x\",\"n\":-1.5e3,\"t\":true,\"z\":null,"
                              "\"a\":[],\"o\":{},\"p\":\"\\ud83d\\ude00\",\"l\":\"\\udc00\"}");
    ASSERT_EQ(doc.root, 0);
    const char16_t* names[] = {u"OBJECT", u"STRING", u"NUMBER", u"BOOLEAN", u"NULL",
                               u"ARRAY",  u"OBJECT", u"STRING", u"STRING"};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(typeName(doc, i), names[i]) << i;
    EXPECT_EQ(valueText(doc, 0), u"[Object]");
    EXPECT_EQ(valueText(doc, 1), u"a\tb\u00e9/x");
    EXPECT_EQ(scalarText(doc, 1), u"\"a\\tb\\u00e9\\/\\x\"");
    EXPECT_EQ(valueText(doc, 2), u"-1.5e3");
    EXPECT_EQ(valueText(doc, 3), u"true");
    EXPECT_EQ(valueText(doc, 4), u"null");
    EXPECT_EQ(valueText(doc, 5), u"[Array]");
    EXPECT_EQ(valueText(doc, 7), u"\U0001F600");
    EXPECT_EQ(valueText(doc, 8), std::u16string(1, char16_t(0xDC00)));
    EXPECT_EQ(keyText(doc, 0), u"");
    EXPECT_EQ(keyText(doc, 2), u"n");

    doc.edits[2] = u"7";
    doc.edits[1] = u"edited";
    EXPECT_EQ(valueText(doc, 2), u"7");
    EXPECT_EQ(scalarText(doc, 2), u"7");
    EXPECT_EQ(valueText(doc, 1), u"edited");

    for (const int32_t bad : {-1, 9, 1000}) {
        EXPECT_EQ(keyText(doc, bad), u"");
        EXPECT_EQ(valueText(doc, bad), u"");
        EXPECT_EQ(scalarText(doc, bad), u"");
        EXPECT_EQ(typeName(doc, bad), u"");
    }
    EXPECT_EQ(unescapeJsonString(doc, 0, 1), u"");
    EXPECT_EQ(unescapeJsonString(doc, 5, uint32_t(doc.text.size())), u"");

    // Keys as views: of the text when plain (also empty), decoded into the scratch otherwise.
    const JsonDocument keys = parsed("{\"plain\":1,\"\":2,\"e\\u00e9\\\"\":3,\"\\\\\":[4]}");
    struct KeyCase {
        int32_t node;
        const char16_t* key;
        bool ofText;
        uint32_t sourceLength; // with the quotes
    };
    const KeyCase cases[] = {{0, u"", false, 0},   {1, u"plain", true, 7},
                             {2, u"", true, 2},    {3, u"e\u00e9\"", false, 11},
                             {4, u"\\", false, 4}, {5, u"", false, 0}};
    for (const KeyCase& c : cases) {
        std::u16string scratch;
        const std::u16string_view key = jsonKeyView(keys, c.node, scratch);
        EXPECT_EQ(key, c.key) << c.node;
        EXPECT_EQ(key, keyText(keys, c.node)) << c.node;
        EXPECT_EQ(jsonKeyLength(keys, c.node), c.sourceLength) << c.node;
        if (c.ofText) {
            EXPECT_EQ(key.data() - keys.text.data(), keys.nodes[size_t(c.node)].keyStart() + 1);
        }
    }
    std::u16string scratch;
    EXPECT_TRUE(jsonKeyView(keys, 99, scratch).empty());
}

class JsonLoad : public ::testing::Test {
protected:
    std::unique_ptr<JsonDocument> load(std::string_view name, std::string_view bytes,
                                       int32_t mode = 0) {
        const std::u16string path = dir.file(u16(name));
        EXPECT_TRUE(test::writeBytes(path, bytes));
        error.clear();
        return loadJsonDocument(path, 0, mode, DecodeOptions{}, error);
    }
    test::TempDir dir;
    std::u16string error;
};

TEST_F(JsonLoad, ExtensionsAndFallback) {
    auto plain = load("x.json", "{\"a\":1}");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->jsonLines);
    EXPECT_EQ(plain->encoding.name, u"UTF-8");

    auto lines = load("x.json", "{\"a\":1}\n{\"b\":2}\n");
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->jsonLines);
    EXPECT_FALSE(lines->malformed);

    auto recovered = load("x.json", "{\"a\":1}\n{\"b\":2}\n", 1);
    ASSERT_TRUE(recovered);
    EXPECT_TRUE(recovered->malformed);
    EXPECT_FALSE(recovered->jsonLines);

    EXPECT_FALSE(load("x.json", "{\"a\":1} {\"b\":2}"));
    EXPECT_EQ(error, u"Not a valid JSON document");

    auto upper = load("x.JSONL", "1\n2");
    ASSERT_TRUE(upper);
    EXPECT_TRUE(upper->jsonLines);
    EXPECT_TRUE(load("x.NdJson", "1"));
    // A pretty-printed object in a JSON Lines file is not retried as plain JSON.
    EXPECT_FALSE(load("x.jsonl", "{\n  \"a\": 1\n}\n"));
    EXPECT_EQ(error, u"Not a valid JSON document");
    EXPECT_TRUE(load("noextension", "[1]"));
    EXPECT_FALSE(load("x.json", ""));
    EXPECT_EQ(error, u"Not a valid JSON document");
}

TEST_F(JsonLoad, DecodesAndReportsReaderErrors) {
    auto utf16 = load("w.json", std::string("\xFF\xFE[\0\"\0\xE9\0\"\0]\0", 12));
    ASSERT_TRUE(utf16);
    EXPECT_EQ(utf16->encoding.name, u"UTF-16LE");
    EXPECT_EQ(valueText(*utf16, 1), u"\u00e9");

    const std::u16string missing = dir.file(u"missing.json");
    EXPECT_FALSE(loadJsonDocument(missing, 0, 0, DecodeOptions{}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, u"Not a valid JSON document");
}

TEST_F(JsonLoad, BadBytesFailCleanly) {
    const std::string cases[] = {
        std::string("[\"a\0b\"]", 7), // NUL inside a string is accepted
        std::string("[1,\0]", 5),     // NUL between values is not
        "[\"\xED\xA0\x80\"]",         // an encoded surrogate
        "{\"a\":[1,2,{\"b\":",        // truncated
        "[\"\\ud800\"]",              // a lone surrogate escape
    };
    const bool valid[] = {true, false, true, false, true};
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto doc = load("bad.json", cases[i]);
        EXPECT_EQ(doc != nullptr, valid[i]) << i;
        if (!doc) {
            EXPECT_EQ(error, u"Not a valid JSON document");
        }
    }
}

} // namespace
} // namespace mv
