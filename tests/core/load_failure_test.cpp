// Running out of memory anywhere in a load is a failed load with the viewer's sentence, for
// each format: an allocation is made to fail at every point of the load in turn.
#include "failing_new.h"
#include "test_support.h"

#include "doc/load_settings.h"
#include "doc/loaded_doc.h"
#include "doc/loader.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mv::test::FailingNew;

struct Case {
    const char* name;
    const char* bytes;
    bool isJson;
    bool isXml;
};

// Loads `path` once with the nth allocation failing; false when the load made fewer than n
// allocations, so the sweep is over.
bool loadFailingAt(const Case& c, const std::u16string& path, long long nth) {
    mv::detail::LoadedDoc doc;
    mv::CsvOptions csv;
    mv::DecodeOptions decode;
    decode.readXmlDeclaration = c.isXml;
    {
        mv::test::FailingNewScope scope;
        FailingNew::failAt(nth);
        mv::detail::loadByFormat(c.isJson, c.isXml, path, 1 << 20, 0, csv, decode, doc);
    }
    if (!FailingNew::failed) {
        EXPECT_TRUE(doc.hasDocument()) << c.name;
        return false;
    }
    // Some reservations only hint at a size and go on without it; anything else fails whole.
    if (!doc.hasDocument()) {
        EXPECT_EQ(doc.error, u"The file could not be loaded.") << c.name << " at " << nth;
    }
    return true;
}

TEST(LoadFailure, EveryAllocationOfALoadCanFail) {
    const Case cases[] = {
        {"data.csv", "name,qty\r\n\"a, b\",1\r\nc,2\r\n# note\r\n", false, false},
        {"data.json", "{\"a\": [1, 2.5, \"x\"], \"b\": {\"c\": null, \"d\": true}}", true, false},
        {"data.jsonl", "{\"a\": 1}\n{\"a\": 2}\n[3]\n", true, false},
        {"data.xml",
         "<?xml version=\"1.0\"?><r x=\"1\"><i id=\"a\">t &amp; u</i><!-- c --><i/></r>", false,
         true},
    };
    mv::test::TempDir dir;
    for (const Case& c : cases) {
        const std::u16string path = dir.file(mv::test::u16(c.name));
        ASSERT_TRUE(mv::test::writeBytes(path, c.bytes));
        long long nth = 1;
        while (loadFailingAt(c, path, nth)) {
            ++nth;
        }
        EXPECT_GT(nth, 3) << c.name << ": the sweep must reach into the load";
    }
}

} // namespace
