// The own UTF-8 codec: the fast decoders against a plain reference, across block and chunk
// borders; and the copy of UTF-16 that the decoding of files shares the speed concerns with.
#include "platform/utf8_codec.h"
#include "reference_utf8.h"
#include "test_support.h"
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <random>

using mv::platform::detail::textToUtf8;
using mv::platform::detail::Utf8Decoder;
using mv::platform::detail::utf8ToText;
using mv::platform::detail::utf8ToTextStrict;

namespace {

// Every form of the strict decoder that this processor can run, each set as the cap in turn for
// `check`, then the cap lifted again.
template <typename Check> void inEveryDecoderForm(Check&& check) {
    const Utf8Decoder best = mv::platform::detail::utf8DecoderInUse();
    for (const Utf8Decoder form :
         {Utf8Decoder::Scalar, Utf8Decoder::Ssse3, Utf8Decoder::Avx2, Utf8Decoder::Avx512}) {
        if (static_cast<int>(form) > static_cast<int>(best)) {
            continue;
        }
        mv::platform::detail::capUtf8Decoder(form);
        SCOPED_TRACE(form == Utf8Decoder::Scalar  ? "scalar"
                     : form == Utf8Decoder::Ssse3 ? "SSSE3"
                     : form == Utf8Decoder::Avx2  ? "AVX2"
                                                  : "AVX-512");
        check();
    }
    mv::platform::detail::capUtf8Decoder(Utf8Decoder::Avx512);
}

} // namespace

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
    inEveryDecoderForm([&] {
        for (const std::string& sequence : bad) {
            // At the start, in the middle (a 32-bit load, and after a run of ASCII blocks) and at
            // the very end (the tail).
            const std::string inputs[] = {sequence + std::string(40, 'a'),
                                          std::string(40, 'a') + sequence + std::string(40, 'a'),
                                          std::string(99, 'a') + sequence + std::string(99, 'a'),
                                          std::string(41, 'a') + sequence};
            for (const std::string& input : inputs) {
                std::u16string text;
                EXPECT_FALSE(utf8ToTextStrict(input.data(), input.size(), text))
                    << mv::test::u8(utf8ToText(input.data(), input.size()));
            }
        }
    });
}

