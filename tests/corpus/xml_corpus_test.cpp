// The XML loader, scanner and writer over third-party files: encodings, odd and hostile files.
#include "xml/xml_document.h"
#include "xml/xml_edit.h"

#include "corpus_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::corpusFolder;
using test::sortedFiles;
using test::u16;
using test::u8;

// The declaration is read so that a file can name its own encoding, which the Shift_JIS sample
// relies on. The other decode options keep their defaults.
std::unique_ptr<XmlDocument> load(const fs::path& file, std::u16string& error) {
    DecodeOptions options;
    options.readXmlDeclaration = true;
    return loadXmlDocument(u16(file.string()), 0, options, error);
}

// Elements in document order with their depth, names, attributes and own text: what must
// survive an edit of values and a change of encoding.
std::vector<std::u16string> elementStructure(const XmlDocument& doc, bool withValues) {
    std::vector<std::u16string> out;
    // Node 0 is left out, and the walk over the parents below stops at it, so an element directly
    // under it has depth 0.
    for (size_t i = 1; i < doc.nodes.size(); ++i) {
        const XmlNode& n = doc.nodes[i];
        if (n.kind != XmlKind::Element) {
            continue;
        }
        int depth = 0;
        for (int32_t p = n.parent; p > 0; p = doc.nodes[static_cast<size_t>(p)].parent) {
            ++depth;
        }
        // The depth becomes leading spaces, so an element that moves to another level changes its
        // line even when its name stays the same.
        std::u16string line(static_cast<size_t>(depth), u' ');
        line += rawName(doc, static_cast<int32_t>(i));
        // The attributes of an element lie side by side in doc.attributes, starting at
        // firstAttribute.
        for (uint32_t k = 0; k < n.attributeCount; ++k) {
            const int32_t a = n.firstAttribute + static_cast<int32_t>(k);
            line += u" " + attributeName(doc, a);
            if (withValues) {
                line += u"=" + attributeValue(doc, a);
            }
        }
        // Own text is added just for elements without other kinds of children; text mixed with
        // child elements is not compared. An element a with the attribute x="1" and the text t
        // gives the line "a x=1 :t".
        if (withValues && !hasNonTextChild(doc, static_cast<int32_t>(i))) {
            line += u" :" + elementText(doc, static_cast<int32_t>(i));
        }
        out.push_back(line);
    }
    return out;
}

TEST(XmlCorpus, OneDocumentInEveryEncodingDecodesAlike) {
    const std::string folder = corpusFolder("pugixml/data");
    if (folder.empty()) {
        GTEST_SKIP() << "corpus folder absent";
    }
    // The variants differ in declaration, mark, DOCTYPE and a few values, never in elements.
    std::vector<std::u16string> firstElements;
    // Text and full structure are compared among the three encodings of one variant, so their
    // references start afresh here. The names and attributes without values are compared across
    // the variants as well, so firstElements lives outside the loop.
    for (const char* variant : {"", "_bom", "_nodecl", "_clean"}) {
        std::u16string firstText;
        std::vector<std::u16string> firstStructure;
        for (const char* encoding : {"utf8", "utf16_le", "utf16_be"}) {
            // For example "utftest_utf16_le_bom.xml".
            const std::string name = std::string("utftest_") + encoding + variant + ".xml";
            SCOPED_TRACE(name);
            std::u16string error;
            const auto doc = load(fs::path(folder) / name, error);
            ASSERT_TRUE(doc) << u8(error);
            EXPECT_FALSE(doc->malformed);
            // An empty reference means that none has been taken yet, so the first file sets it and
            // the later ones are compared with it.
            if (firstText.empty()) {
                firstText = doc->text;
            } else {
                EXPECT_EQ(doc->text, firstText);
            }
            const std::vector<std::u16string> structure = elementStructure(*doc, true);
            if (firstStructure.empty()) {
                firstStructure = structure;
            } else {
                EXPECT_EQ(structure, firstStructure);
            }
            const std::vector<std::u16string> elements = elementStructure(*doc, false);
            if (firstElements.empty()) {
                firstElements = elements;
            } else {
                EXPECT_EQ(elements, firstElements);
            }
        }
    }
    // Guards the comparisons above: if no elements were found in any file, the empty lists would
    // agree with each other and prove nothing.
    ASSERT_GT(firstElements.size(), 10u);
    std::u16string error;
    const auto plain = load(fs::path(folder) / "utftest_utf8.xml", error);
    const auto marked = load(fs::path(folder) / "utftest_utf8_bom.xml", error);
    ASSERT_TRUE(plain && marked);
    // The byte order mark must not end up in the decoded text; it is kept as a flag in the
    // encoding, which saving needs to write the same bytes again.
    EXPECT_EQ(plain->text, marked->text);
    EXPECT_TRUE(marked->encoding.hasBom);
    EXPECT_FALSE(plain->encoding.hasBom);
}

