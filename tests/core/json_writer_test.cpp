// Tests of JSON value editing, number checks, string escaping, the writers and saving.
#include "json/json_writer.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

using test::u16;
using test::u8;

// EXPECT_TRUE is used because ASSERT_TRUE cannot return from a function with a result; after a
// failed parse the caller still gets the document.
JsonDocument parsed(std::string_view text, bool lines = false) {
    JsonDocument doc;
    EXPECT_TRUE(parseJsonText(doc, u16(text), lines, 0)) << text;
    return doc;
}

// The level is the depth at which the node stands. It moves the children and the closing bracket
// but not the first line, which is expected to follow a key or an indent already written.
std::u16string pretty(const JsonDocument& doc, int32_t node, int32_t level = 0) {
    std::u16string out;
    writePrettyJson(doc, out, node, level);
    return out;
}

std::u16string compact(const JsonDocument& doc, int32_t node) {
    std::u16string out;
    writeCompactJson(doc, out, node);
    return out;
}

TEST(JsonNumber, Syntax) {
    const char16_t* accepted[] = {u"0", u"-0", u"12", u"1.5", u"1E5", u"2.5e-3", u"1e+9", u"-0.0"};
    // The whole text must be one number: spaces around it, a plus sign in front, a leading zero,
    // or a point or exponent without digits after it are all refused.
    const char16_t* refused[] = {u"",   u"-",  u"01", u"1.",  u".5",   u"1e",      u"1e+",
                                 u" 5", u"5 ", u"+5", u"0x1", u"1.5.", u"Infinity"};
    for (const char16_t* text : accepted)
        EXPECT_TRUE(isJsonNumber(text)) << u8(text);
    for (const char16_t* text : refused)
        EXPECT_FALSE(isJsonNumber(text)) << u8(text);
}

TEST(JsonEscape, Strings) {
    struct Case {
        std::u16string text;
        std::u16string escaped;
    };
    const Case cases[] = {
        {u"\t\"\u0001", u"\"\\t\\\"\\u0001\""},
        {u"\b\f\n\r\\/\u007f\u00e9", u"\"\\b\\f\\n\\r\\\\/\u007f\u00e9\""},
        {u"\u001f", u"\"\\u001F\""},
        {u"", u"\"\""},
        {u"\U0001F600", u"\"\U0001F600\""},
        // Lone surrogates are escaped so that encoding cannot replace them.
        {std::u16string(1, char16_t(0xD800)), u"\"\\uD800\""},
        {std::u16string(1, char16_t(0xDC00)) + u"x", u"\"\\uDC00x\""},
        {std::u16string{char16_t(0xD83D), u'a'}, u"\"\\uD83Da\""},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, u"\"\\uDE00\\uD83D\""},
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         u"\"\\uD83D\U0001F600\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeJsonString(c.text), c.escaped) << u8(c.escaped);
}

TEST(JsonEdit, ValueChecks) {
    JsonDocument doc = parsed("{\"z\":null,\"b\":false,\"n\":1.50,\"s\":\"x\",\"a\":[],\"o\":{}}");
    struct Case {
        int32_t node;
        const char16_t* text;
        const char16_t* error; // null when accepted
    };
    // The kind of the node decides what is accepted: nodes 1 to 4 are null, boolean, number and
    // string, while containers and the unknown node 99 are read-only. A number must also fit a
    // double: 2e308 overflows and is refused, but 1e-400 merely underflows and is accepted. The
    // cases share one document, so the last accepted text of each node is what remains.
    const Case cases[] = {
        {1, u"null", nullptr},
        {1, u"Null", u"USE null"},
        {1, u"", u"USE null"},
        {2, u"True", u"USE true OR false"},
        {2, u"true", nullptr},
        {3, u" 5", u"INVALID NUMBER"},
        {3, u"01", u"INVALID NUMBER"},
        {3, u"1e400", u"INVALID NUMBER"},
        {3, u"-1e400", u"INVALID NUMBER"},
        {3, u"1e-400", nullptr},
        {3, u"0.00001e-99999999999999999999", nullptr},
        {3, u"1.7976931348623157e308", nullptr},
        {3, u"2e308", u"INVALID NUMBER"},
        {3, u"3.25", nullptr},
        {4, u"", nullptr},
        {4, u"any \"text\"", nullptr},
        {5, u"[]", u"READ ONLY"},
        {6, u"x", u"READ ONLY"},
        {0, u"x", u"READ ONLY"},
        {99, u"x", u"READ ONLY"},
    };
    for (const Case& c : cases) {
        std::u16string error;
        const bool ok = setJsonValue(doc, c.node, c.text, &error);
        EXPECT_EQ(ok, c.error == nullptr) << u8(c.text);
        // The error text is compared only after a refusal; nothing is expected of it on success.
        if (c.error) {
            EXPECT_EQ(error, c.error) << u8(c.text);
        }
    }
    EXPECT_FALSE(setJsonValue(doc, 5, u"x")); // no error text wanted
    // Node 3 was last set to 3.25. The refusals before it left no trace in the value.
    EXPECT_EQ(valueText(doc, 3), u"3.25");
    EXPECT_EQ(valueText(doc, 4), u"any \"text\"");
    EXPECT_EQ(doc.edits.count(1), 0u); // null typed over null is no edit
}

