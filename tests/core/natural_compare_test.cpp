// The natural compare's fast paths (ASCII shortcut, prepared sort keys) against its general path.
#include "platform/platform.h"
#ifndef _WIN32
#include "platform/posix/text_services.h"
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform = mv::platform;

namespace {

int sign(int x) {
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

int compareThroughKeys(std::u16string_view a, std::u16string_view b) {
    std::u16string keys;
    platform::appendNaturalKey(keys, a);
    const size_t first = keys.size();
    platform::appendNaturalKey(keys, b);
    const std::u16string_view all(keys);
    return platform::naturalCompareKeys(all.substr(0, first), all.substr(first));
}

// Units that exercise every branch: ASCII letters of both cases, digits and zeros, and beyond
// ASCII fullwidth digits and letters, the ideographic space, accented and Cyrillic letters, the
// two units that lower-case to ASCII, surrogate halves and the ends of the range.
const char16_t Pool[] = {u'a',   u'A',   u'b',   u'Z',   u'z',   u'i',   u'k',   u'0',
                         u'0',   u'1',   u'9',   u'5',   u' ',   u'-',   u'.',   u'~',
                         0x00,   0x7F,   0x80,   0xC9,   0xE9,   0x416,  0x436,  0x130,
                         0x212A, 0xFF10, 0xFF11, 0xFF19, 0xFF21, 0xFF41, 0xFF5E, 0x3000,
                         0xD800, 0xDC00, 0xFFFF, 0xFF0F, 0xFF1A, 0x00A0, 0x2160, 0x0660};

class Random {
public:
    uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint64_t state_ = 42;
};

std::u16string randomText(Random& random, bool asciiOnly) {
    const uint32_t poolSize = asciiOnly ? 18 : sizeof Pool / sizeof Pool[0];
    std::u16string text(random.below(9), u'a');
    for (char16_t& c : text) {
        c = Pool[random.below(poolSize)];
    }
    return text;
}

// A second text that shares a prefix with the first, so that comparisons get past the start.
std::u16string variant(Random& random, const std::u16string& text, bool asciiOnly) {
    std::u16string out = text.substr(0, random.below(static_cast<uint32_t>(text.size()) + 1));
    const std::u16string tail = randomText(random, asciiOnly);
    out += tail.substr(0, random.below(4));
    return out;
}

} // namespace

TEST(NaturalCompare, FastPathsAgreeWithTheGeneralPath) {
    Random random;
    std::vector<std::u16string> texts = {u"",     u"a",  u"A10", u"a01",          u"a1",
                                         u"a001", u"1",  u"01",  u"\uff11",       u"1\uff10",
                                         u"10",   u"a0", u"a00", u"\uff21\uff22", u"ab"};
    for (int i = 0; i < 4000; ++i) {
        texts.push_back(randomText(random, i % 2 == 0));
    }
    for (int round = 0; round < 60000; ++round) {
        const std::u16string& a = texts[random.below(static_cast<uint32_t>(texts.size()))];
        const bool asciiOnly = round % 3 == 0;
        const std::u16string b = round % 4 == 0
                                     ? texts[random.below(static_cast<uint32_t>(texts.size()))]
                                     : variant(random, a, asciiOnly);
        const int fast = sign(platform::naturalCompare(a, b));
        ASSERT_EQ(sign(compareThroughKeys(a, b)), fast) << "round " << round;
#ifndef _WIN32
        ASSERT_EQ(sign(platform::naturalCompare(b, a)), -fast) << "round " << round;
        ASSERT_EQ(fast, sign(platform::detail::naturalCompareGeneral(a, b))) << "round " << round;
#endif
    }
}

TEST(NaturalCompare, PreparedKeysOrderAsTheCompare) {
    // Pairs where case, width, digit runs, accents, punctuation and length decide, and texts long
    // enough for a sort key beyond the first buffer.
    const std::u16string longA(400, u'q');
    const std::u16string longB = longA + u"10";
    const std::u16string longC = longA + u"9";
    const std::pair<std::u16string, std::u16string> pairs[] = {
        {u"item9", u"item10"},
        {u"A10", u"a2"},
        {u"abc", u"ABC"},
        {u"a", u"a\u00e9"},
        {u"\uff21b1", u"Ab01"},
        {u"1.5", u"1.10"},
        {u"x-y", u"xy"},
        {u"x y", u"xy"},
        {u"", u"a"},
        {u"", u""},
        {u"0", u""},
        {u"12", u"012"},
        {u"e", u"\u00e9"},
        {u"\u0436", u"z"},
        {u"Zebra", u"apple"},
        {u"file", u"file1"},
        {u"1\u3000", u"1 "},
        {longB, longC},
        {longA, longB},
        {longA + u"\u00e9", longA + u"e"},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(sign(compareThroughKeys(a, b)), sign(platform::naturalCompare(a, b)))
            << a.size() << " " << b.size();
        EXPECT_EQ(sign(compareThroughKeys(b, a)), sign(platform::naturalCompare(b, a)))
            << a.size() << " " << b.size();
    }
}

#ifndef _WIN32
// CompareStringEx is linguistic; these are the POSIX fold's answers.
TEST(NaturalCompare, DigitRunsAcrossTheFastPaths) {
    // Results the general path gives; each pair leaves the ASCII shortcut at a different point.
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    const Case cases[] = {
        {u"a0", u"a00", 0},     {u"a1", u"a01", 0},        {u"x12a", u"x123", -1},
        {u"x9y", u"x10", -1},   {u"item9", u"item10", -1}, {u"a1b", u"a1", 1},
        {u"A10", u"a2", 1},     {u"v1\uff12", u"v13", -1}, {u"v1\uff12", u"v12", 0},
        {u"abc", u"ABC", 0},    {u"\uff41b1", u"Ab01", 0}, {u"a", u"a\u00e9", -1},
        {u"1\u3000", u"1 ", 0}, {u"file", u"file1", -1},   {u"", u"", 0},
        {u"0", u"", 1},         {u"12", u"012", 0},        {u"b", u"a99", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(platform::naturalCompare(c.a, c.b)), c.expected)
            << std::u16string(c.a).size() << " " << std::u16string(c.b).size();
        EXPECT_EQ(sign(compareThroughKeys(c.a, c.b)), c.expected);
    }
}
#endif