TEST(XmlCorpus, DeclaredEncodingsDecode) {
    const std::string folder = corpusFolder("pugixml/samples");
    if (folder.empty()) {
        GTEST_SKIP() << "corpus folder absent";
    }
    std::vector<std::u16string> first;
    for (const char* name : {"weekly-utf-8.xml", "weekly-utf-16.xml", "weekly-shift_jis.xml"}) {
        SCOPED_TRACE(name);
        std::u16string error;
        const auto doc = load(fs::path(folder) / name, error);
        ASSERT_TRUE(doc) << u8(error);
        // The structure is compared and not doc->text, because the declarations of the files may
        // differ while elementStructure looks at elements alone.
        const std::vector<std::u16string> structure = elementStructure(*doc, true);
        if (first.empty()) {
            first = structure;
        } else {
            EXPECT_EQ(structure, first);
        }
    }
}

TEST(XmlCorpus, HostileFilesLoadOrFailCleanly) {
    const std::string folder = corpusFolder("libxml2");
    if (folder.empty()) {
        GTEST_SKIP() << "corpus folder absent";
    }
    size_t loaded = 0;
    for (const fs::path& file : sortedFiles(folder, true)) {
        SCOPED_TRACE(file.string());
        std::u16string error;
        const auto doc = load(file, error);
        if (!doc) {
            // Whatever the reason for the failure, the user-facing message has to be this one.
            EXPECT_EQ(error, u"Not a valid XML document");
            continue;
        }
        ++loaded;
        const uint32_t length = static_cast<uint32_t>(doc->text.size());
        // Node positions are offsets into doc->text, and an end may equal the length. They are
        // checked before the values are read, since a failed ASSERT leaves the test.
        for (const XmlNode& n : doc->nodes) {
            ASSERT_LE(n.sourceEnd, length);
            ASSERT_LE(n.contentStart + n.contentLength, length);
        }
        // Values are asked for on nodes of every kind; the results are dropped, as the point is
        // that reading them does not crash.
        for (size_t i = 0; i < doc->nodes.size(); ++i) {
            (void)nodeValue(*doc, static_cast<int32_t>(i));
        }
    }
    EXPECT_GT(loaded, 250u);
}

TEST(XmlCorpus, EntityBombsAreLeftAsWritten) {
    const std::string folder = corpusFolder("libxml2/recurse");
    if (folder.empty()) {
        GTEST_SKIP() << "corpus folder absent";
    }
    for (const fs::path& file : sortedFiles(folder, true)) {
        // rfind with position 0 can match at the start of the name alone, so this is a test for
        // the prefix "lol".
        if (file.filename().string().rfind("lol", 0) != 0 || file.extension() != ".xml") {
            continue;
        }
        SCOPED_TRACE(file.string());
        // The clock covers loading as well as reading the values, so an expansion put off until a
        // value is asked for would also count against the two seconds.
        const auto start = std::chrono::steady_clock::now();
        std::u16string error;
        const auto doc = load(file, error);
        ASSERT_TRUE(doc) << u8(error);
        std::u16string values;
        for (size_t i = 0; i < doc->nodes.size(); ++i) {
            values += nodeValue(*doc, static_cast<int32_t>(i));
        }
        // Attribute values are added separately, as an entity reference can stand there as well as
        // in text.
        for (size_t a = 0; a < doc->attributes.size(); ++a) {
            values += attributeValue(*doc, static_cast<int32_t>(a));
        }
        // Nothing is expanded: the values are never longer than the file itself.
        EXPECT_LE(values.size(), doc->text.size());
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  2.0);
    }
}

