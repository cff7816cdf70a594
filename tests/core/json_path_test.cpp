// Tests of JSON paths: building them from nodes and finding nodes from them.
#include "json/json_path.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

using test::u16;
using test::u8;

TEST(JsonPath, PathsOfNodes) {
    JsonDocument doc;
    ASSERT_TRUE(
        parseJsonText(doc,
                      u16("{\"a\":{\"b\":[10,20]},\"first name\":1,\"1st\":2,\"\":3,"
                          "\"it's\":4,\"_x9\":5,\"back\\\\slash\":6,\"\\u00e9t\\u00e9\":7}"),
                      false, 0));
    // Nodes are numbered in document order, parents before children: 0 is the root, 1 is "a", 2 is
    // the array "b", 3 and 4 are its elements, and 5 is "first name".
    struct Case {
        int32_t node;
        const char16_t* path;
    };
    // Keys such as a and _x9 follow a dot. A space, a leading digit, an empty key, an apostrophe
    // or a backslash forces the quoted bracket form.
    const Case cases[] = {
        {0, u"$"},
        {1, u"$.a"},
        {2, u"$.a.b"},
        {4, u"$.a.b[1]"},
        {5, u"$['first name']"},
        {6, u"$['1st']"},
        {7, u"$['']"},
        {8, u"$['it\\'s']"},
        {9, u"$._x9"},
        {10, u"$['back\\\\slash']"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonPath(doc, c.node), c.path) << c.node;
        EXPECT_EQ(nodeAtJsonPath(doc, c.path), c.node) << u8(c.path);
    }
    // Letters beyond ASCII follow the C library; either form leads back to the node.
    EXPECT_EQ(nodeAtJsonPath(doc, jsonPath(doc, 11)), 11);
    EXPECT_EQ(jsonPath(doc, -1), u"$");
}

TEST(JsonPath, SyntheticRoots) {
    JsonDocument lines;
    ASSERT_TRUE(parseJsonText(lines, u"{\"a\":1}\n{\"a\":2}\n{\"a\":[5]}", true, 0));
    EXPECT_EQ(jsonPath(lines, 0), u"$");
    // The array wrapped round the lines is node 0, so the third line's object is node 5 with index
    // 2.
    EXPECT_EQ(jsonPath(lines, 5), u"$[2]");
    EXPECT_EQ(jsonPath(lines, 7), u"$[2].a[0]");
    EXPECT_EQ(nodeAtJsonPath(lines, u"$[2].a[0]"), 7);

    JsonDocument single;
    ASSERT_TRUE(parseJsonText(single, u"x {\"a\":1} y", false, 1));
    // With a single recovered value the wrapper adds no step: node 1 is already $, not $[0].
    EXPECT_EQ(jsonPath(single, 1), u"$");
    EXPECT_EQ(jsonPath(single, 2), u"$.a");
    EXPECT_EQ(nodeAtJsonPath(single, u"$.a"), 2);
}

TEST(JsonPath, QuoteKey) {
    EXPECT_EQ(quoteJsonPathKey(u"a'b\\c\"d\te"), u"['a\\'b\\\\c\"d\te']");
    EXPECT_EQ(quoteJsonPathKey(u""), u"['']");
}

TEST(JsonPath, UnresolvablePaths) {
    JsonDocument doc;
    ASSERT_TRUE(parseJsonText(doc, u"{\"a\":[1,2],\"a\":3}", false, 0));
    EXPECT_EQ(nodeAtJsonPath(doc, u"$.a"), 1); // the first of repeated keys
    // These fail through bad syntax, an absent key, an index past the end, a step of the wrong
    // kind, such as $[0] on an object, or an index too large for int32_t.
    const char16_t* bad[] = {u"",        u"a",      u"$.",    u"$.b",
                             u"$.a[2]",  u"$.a[x]", u"$.a[1", u"$['a'",
                             u"$['a'x]", u"$[0]",   u"$.a.b", u"$.a[99999999999]"};
    for (const char16_t* path : bad)
        EXPECT_EQ(nodeAtJsonPath(doc, path), -1) << u8(path);
    EXPECT_EQ(nodeAtJsonPath(JsonDocument{}, u"$"), -1);
}

} // namespace
} // namespace mv
