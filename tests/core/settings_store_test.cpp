// The settings store: parsing, precedence, the cache, numbers, writes and the template.
#include "config/ini_template.h"
#include "config/setting_keys.h"
#include "config/settings_store.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

using mv::test::TempDir;

namespace {

// Each test gets a fresh folder and a store with no paths and no in-memory values. A test writes
// INI files into that folder, hands their paths to the store and reads back through the free
// functions, as the store is shared by the whole process and not owned by the fixture.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The reset runs on both sides so that neither paths nor values written by one test can answer
    // a lookup in the next. TearDown runs before the members are destroyed, so the store has
    // dropped its paths by the time `dir` goes.
    void SetUp() override { mv::detail::resetSettingsStore(); }
    void TearDown() override { mv::detail::resetSettingsStore(); }

    // Writes the plug-in INI file and points the store at it.
    std::u16string pluginIni(std::string_view text) {
        // The name is fixed, so a second call within one test overwrites the first file and does
        // not add another.
        const std::u16string path = dir.file(u"mirovel.ini");
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_TRUE(mv::test::writeBytes(path, text));
        mv::setPluginIniPath(path);
        return path;
    }

    // The marker tells a key that is not found from a key with an empty value: "empty=" reads as
    // "", a commented-out font as "<default>".
    std::string value(std::u16string_view key) {
        return mv::test::u8(mv::getSettingString(key, u"<default>"));
    }

    TempDir dir;
};

} // namespace

TEST_F(SettingsStoreTest, NoFilesGiveDefaults) {
    EXPECT_EQ(mv::getSettingString(u"font", u"Segoe UI"), u"Segoe UI");
    EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 16);
    // A path to a file that does not exist must act like no path at all.
    mv::setPluginIniPath(dir.file(u"missing.ini"));
    EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 16);
}

TEST_F(SettingsStoreTest, LineRules) {
    // The input mixes CRLF, LF and a lone CR as line ends, and writes the section and one key in
    // mixed case, since both are matched without regard to case.
    pluginIni("top=ignored\r\n"
              "[MiroVel]\n"
              "MAX-File-Size=0\n"
              "  spaced key  =  spaced value  \r"
              "; font=Comment\n"
              "# font=Hash\n"
              "no equals sign\n"
              "filter-hint = Type here ; note\n"
              "a=x;y\n"
              "b=\"quoted ; kept\"\n"
              "c='single'\n"
              "d=\"\n"
              "e=x\t#tab comment\n"
              "f=;first\n"
              "g=\"open ; never closed\n"
              "h='a' ; 'b'\n"
              "dup=first\n"
              "dup=second\n"
              "empty=\n"
              "[ pellond ]\n"
              "dup=other section\n");
    EXPECT_EQ(value(u"top"), "<default>"); // outside any section
    EXPECT_EQ(value(u"max-file-size"), "0");
    EXPECT_EQ(value(u"SPACED KEY"), "spaced value");
    EXPECT_EQ(value(u"font"), "<default>");
    // A semicolon starts a comment when a blank stands before it. In "x;y" below there is none, so
    // the semicolon belongs to the value.
    EXPECT_EQ(value(u"filter-hint"), "Type here");
    EXPECT_EQ(value(u"a"), "x;y");
    EXPECT_EQ(value(u"b"), "quoted ; kept");
    EXPECT_EQ(value(u"c"), "single");
    // A lone quote character is no pair, so it is kept as the value.
    EXPECT_EQ(value(u"d"), "\"");
    // A tab counts as the blank before a comment sign, and # works like the semicolon.
    EXPECT_EQ(value(u"e"), "x");
    // Nothing stands between the equals sign and the semicolon, so this is a value and not a
    // comment.
    EXPECT_EQ(value(u"f"), ";first");
    // Without a closing quote the opening one is plain text, and the rest stays whole even though
    // " ;" occurs in it.
    EXPECT_EQ(value(u"g"), "\"open ; never closed");
    // The first matching quote closes the value. Going by the last one on the line would give "a'
    // ; 'b".
    EXPECT_EQ(value(u"h"), "a");
    // The first entry wins over the second in the same section, and over the one in the
    // lower-ranked section at the end.
    EXPECT_EQ(value(u"dup"), "first");
    EXPECT_EQ(value(u"empty"), "");
}