TEST(Utf8Codec, EncoderReplacesLoneSurrogates) {
    EXPECT_EQ(textToUtf8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(textToUtf8(std::u16string{u'a', char16_t(0xDC00), char16_t(0xD800)}),
              "a\xEF\xBF\xBD\xEF\xBF\xBD");
    // Anywhere around the 16-unit runs of ASCII that are copied at once.
    for (size_t at = 0; at < 40; ++at) {
        for (const char16_t unit : {u'\u00E9', char16_t(0xD800), u'\u007F'}) {
            std::u16string text(40, u'a');
            text[at] = unit;
            std::string expected(40, 'a');
            expected.replace(at, 1,
                             unit == 0xD800 ? "\xEF\xBF\xBD"
                             : unit == 0x7F ? "\x7F"
                                            : "\xC3\xA9");
            EXPECT_EQ(textToUtf8(text), expected) << at;
        }
    }
}

TEST(Utf8Codec, EncodingInSlicesGivesTheSameBytes) {
    // Pieces that stay whole however they are joined; a large text of them is encoded in
    // slices on several threads, some cuts falling on surrogate pairs.
    const std::u16string pieces[] = {u"abcdefghijklmnopq",
                                     u"\u00E9",
                                     u"\u4E2D",
                                     u"\U0001F600",
                                     std::u16string(1, char16_t(0xDC00)),
                                     u"0123456789"};
    std::mt19937 random(3);
    std::u16string text;
    std::string expected;
    while (text.size() < (size_t(3) << 20) + 7) {
        const std::u16string& piece = pieces[random() % 6];
        text += piece;
        expected += textToUtf8(piece);
    }
    EXPECT_TRUE(textToUtf8(text) == expected);
    const std::u16string pairs = std::u16string(u"\U0001F600").append(u"\U0001F600");
    std::u16string allPairs;
    while (allPairs.size() < (size_t(2) << 20) + 1) {
        allPairs += pairs;
    }
    EXPECT_EQ(textToUtf8(allPairs).size(), allPairs.size() * 2);
}

namespace {

void appendPoint(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Random text of ASCII runs and characters of every length, the edges of each range among them;
// when `faults` is set, now and then a byte sequence that is not well-formed.
std::string randomUtf8(std::mt19937& random, size_t size, bool faults) {
    const uint32_t edges[] = {0x80,   0x7FF,   0x800,   0xFFF,    0x1000,   0xD7FF, 0xE000, 0xFFFD,
                              0xFFFF, 0x10000, 0xFFFFF, 0x100000, 0x10FFFF, 0x7F,   0x3FF,  0x20AC};
    const char* const bad[] = {"\x80",
                               "\xBF",
                               "\xC0\x80",
                               "\xC1\xBF",
                               "\xC2",
                               "\xDF",
                               "\xE0\x80\x80",
                               "\xE0\x9F\xBF",
                               "\xE4\xB8",
                               "\xE0\xA0",
                               "\xF1\x80\x80",
                               "\xED\xA0\x80",
                               "\xED\xBF\xBF",
                               "\xF0\x8F\xBF\xBF",
                               "\xF0\x9F\x98",
                               "\xF4\x90\x80\x80",
                               "\xF5\x80\x80\x80",
                               "\xF8\x88\x80\x80\x80",
                               "\xFE",
                               "\xFF",
                               "\xE4\x41",
                               "\xC3\xC3"};
    std::string out;
    while (out.size() < size) {
        const unsigned kind = random() % 16;
        if (faults && random() % 24 == 0) {
            out += bad[random() % (sizeof(bad) / sizeof(bad[0]))];
        } else if (kind < 4) {
            const size_t run = random() % (kind == 0 ? 70 : 9);
            for (size_t k = 0; k < run; ++k) {
                out += static_cast<char>(0x20 + random() % 95);
            }
        } else if (kind < 7) {
            appendPoint(out, 0x80 + random() % 0x780);
        } else if (kind < 10) {
            uint32_t c = 0x800 + random() % 0xF800;
            if (c >= 0xD800 && c <= 0xDFFF) {
                c -= 0x800;
            }
            appendPoint(out, c);
        } else if (kind < 12) {
            appendPoint(out, 0x10000 + random() % 0x100000);
        } else if (kind < 14) {
            appendPoint(out, edges[random() % (sizeof(edges) / sizeof(edges[0]))]);
        } else {
            out += static_cast<char>(random() % 0x80);
        }
    }
    return out;
}

void expectLikeReference(const std::string& input, const char* what) {
    bool valid = false;
    const std::u16string expected = mv::test::referenceUtf8Decode(
        reinterpret_cast<const unsigned char*>(input.data()), input.size(), valid);
    std::u16string strict = u"stale";
    const bool accepted = utf8ToTextStrict(input.data(), input.size(), strict);
    ASSERT_EQ(accepted, valid) << what << ": " << mv::test::u8(expected);
    if (accepted) {
        ASSERT_EQ(strict, expected) << what;
    }
    ASSERT_EQ(utf8ToText(input.data(), input.size()), expected) << what;
}

void fastDecodersMatchThePlainReference() {
    std::mt19937 random(11);
    // Well-formed and ill-formed text of every length up to a few windows of the block decoder.
    for (int round = 0; round < 6000; ++round) {
        const size_t size = static_cast<size_t>(round % 300);
        expectLikeReference(randomUtf8(random, size, round % 2 == 1), "random");
    }
    // Every cut of a text: prefixes end inside sequences, suffixes start with continuation bytes.
    for (int round = 0; round < 4; ++round) {
        const std::string text = randomUtf8(random, 400, false);
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            expectLikeReference(text.substr(0, cut), "prefix");
            expectLikeReference(text.substr(cut), "suffix");
        }
    }
    // Texts longer than the decoder's chunk of 8192 units, once well-formed and once with one
    // fault placed anywhere, near the chunk's end included.
    for (int round = 0; round < 24; ++round) {
        std::string text = randomUtf8(random, 8000 + random() % 9000, false);
        expectLikeReference(text, "long");
        const size_t at = round < 8 ? 8150 + random() % 60 : random() % text.size();
        text.insert(at, round % 2 == 0 ? "\xED\xA0\x80" : "\xC0\xAF");
        expectLikeReference(text, "long with a fault");
    }
}

void slicedDecodingMatchesTheReferenceAtEveryCut() {
    std::mt19937 random(23);
    // Every length of a text moves the cuts between slices over every position in it: inside
    // two-, three- and four-byte characters, and (with faults) next to ill-formed bytes.
    for (int round = 0; round < 2; ++round) {
        const std::string text = randomUtf8(random, 400, round % 2 == 1);
        for (size_t length = 48; length <= text.size(); ++length) {
            const std::string input = text.substr(0, length);
            bool valid = false;
            const std::u16string expected = mv::test::referenceUtf8Decode(
                reinterpret_cast<const unsigned char*>(input.data()), input.size(), valid);
            for (const unsigned slices : {2u, 5u}) {
                std::u16string sliced = u"kept";
                const bool accepted = mv::platform::detail::appendUtf8StrictSliced(
                    input.data(), input.size(), sliced, slices);
                ASSERT_EQ(accepted, valid) << length << " in " << slices;
                if (accepted) {
                    ASSERT_EQ(sliced, u"kept" + expected) << length << " in " << slices;
                }
            }
        }
    }
    // Long enough for two slices or more of several chunks each, on as many threads as the
    // machine gives.
    const std::string big = randomUtf8(random, 9u << 20, false);
    bool valid = false;
    const std::u16string expected = mv::test::referenceUtf8Decode(
        reinterpret_cast<const unsigned char*>(big.data()), big.size(), valid);
    std::u16string whole;
    ASSERT_TRUE(utf8ToTextStrict(big.data(), big.size(), whole));
    EXPECT_TRUE(whole == expected);
    std::string faulty = big;
    faulty[faulty.size() - 5] = '\xFF';
    EXPECT_FALSE(utf8ToTextStrict(faulty.data(), faulty.size(), whole));
    // A fault near the start, as in an ANSI file, is found before the slices start.
    std::string early = big;
    early[10] = '\xFF';
    EXPECT_FALSE(utf8ToTextStrict(early.data(), early.size(), whole));
}

} // namespace

TEST(Utf8Codec, FastDecodersMatchThePlainReference) {
    inEveryDecoderForm([] { fastDecodersMatchThePlainReference(); });
}

TEST(Utf8Codec, SlicedDecodingMatchesTheReferenceAtEveryCut) {
    inEveryDecoderForm([] { slicedDecodingMatchesTheReferenceAtEveryCut(); });
}

// Western text (ASCII with now and then a two-byte letter) takes runs of 16 or 32 bytes with one
// letter among them: a letter, or something that only looks like one, at every place of such a
// block and of the window after it, and near the end of the input and of the decoder's chunk.
TEST(Utf8Codec, WesternRunsAgreeWithTheReferenceInEveryForm) {
    const std::string letters[] = {"\xC3\xA9",
                                   "\xC2\x80",
                                   "\xDF\xBF",
                                   "\xC3\xA9\xC3\xA9",
                                   "\xC3\xA9w\xC3\xA9",
                                   "\xE2\x82\xAC",
                                   "\xC0\xA9",
                                   "\xC1\xBF",
                                   "\xC3",
                                   "\xC3\xC3",
                                   "\xC3w",
                                   "\x80"};
    inEveryDecoderForm([&] {
        for (const size_t length : {size_t{70}, size_t{100}, size_t{131}, size_t{8192 + 140}}) {
            for (const std::string& letter : letters) {
                for (size_t at = 0; at + letter.size() <= length && at < 140; ++at) {
                    std::string input(length, 'w');
                    input.replace(at, letter.size(), letter);
                    expectLikeReference(input, "letter in a run");
                    if (length > 8192) {
                        // Near the chunk's end as well, where the runs must leave room.
                        std::string late(length, 'w');
                        late.replace(8192 - 70 + at, letter.size(), letter);
                        expectLikeReference(late, "letter near the end of a chunk");
                    }
                }
            }
        }
    });
}

// Text of one script (with or without ASCII between its words) is decoded a window at a time:
// a character that is well-formed or not, at every place of the first windows, after the text
// before it is cut at a character's start, in every form.
TEST(Utf8Codec, WindowsOfOtherScriptsAgreeWithTheReferenceInEveryForm) {
    const std::string scripts[] = {
        "\xD0\xBC\xD0\xB8\xD1\x80 \xD0\xB4\xD0\xBE\xD0\xBC ",               // Cyrillic
        "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",                         // Greek, no spaces
        "\xE4\xB8\xAD\xE6\x96\x87\xE3\x81\x82\xE3\x81\x84",                 // CJK
        "<a>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</a> \xE4\xB8\xAD\xC3\xA9x",    // markup, Hebrew
        "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xC2\x80\xDF\xBF", // range edges
    };
    const std::string characters[] = {"",
                                      "a",
                                      "\xC3\xA9",
                                      "\xF0\x9F\x98\x80",
                                      "\xF4\x8F\xBF\xBF",
                                      "\xC0\x80",
                                      "\xC1\xBF",
                                      "\xE0\x9F\xBF",
                                      "\xED\xA0\x80",
                                      "\xED\xBF\xBF",
                                      "\xE4\xB8",
                                      "\xE4\x41\x41",
                                      "\xC3",
                                      "\x80",
                                      "\xF0\x8F\xBF\xBF",
                                      "\xF4\x90\x80\x80",
                                      "\xF5\x80\x80\x80",
                                      "\xFF"};
    inEveryDecoderForm([&] {
        for (const std::string& script : scripts) {
            std::string text;
            while (text.size() < 8192 + 300) {
                text += script;
            }
            for (const std::string& character : characters) {
                for (size_t at = 0; at < 200; ++at) {
                    size_t cut = at;
                    while ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
                        ++cut;
                    }
                    std::string input = text.substr(0, cut) + character + text.substr(cut, 190);
                    expectLikeReference(input, "character in a window");
                    if (at < 70) {
                        // Near the end of the decoder's chunk as well.
                        size_t late = 8192 - 70 + at;
                        while ((static_cast<unsigned char>(text[late]) & 0xC0) == 0x80) {
                            ++late;
                        }
                        input = text.substr(0, late) + character + text.substr(late, 150);
                        expectLikeReference(input, "character near the end of a chunk");
                    }
                }
            }
        }
    });
}

