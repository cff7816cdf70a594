// The own UTF-8 codec: the strict fast decoder against the replacing one, across chunk borders.
#include "platform/utf8_codec.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

using mv::platform::detail::textToUtf8;
using mv::platform::detail::utf8ToText;
using mv::platform::detail::utf8ToTextStrict;

TEST(Utf8Codec, StrictAgreesWithTheFullDecoderOnWellFormedInput) {
    const char* pieces[] = {"a",
                            " ",
                            "\xC3\xA9",
                            "\xD0\xBC",
                            "\xE4\xB8\xAD",
                            "\xF0\x9F\x98\x80",
                            "\xEF\xBF\xBF",
                            "\xF4\x8F\xBF\xBF",
                            "0123456789abcdef"};
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::string input;
        // Lengths around the decoder's chunk of 8192 units and its 16- and 32-byte blocks.
        const size_t target = 8180 + static_cast<size_t>(random() % 40) + (round % 4) * 8192;
        while (input.size() < target) {
            input += pieces[random() % 9];
        }
        std::u16string strict;
        ASSERT_TRUE(utf8ToTextStrict(input.data(), input.size(), strict)) << round;
        EXPECT_EQ(strict, utf8ToText(input.data(), input.size())) << round;
        EXPECT_EQ(textToUtf8(strict), input) << round;
    }
    std::u16string empty = u"x";
    EXPECT_TRUE(utf8ToTextStrict("", 0, empty));
    EXPECT_TRUE(empty.empty());
}

TEST(Utf8Codec, StrictRejectsEveryIllFormedSequence) {
    const std::string bad[] = {"\x80",
                               "\xC0\x80",
                               "\xC1\xBF",
                               "\xE0\x80\x80",
                               "\xED\xA0\x80",
                               "\xF0\x80\x80\x80",
                               "\xF4\x90\x80\x80",
                               "\xF5\x80\x80\x80",
                               "\xFF",
                               "\xC3",
                               "\xE4\xB8",
                               "\xF0\x9F\x98",
                               "\xC3\x41",
                               "\xE4\x41\x41\x41"};
    for (const std::string& sequence : bad) {
        // At the start, in the middle (a 32-bit load) and at the very end (the tail).
        const std::string inputs[] = {sequence + std::string(40, 'a'),
                                      std::string(40, 'a') + sequence + std::string(40, 'a'),
                                      std::string(41, 'a') + sequence};
        for (const std::string& input : inputs) {
            std::u16string text;
            EXPECT_FALSE(utf8ToTextStrict(input.data(), input.size(), text))
                << mv::test::u8(utf8ToText(input.data(), input.size()));
        }
    }
}

TEST(Utf8Codec, EncoderReplacesLoneSurrogates) {
    EXPECT_EQ(textToUtf8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(textToUtf8(std::u16string{u'a', char16_t(0xDC00), char16_t(0xD800)}),
              "a\xEF\xBF\xBD\xEF\xBF\xBD");
}