TEST_F(SettingsStoreTest, SectionOrderRanksAboveFileOrder) {
    pluginIni("[pellond]\ntheme=plugin-pellond\nfont=plugin-font\n[ostrel]\nx=plugin-ostrel\n");
    const std::u16string host = dir.file(u"wincmd.ini");
    ASSERT_TRUE(mv::test::writeBytes(
        host,
        "[mirovel]\ntheme=host-mirovel\n[pellond]\nfont=host-font\n[varrick]\nx=host-varrick\n"
        "[other]\ny=1\n"));
    mv::setHostIniPath(host);
    // The host's [mirovel] beats the plug-in's [pellond]: the section is compared first, the file
    // second.
    EXPECT_EQ(value(u"theme"), "host-mirovel");
    // Both files have font in [pellond], so here the plug-in file decides.
    EXPECT_EQ(value(u"font"), "plugin-font");
    // [varrick] ranks above [ostrel], although the latter is in the plug-in file.
    EXPECT_EQ(value(u"x"), "host-varrick");
    EXPECT_EQ(value(u"y"), "<default>");
    // The first host path stays.
    mv::setHostIniPath(dir.file(u"other.ini"));
    // other.ini is never written, so had the second path been taken, theme would fall back to
    // "plugin-pellond".
    EXPECT_EQ(value(u"theme"), "host-mirovel");
}

TEST_F(SettingsStoreTest, EncodingsOfTheFile) {
    const std::string utf16("\xFF\xFE[\0m\0i\0r\0o\0v\0e\0l\0]\0\n\0k\0=\0\xE9\0", 28);
    // In order: UTF-8 with a byte order mark, a lone 0xE9 that is not valid UTF-8 and is read as a
    // single-byte character, and UTF-16 little endian.
    const std::string inputs[] = {"\xEF\xBB\xBF[mirovel]\nk=\xC3\xA9", "[mirovel]\nk=\xE9", utf16};
    for (const std::string& input : inputs) {
        // Every pass writes to the same path, perhaps within one tick of the file time, so the
        // cache is dropped to make sure the new bytes are read.
        mv::detail::resetSettingsStore();
        pluginIni(input);
        EXPECT_EQ(mv::getSettingString(u"k", u""), u"\u00e9");
    }
}

TEST_F(SettingsStoreTest, BadFilesContributeNothing) {
    // The last input has an empty section name, an empty key and a header without its closing
    // bracket. That header opens no section, so k=v below it is not found.
    const std::string inputs[] = {std::string("\0\x01\x02\xFF\xFE\0\0=", 8), "\xFF", "[", "=",
                                  "[]\n=x\n[mirovel\nk=v"};
    for (const std::string& input : inputs) {
        mv::detail::resetSettingsStore();
        pluginIni(input);
        EXPECT_EQ(mv::getSettingString(u"k", u"d"), u"d");
    }
    // A folder where the file should be.
    mv::detail::resetSettingsStore();
    mv::setPluginIniPath(dir.path());
    EXPECT_EQ(mv::getSettingString(u"k", u"d"), u"d");

    // A file beyond the hard ceiling of reading (sparse, so it costs no disk).
    mv::detail::resetSettingsStore();
    // The file still begins with a valid k=v, so getting the default shows that it was turned down
    // for its size and not for its content.
    const std::u16string huge = pluginIni("[mirovel]\nk=v\n");
    std::error_code ec;
#ifdef _WIN32
    std::filesystem::resize_file(std::wstring(huge.begin(), huge.end()), 2147483648ULL, ec);
#else
    std::filesystem::resize_file(mv::platform::toUtf8(huge), 2147483648ULL, ec);
#endif
    // A file system that cannot hold a file of 2 GiB skips this check and does not fail the test.
    if (!ec) {
        EXPECT_EQ(mv::getSettingString(u"k", u"d"), u"d");
    }
}

TEST_F(SettingsStoreTest, Numbers) {
    pluginIni("[mirovel]\n"
              "a=12\nb=12pt\nc=\nd=+12\ne=-7\nf= 5 \ng=abc\nh=2147483647\ni=2147483648\n"
              "j=-2147483649\nk=99999999999999999999\nl=-\nm=0x10\nn=1 2\n");
    struct Case {
        const char16_t* key;
        int32_t value;
    };
    // The whole value must be a number: "12pt", "0x10" and "1 2" give the fall-back 16, not a
    // leading part. An empty value gives the fall-back too. Numbers out of range are clamped to
    // the nearest int32_t limit, so 2147483648 becomes 2147483647, and so does k, which would not
    // fit 64 bits either.
    const Case cases[] = {
        {u"a", 12},         {u"b", 16}, {u"c", 16},         {u"d", 12},         {u"e", -7},
        {u"f", 5},          {u"g", 16}, {u"h", 2147483647}, {u"i", 2147483647}, {u"j", INT32_MIN},
        {u"k", 2147483647}, {u"l", 16}, {u"m", 16},         {u"n", 16},         {u"missing", 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mv::getSettingInt(c.key, 16), c.value) << mv::test::u8(c.key);
    }
}