// Sets a random selection of values to texts full of markup characters.
void editAtRandom(XmlDocument& doc, std::mt19937& random) {
    static const char16_t* const values[] = {
        u"a<b&c>d", u"it's \"q\"", u"", u"\u00e9\u4e16", u"  x  ", u"&amp;", u"]", u"?", u"-x"};
    // The bounds of the distribution are inclusive, so the last index is the size less one: 0 to 8
    // for the nine texts.
    std::uniform_int_distribution<size_t> pick(0, std::size(values) - 1);
    // One value in four is changed, which leaves edited and untouched parts next to each other in
    // the same file.
    std::uniform_int_distribution<int> coin(0, 3);
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        if (coin(random) == 0) {
            // Nodes are offered without regard to their kind, so texts such as "]", "?" and "-x"
            // can land beside the marks that close a CDATA section or a processing instruction or
            // that open a comment.
            setXmlValue(doc, editTargetForNode(doc, static_cast<int32_t>(i)), values[pick(random)]);
        }
    }
    for (size_t a = 0; a < doc.attributes.size(); ++a) {
        if (coin(random) == 0) {
            // The attribute is addressed by its own index; -1 is passed for the node because this
            // loop does not know the owner.
            setXmlValue(doc, editTargetForAttribute(doc, -1, static_cast<int32_t>(a)),
                        values[pick(random)]);
        }
    }
}

TEST(XmlCorpus, WriterKeepsTextAndStructure) {
    if (test::corpusDir().empty()) {
        GTEST_SKIP() << "corpus folder absent";
    }
    // A fixed seed makes a failure repeatable. The generator is shared by all files, so adding or
    // removing a corpus file changes the edits made to those after it.
    std::mt19937 random(20261218);
    size_t checked = 0;
    for (const char* folder : {"gpxpy", "winforms-xml", "libxml2"}) {
        for (const fs::path& file : sortedFiles(corpusFolder(folder), true)) {
            std::u16string error;
            auto doc = load(file, error);
            if (!doc) {
                continue;
            }
            SCOPED_TRACE(file.string());
            ++checked;
            // Has to come before the edits: an unedited document must be written back exactly as
            // its text was read.
            ASSERT_EQ(writeXmlDocument(*doc), doc->text);
            // Taken without values, because the edits change those on purpose; names, attributes
            // and depth must stay the same.
            const std::vector<std::u16string> before = elementStructure(*doc, false);
            editAtRandom(*doc, random);
            XmlDocument again;
            ASSERT_TRUE(parseXmlText(again, writeXmlDocument(*doc)));
            EXPECT_EQ(elementStructure(again, false), before);
            // Editing a damaged file must neither hide the damage nor, in a well-formed one,
            // introduce any.
            EXPECT_EQ(again.malformed, doc->malformed);
        }
    }
    EXPECT_GT(checked, 300u);
}

TEST(XmlCorpus, SavingAnUneditedFileGivesItsBytesBack) {
    if (test::corpusDir().empty()) {
        GTEST_SKIP() << "corpus folder absent";
    }
    test::TempDir dir;
    for (const char* name :
         {"pugixml/data/utftest_utf16_be_bom.xml", "pugixml/data/utftest_utf16_le.xml",
          "pugixml/data/utftest_utf8_bom.xml", "pugixml/samples/weekly-shift_jis.xml",
          "libxml2/iso-8859-5.xml", "gpxpy/Mojstrovka.gpx"}) {
        SCOPED_TRACE(name);
        const fs::path file = fs::path(test::corpusDir()) / name;
        std::u16string error;
        const auto doc = load(file, error);
        ASSERT_TRUE(doc) << u8(error);
        // The same output path is used in each pass, so saving also has to replace the file of the
        // pass before.
        const std::u16string out = dir.file(u"out.xml");
        ASSERT_TRUE(saveXmlDocument(*doc, out));
        std::string original;
        std::string saved;
        ASSERT_TRUE(test::readBytes(u16(file.string()), original));
        ASSERT_TRUE(test::readBytes(out, saved));
        // Raw bytes are compared, not decoded text, so a changed encoding, a lost or added byte
        // order mark or altered line ends would show.
        EXPECT_EQ(saved, original);
    }
}

} // namespace
} // namespace mv