TEST(Utf8Codec, LittleEndianUtf16IsCopiedFromAnyAddress) {
    // Longer than the staging buffer of the unaligned copy, from an even and an odd address.
    std::u16string text;
    for (int k = 0; k < 9000; ++k) {
        text += static_cast<char16_t>(k % 2 == 0 ? u'a' + k % 26 : 0x400 + k % 0x300);
    }
    std::string file = "x\xFF\xFE";
    file.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    for (const size_t offset : {size_t{0}, size_t{1}}) {
        const std::string input = file.substr(1 - offset);
        mv::TextEncoding encoding;
        EXPECT_EQ(mv::decodeText(input.data() + offset, input.size() - offset, {}, encoding), text)
            << offset;
        EXPECT_EQ(encoding.name, u"UTF-16LE");
    }
}

// A large text of long runs of ASCII among letters, emoji and every other kind of character, on
// one thread and in slices on every core: the reference's units, and a fault inside a long run
// is found.
TEST(Utf8Codec, LargeTextsWithLongAsciiRunsDecodeLikeTheReference) {
    constexpr size_t Size = size_t{9} << 20;
    std::mt19937 random(31);
    std::string big;
    big.reserve(Size + 8192);
    size_t stretch = 0; // where a long run of ASCII in the second half starts
    while (big.size() < Size) {
        const unsigned kind = random() % 8;
        if (kind == 0) {
            big += randomUtf8(random, 200, false);
        } else if (kind < 3) {
            const size_t run = random() % 5000;
            if (run >= 3000 && big.size() > Size / 2) {
                stretch = big.size();
            }
            big += std::string(run, static_cast<char>('a' + random() % 26));
        } else {
            big += std::string(random() % 90, 'q') + "\xC3\xA9";
        }
    }
    bool valid = false;
    const std::u16string expected = mv::test::referenceUtf8Decode(
        reinterpret_cast<const unsigned char*>(big.data()), big.size(), valid);
    ASSERT_TRUE(valid);
    ASSERT_NE(stretch, 0u);
    for (const char* threads : {"1", static_cast<const char*>(nullptr)}) {
        const mv::test::ThreadBudget budget(threads);
        std::u16string text;
        ASSERT_TRUE(utf8ToTextStrict(big.data(), big.size(), text));
        EXPECT_TRUE(text == expected) << (threads == nullptr ? "every core" : "one thread");
        std::string faulty = big;
        faulty[stretch + 2000] = '\x80';
        EXPECT_FALSE(utf8ToTextStrict(faulty.data(), faulty.size(), text));
    }
}