TEST_F(SettingsStoreTest, ChangedFilesAreSeenAtTheNextLookup) {
    const std::u16string path = pluginIni("[mirovel]\nfont-size=12\n");
    EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 12);
    // Both texts have the same length, so the size cannot give the change away; the test needs a
    // new write time, which a coarse clock may not show after one rewrite.
    const int64_t before = mv::platform::lastWriteTime(path);
    // Rewrite until the file system shows a new time.
    for (int i = 0; i < 200 && mv::platform::lastWriteTime(path) == before; ++i) {
        ASSERT_TRUE(mv::test::writeBytes(path, "[mirovel]\nfont-size=14\n"));
    }
    EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 14);
}

TEST_F(SettingsStoreTest, AReadScopeLooksAtTheFilesOnceAndSeesItsOwnWrites) {
    const std::u16string path = pluginIni("[mirovel]\nfont-size=12\n");
    {
        const mv::SettingsReadScope scope;
        // This lookup comes before the rewrite, so the scope already holds 12 when the file
        // changes.
        EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 12);
        const int64_t before = mv::platform::lastWriteTime(path);
        for (int i = 0; i < 200 && mv::platform::lastWriteTime(path) == before; ++i) {
            ASSERT_TRUE(mv::test::writeBytes(path, "[mirovel]\nfont-size=14\n"));
        }
        // Another program's change waits for the next call; an inner scope changes nothing.
        EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 12);
        {
            const mv::SettingsReadScope inner;
            EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 12);
        }
        // The end of the inner scope must not end the outer one, so the old value still holds
        // here.
        EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 12);
    }
    EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 14);
    {
        const mv::SettingsReadScope scope;
        EXPECT_EQ(value(u"theme"), "<default>");
        mv::setSettingString(u"theme", u"Dark");
        EXPECT_EQ(value(u"theme"), "Dark");
        // With the new scope the 14 was read from the file, and the write of theme must not lose
        // it.
        EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 14);
    }
    // Path changes inside a scope are seen at once, as outside one.
    const mv::SettingsReadScope scope;
    const std::u16string other = dir.file(u"other.ini");
    ASSERT_TRUE(mv::test::writeBytes(other, "[mirovel]\nfont-size=9\n"));
    mv::setPluginIniPath(other);
    // The 9 comes from the new file; a scope that kept its earlier read would still say 14.
    EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 9);
}

TEST_F(SettingsStoreTest, WritesGoToThePluginFileThenTheHostFile) {
    const std::u16string host = dir.file(u"wincmd.ini");
    ASSERT_TRUE(mv::test::writeBytes(host, "[mirovel]\r\nfont=Host\r\n"));
    mv::setHostIniPath(host);
    // No plug-in path is set yet, so the write goes to the host file, at the end of the existing
    // section.
    mv::setSettingString(u"theme", u"Dark");
    std::string bytes;
    ASSERT_TRUE(mv::test::readBytes(host, bytes));
    EXPECT_EQ(bytes, "[mirovel]\r\nfont=Host\r\ntheme=Dark\r\n");
    EXPECT_EQ(value(u"theme"), "Dark");

    const std::u16string plugin = pluginIni("");
    mv::setSettingInt(u"font-size", -12);
    ASSERT_TRUE(mv::test::readBytes(plugin, bytes));
    // An empty file gets the section header first, then the key.
    EXPECT_EQ(bytes, "[mirovel]\r\nfont-size=-12\r\n");
    EXPECT_EQ(mv::getSettingInt(u"font-size", 16), -12);
    // The plug-in file now has a [mirovel] section of its own, yet keys it lacks are still found
    // in the host file.
    EXPECT_EQ(value(u"font"), "Host");
}

TEST_F(SettingsStoreTest, WritesWithoutAFileStayInMemory) {
    mv::setSettingString(u"Theme", u"Paper");
    mv::setSettingInt(u"font-size", 20);
    EXPECT_EQ(value(u"theme"), "Paper");
    EXPECT_EQ(mv::getSettingInt(u"font-size", 16), 20);
    mv::setSettingString(u"theme", u"Dark");
    EXPECT_EQ(value(u"THEME"), "Dark");
}