TEST(JsonEdit, UnchangedValueIsNoEdit) {
    JsonDocument doc = parsed("[1.50,\"a\\u0062\",true]");
    EXPECT_TRUE(setJsonValue(doc, 1, u"1.50"));
    EXPECT_TRUE(setJsonValue(doc, 2, u"ab"));
    EXPECT_TRUE(setJsonValue(doc, 3, u"true"));
    EXPECT_FALSE(doc.modified);
    EXPECT_TRUE(doc.edits.empty());
    // Numbers are compared by spelling, not by value: 1.5 over 1.50 is an edit.
    EXPECT_TRUE(setJsonValue(doc, 1, u"1.5"));
    EXPECT_TRUE(doc.modified);
    EXPECT_TRUE(setJsonValue(doc, 1, u"2"));
    // A second edit of the same node replaces the first instead of adding an entry.
    EXPECT_EQ(doc.edits.size(), 1u);
    EXPECT_EQ(compact(doc, 0), u"[2,\"ab\",true]");
}

TEST(JsonWrite, PrettyAndCompact) {
    const JsonDocument doc = parsed("{\"a\":[1,{}],\"b\":null}");
    EXPECT_EQ(pretty(doc, 0), u"{\r\n  \"a\": [\r\n    1,\r\n    {}\r\n  ],\r\n  \"b\": null\r\n}");
    EXPECT_EQ(compact(doc, 0), u"{\"a\":[1,{}],\"b\":null}");
    EXPECT_EQ(writeJsonDocument(doc),
              u"{\r\n  \"a\": [\r\n    1,\r\n    {}\r\n  ],\r\n  \"b\": null\r\n}");
    // A subtree at a deeper level indents its children from that level.
    EXPECT_EQ(pretty(doc, 1, 1), u"[\r\n    1,\r\n    {}\r\n  ]");
    // An unknown node appends nothing.
    EXPECT_EQ(pretty(doc, 99), u"");

    struct Case {
        const char* text;
        const char16_t* written;
    };
    // Numbers keep their source spelling, so 1.50 and 1E5 are not normalised. Strings are decoded
    // and escaped anew, which turns \/ into a plain slash and a raw tab into \t. Comments and the
    // trailing comma are dropped, and empty containers stay on one line.
    const Case cases[] = {
        {"42", u"42"},
        {" /* c */ [1.50, 1E5, -0,] ", u"[\r\n  1.50,\r\n  1E5,\r\n  -0\r\n]"},
        {"{\"k\\u00e9\\/\":\"\\u00e9\\/\\t\"}", u"{\r\n  \"k\u00e9/\": \"\u00e9/\\t\"\r\n}"},
        {"[\"raw\ttab\"]", u"[\r\n  \"raw\\ttab\"\r\n]"},
        {"\"\\ud800\"", u"\"\\uD800\""},
        {"\"\\ud83d\\ude00\"", u"\"\U0001F600\""},
        {"[[],{}]", u"[\r\n  [],\r\n  {}\r\n]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeJsonDocument(parsed(c.text)), c.written) << c.text;
    EXPECT_EQ(writeJsonDocument(JsonDocument{}), u"");
}

TEST(JsonWrite, JsonLinesAndRecoveredChunks) {
    JsonDocument lines = parsed("{\"a\": 1}\r\n\r\n{\"a\": 2}\n{\"a\": [3, 4]}\n", true);
    // Node 0 is the array around the lines and each object precedes its member, so node 4 is the
    // "a" of the second object.
    ASSERT_TRUE(setJsonValue(lines, 4, u"20"));
    // JSON Lines are written back compactly, one value per line. The blank line and the final line
    // break are not kept.
    EXPECT_EQ(writeJsonDocument(lines), u"{\"a\":1}\r\n{\"a\":20}\r\n{\"a\":[3,4]}");

    JsonDocument chunks;
    ASSERT_TRUE(parseJsonText(chunks, u"x {\"a\":1} y [2] z", false, 1));
    // Two recovered values need the surrounding array to form one valid document; a single one, as
    // below, is written without it.
    EXPECT_EQ(writeJsonDocument(chunks),
              u"[\r\n  {\r\n    \"a\": 1\r\n  },\r\n  [\r\n    2\r\n  ]\r\n]");
    JsonDocument single;
    ASSERT_TRUE(parseJsonText(single, u"x {\"a\":1} y", false, 1));
    EXPECT_EQ(writeJsonDocument(single), u"{\r\n  \"a\": 1\r\n}");
}

TEST(JsonWrite, WrapAsMember) {
    const JsonDocument doc = parsed("{\"k\":{\"a\":1}}");
    // The value was written at level 0, so wrapping has to move its later lines two spaces to the
    // right: the inner "a" goes from two spaces to four.
    EXPECT_EQ(wrapAsMember(keyText(doc, 1), pretty(doc, 1)),
              u"{\r\n  \"k\": {\r\n    \"a\": 1\r\n  }\r\n}");
    EXPECT_EQ(wrapAsMember(u"q\"", u"1"), u"{\r\n  \"q\\\"\": 1\r\n}");
}

TEST(JsonWrite, PrettyNodeIsTheWrappedMember) {
    JsonDocument doc = parsed("{\"k\\n\":{\"a\":[1,{\"b\":\"x\"}],\"e\":{}},\"l\":[true,[]]}");
    // Node 3 is the number 1 inside the array "a".
    ASSERT_TRUE(setJsonValue(doc, 3, u"12345678901234567890")); // an edit makes the text longer
    for (int32_t node = 0; node < static_cast<int32_t>(doc.nodes.size()); ++node) {
        SCOPED_TRACE(node);
        const std::u16string value = pretty(doc, node);
        // Members come out wrapped with their key, while the root and array elements have none and
        // come out as the bare value. Every node is tried, so both forms are covered at several
        // depths.
        EXPECT_EQ(writePrettyNode(doc, node), doc.nodes[static_cast<size_t>(node)].hasKey()
                                                  ? wrapAsMember(keyText(doc, node), value)
                                                  : value);
    }
    EXPECT_EQ(writePrettyNode(doc, 99), u"");
}

TEST(JsonWrite, WrittenTextParsesToTheSameTree) {
    const char* texts[] = {
        "{\"a\":[1,{\"b\":\"\\u0000\\ud800x\"}],\"c\":[[[]]],\"d\":\"\\\\\\\"\"}",
        "[\"\\u001f\\u007f\",\"\\ud83d\\ude00\",\"\\udc00\\ud800\",-1.5E-7,true,false,null]",
    };
    for (const char* text : texts) {
        const JsonDocument first = parsed(text);
        // The written text passes through UTF-8 here, which cannot hold lone surrogates; they
        // survive because the writer escapes them.
        const JsonDocument second = parsed(u8(writeJsonDocument(first)));
        // Both trees are compared by node number, so a different size must stop the test before
        // the loop indexes past the shorter one.
        ASSERT_EQ(first.nodes.size(), second.nodes.size());
        for (int32_t i = 0; i < int32_t(first.nodes.size()); ++i) {
            EXPECT_EQ(first.nodes[size_t(i)].kind(), second.nodes[size_t(i)].kind());
            EXPECT_EQ(keyText(first, i), keyText(second, i));
            EXPECT_EQ(valueText(first, i), valueText(second, i));
        }
    }
}

TEST(JsonSave, EncodesAsLoadedAndKeepsTheDocumentOnFailure) {
    test::TempDir dir;
    const std::u16string path = dir.file(u"a.json");
    // The file starts with the UTF-8 byte order mark, and the letter after it takes two bytes, so
    // both the mark and the encoding can be checked after saving.
    ASSERT_TRUE(test::writeBytes(path, "\xEF\xBB\xBF[\"\xC3\xA9\",1]"));
    std::u16string error;
    auto doc = loadJsonDocument(path, 0, 0, DecodeOptions{}, error);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(setJsonValue(*doc, 2, u"2"));
    ASSERT_TRUE(saveJsonDocument(*doc, path));
    std::string bytes;
    ASSERT_TRUE(test::readBytes(path, bytes));
    // The mark and the encoding are those of the loaded file, but the layout is the writer's, with
    // two-space indents and CRLF.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF[\r\n  \"\xC3\xA9\",\r\n  2\r\n]");

    // A character the ANSI code page cannot hold makes the save fail.
    JsonDocument ansi = parsed("[\"x\"]");
    // Replacing the encoding by hand makes the save go through code page 1252, which has no
    // U+4E00.
    ansi.encoding = TextEncoding{u"ANSI", false, 1252};
    ASSERT_TRUE(setJsonValue(ansi, 1, u"\u4e00"));
    EXPECT_FALSE(saveJsonDocument(ansi, dir.file(u"b.json")));
    // After a failed save the document still counts as modified, so the edit is not taken for
    // stored.
    EXPECT_TRUE(ansi.modified);
}

} // namespace
} // namespace mv