// The count of the sliced decoder sums bytes in vector lanes: a lane that meets a four-byte lead
// in every block (text of emoji, or ASCII with one at the same place of each block) counts two
// per block, and must not overflow.
TEST(Utf8Codec, UnitCountsHoldForFourByteCharactersInEveryLane) {
    const auto plainCount = [](const std::string& bytes) {
        size_t units = 0;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            units += ((b & 0xC0) != 0x80 ? 1 : 0) + (b >= 0xF0 ? 1 : 0);
        }
        return units;
    };
    std::string emoji;
    std::string asciiAndEmoji;
    std::string mixed;
    for (int k = 0; k < 6000; ++k) {
        emoji += "\xF0\x9F\x98\x80";
        asciiAndEmoji += std::string(12, 'a') + "\xF0\x9F\x98\x80";
        mixed += k % 3 == 0 ? "\xF0\x9F\x98\x80" : k % 3 == 1 ? "\xE4\xB8\xAD" : "ab";
    }
    for (const std::string* text : {&emoji, &asciiAndEmoji, &mixed}) {
        for (const size_t skip : {size_t{0}, size_t{5}, size_t{4093}}) {
            const std::string part = text->substr(skip);
            EXPECT_EQ(mv::platform::detail::utf16UnitsOfUtf8(part.data(), part.size()),
                      plainCount(part))
                << skip;
        }
    }
    // And the sliced decoder, which places its slices by those counts, takes such text.
    std::u16string sliced;
    ASSERT_TRUE(mv::platform::detail::appendUtf8StrictSliced(asciiAndEmoji.data(),
                                                             asciiAndEmoji.size(), sliced, 4));
    EXPECT_TRUE(sliced == utf8ToText(asciiAndEmoji.data(), asciiAndEmoji.size()));
}