TEST_F(SettingsStoreTest, PluginIniPathFromTheModule) {
    mv::platform::setModulePathOverride(u"C:\\tc\\plugins\\mirovel.wlx64");
    EXPECT_EQ(mv::pluginIniPathFromModule(), u"C:\\tc\\plugins\\mirovel.ini");
    // The dot is in the folder name and the file has no extension, so ".ini" is appended. Cutting
    // at the last dot of the whole path would give "/opt/my.ini".
    mv::platform::setModulePathOverride(u"/opt/my.tools/mirovel");
    EXPECT_EQ(mv::pluginIniPathFromModule(), u"/opt/my.tools/mirovel.ini");
    mv::platform::setModulePathOverride(u"");
    const std::u16string own = mv::pluginIniPathFromModule();
    EXPECT_EQ(own.substr(own.size() - 4), u".ini");
}

TEST_F(SettingsStoreTest, TemplateIsWrittenOnceAndByteForByte) {
    const std::string_view text = mv::iniTemplate();
    // These figures pin the template, so a change to its text has to change them as well.
    EXPECT_EQ(text.size(), 5257u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 125);
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    EXPECT_EQ(text.substr(0, 25), "; mirovel.wlx64 1.1.0 - a");
    EXPECT_EQ(text.substr(text.size() - 34), "; source-color-punct-dark=9868950\n");

    mv::writeTemplateIfMissing(); // no path yet: nothing happens
    const std::u16string path = dir.file(u"mirovel.ini");
    mv::setPluginIniPath(path);
    mv::writeTemplateIfMissing();
    std::string bytes;
    ASSERT_TRUE(mv::test::readBytes(path, bytes));
    // The bytes must match exactly: a text-mode write on Windows would turn the 125 line feeds
    // into CRLF.
    EXPECT_EQ(bytes, text);
    // Every key in the template is commented out: the defaults stay in force.
    EXPECT_EQ(value(u"font"), "<default>");

    // Content that differs from the template shows whether the second call overwrites an existing
    // file.
    ASSERT_TRUE(mv::test::writeBytes(path, "[mirovel]\nfont=Mine\n"));
    mv::writeTemplateIfMissing();
    ASSERT_TRUE(mv::test::readBytes(path, bytes));
    EXPECT_EQ(bytes, "[mirovel]\nfont=Mine\n");

    mv::setPluginIniPath(dir.file(u"missing/mirovel.ini"));
    mv::writeTemplateIfMissing(); // cannot be created: ignored
    EXPECT_FALSE(mv::platform::fileExists(dir.file(u"missing")));
}

// The fall-backs the code reads are the defaults the template tells the user, key by key.
TEST(SettingKeys, EveryDefaultMatchesItsTemplateLine) {
    const std::string_view ini = mv::iniTemplate();
    for (const mv::setting::Default& entry : mv::setting::allDefaults()) {
        const std::string line = "; " + mv::test::u8(entry.key) + "=" + mv::test::u8(entry.shown);
        // The leading line feed ties the match to the start of a line, so `at` is the position of
        // that line feed and not of the semicolon.
        const size_t at = ini.find("\n" + line);
        ASSERT_NE(at, std::string_view::npos) << line;
        // The value ends the line or is followed by the blanks before its comment.
        const size_t after = at + 1 + line.size();
        ASSERT_LT(after, ini.size()) << line;
        EXPECT_TRUE(ini[after] == '\n' || ini[after] == ' ' || ini[after] == '\r') << line;
    }
}

// Every key the template offers outside the colours is in the table, so a new key cannot be
// read with a default of its own.
TEST(SettingKeys, EveryTemplateKeyOutsideTheColoursIsKnown) {
    std::set<std::string> known;
    for (const mv::setting::Default& entry : mv::setting::allDefaults()) {
        known.insert(mv::test::u8(entry.key));
    }
    // A std::string copy, because std::sregex_iterator walks std::string iterators; it has to
    // outlive the loop.
    const std::string ini(mv::iniTemplate());
    const std::regex keyLine(R"(\n; ([a-z0-9-]+)=)");
    for (auto it = std::sregex_iterator(ini.begin(), ini.end(), keyLine);
         it != std::sregex_iterator(); ++it) {
        const std::string key = (*it)[1];
        // Colour keys are known by their name alone, as in source-color-punct-dark, and are not
        // looked up in the table.
        if (key.find("color") != std::string::npos) {
            continue;
        }
        EXPECT_EQ(known.count(key), 1u) << key;
    }
}
