// The JSON loader and writer over JSONTestSuite and simdjson-data: accept, reject, round trip.
#include "json/json_document.h"
#include "json/json_writer.h"

#include "corpus_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::corpusFolder;
using test::sortedFiles;
using test::u16;
using test::u8;

std::unique_ptr<JsonDocument> load(const fs::path& file, int32_t parseMode, std::u16string& error) {
    return loadJsonDocument(u16(file.string()), 0, parseMode, DecodeOptions{}, error);
}

// file name -> true (accept) or false (reject), from an expectations file of the corpus.
std::map<std::string, bool> expectations(const std::string& tsv) {
    std::map<std::string, bool> out;
    std::ifstream in(tsv);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const size_t next = line.find('\t', tab + 1);
        out[line.substr(0, tab)] = line.substr(tab + 1, next - tab - 1) == "accept";
    }
    return out;
}

// Kinds, keys, values and links of every node: what writing and parsing again must keep.
void expectSameTree(const JsonDocument& a, const JsonDocument& b, const std::string& name) {
    ASSERT_EQ(a.nodes.size(), b.nodes.size()) << name;
    ASSERT_EQ(a.root, b.root) << name;
    for (int32_t i = 0; i < int32_t(a.nodes.size()); ++i) {
        const JsonNode& x = a.nodes[size_t(i)];
        const JsonNode& y = b.nodes[size_t(i)];
        ASSERT_EQ(x.kind(), y.kind()) << name << " node " << i;
        ASSERT_EQ(x.parent(), y.parent()) << name << " node " << i;
        ASSERT_EQ(x.childCount(), y.childCount()) << name << " node " << i;
        ASSERT_EQ(keyText(a, i), keyText(b, i)) << name << " node " << i;
        ASSERT_EQ(valueText(a, i), valueText(b, i)) << name << " node " << i;
    }
}

// Files whose result under the loading rules differs from what the corpus expectations
// say, with the rule that decides. (None so far: the expectation files follow the rules.)
const std::map<std::string, bool> overrides = {};

// The n_ files that parse-mode 1 turns into a tree: each holds a balanced chunk next to
// the garbage, a stray closer or a second value that makes it invalid as one document.
const std::set<std::string> recoveredByChunks = {
    "n_array_comma_after_close.json",                       // [""],
    "n_array_extra_close.json",                             // ["x"]]
    "n_object_trailing_comment_open.json",                  // {"a":"b"}/**//
    "n_object_trailing_comment_slash_open_incomplete.json", // {"a":"b"}/
    "n_object_with_trailing_garbage.json",                  // {"a":"b"}#
    "n_structure_array_trailing_garbage.json",              // [1]x
    "n_structure_array_with_extra_array_close.json",        // [1]]
    "n_structure_double_array.json",                        // [][]: two chunks
    "n_structure_incomplete_UTF8_BOM.json",                 // a broken BOM before {}
    "n_structure_object_followed_by_closing_object.json",   // {}}
    "n_structure_object_with_trailing_garbage.json",        // {"a": true} "x"
    "n_structure_trailing_#.json",                          // {"a":"b"}#{}: two chunks
};

TEST(JsonCorpus, JSONTestSuite) {
    const std::string root = corpusFolder("JSONTestSuite");
    if (root.empty())
        GTEST_SKIP() << "corpus folder absent";
    const std::map<std::string, bool> expected = expectations(root + "/lenient-expectations.tsv");
    ASSERT_FALSE(expected.empty());
    int checked = 0;
    for (const fs::path& file : sortedFiles(root + "/test_parsing", false)) {
        const std::string name = file.filename().string();
        std::u16string error;
        const std::unique_ptr<JsonDocument> doc = load(file, 0, error);
        bool accept = name[0] == 'y';
        if (auto it = expected.find(name); it != expected.end())
            accept = it->second;
        if (auto it = overrides.find(name); it != overrides.end())
            accept = it->second;
        if (name[0] == 'i' && expected.find(name) == expected.end())
            continue; // only no crash
        EXPECT_EQ(doc != nullptr, accept) << name;
        if (!doc) {
            EXPECT_EQ(error, u"Not a valid JSON document") << name;
        }
        ++checked;

        // With chunk recovery an invalid text may give a tree, but only a flagged one.
        const std::unique_ptr<JsonDocument> recovered = load(file, 1, error);
        if (!doc && name[0] == 'n') {
            EXPECT_EQ(recovered != nullptr, recoveredByChunks.count(name) == 1) << name;
        }
        if (recovered && !doc) {
            EXPECT_TRUE(recovered->malformed) << name;
        }
        if (recovered && doc) {
            EXPECT_EQ(recovered->nodes.size(), doc->nodes.size()) << name;
        }
    }
    EXPECT_GT(checked, 250);
}

TEST(JsonCorpus, JsonChecker) {
    const std::string root = corpusFolder("simdjson-data/jsonchecker");
    if (root.empty())
        GTEST_SKIP() << "corpus folder absent";
    const std::map<std::string, bool> expected = expectations(root + "/expectations-lenient.tsv");
    int checked = 0;
    for (const fs::path& file : sortedFiles(root, false)) {
        const std::string name = file.filename().string();
        if (name.rfind("pass", 0) != 0 && name.rfind("fail", 0) != 0)
            continue;
        bool accept = name.rfind("pass", 0) == 0;
        if (auto it = expected.find(name); it != expected.end())
            accept = it->second;
        if (auto it = overrides.find(name); it != overrides.end())
            accept = it->second;
        std::u16string error;
        const std::unique_ptr<JsonDocument> doc = load(file, 0, error);
        EXPECT_EQ(doc != nullptr, accept) << name;
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

TEST(JsonCorpus, AdversarialFilesFail) {
    const std::string root = corpusFolder("simdjson-data/jsonchecker/adversarial");
    if (root.empty())
        GTEST_SKIP() << "corpus folder absent";
    int checked = 0;
    for (const fs::path& file : sortedFiles(root, true)) {
        for (const int32_t mode : {0, 1}) {
            std::u16string error;
            const std::unique_ptr<JsonDocument> doc = load(file, mode, error);
            if (mode == 0) {
                EXPECT_FALSE(doc) << file.string();
            } else if (doc) {
                EXPECT_TRUE(doc->malformed) << file.string();
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST(JsonCorpus, RealWorldFilesSurviveWriting) {
    const std::string root = corpusFolder("simdjson-data/jsonexamples");
    if (root.empty())
        GTEST_SKIP() << "corpus folder absent";
    int checked = 0;
    for (const fs::path& file : sortedFiles(root, true)) {
        const std::string name = file.filename().string();
        if (file.extension() != ".json" && file.extension() != ".ndjson")
            continue;
        std::u16string error;
        const std::unique_ptr<JsonDocument> doc = load(file, 0, error);
        ASSERT_TRUE(doc) << name << ": " << u8(error);
        JsonDocument again;
        ASSERT_TRUE(parseJsonText(again, writeJsonDocument(*doc), doc->jsonLines, 0)) << name;
        expectSameTree(*doc, again, name);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

} // namespace
} // namespace mv
