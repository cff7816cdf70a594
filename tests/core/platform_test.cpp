// The platform layer: both implementations must give these results.
#include "platform/platform.h"
#include "platform/slices.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform = mv::platform;
using mv::test::TempDir;
using mv::test::u8;

namespace {

// The view carries its own length, so a zero byte inside a std::string is decoded like the others;
// a string literal passed here ends at its first zero byte.
std::u16string decode(uint32_t codePage, std::string_view bytes) {
    return platform::bytesToText(codePage, bytes.data(), bytes.size());
}

} // namespace

TEST(CodePages, Utf8ReplacesEachIllFormedSubpart) {
    struct Case {
        const char* bytes;
        std::u16string text;
    };
    // One U+FFFD stands for each ill-formed subpart, not for each bad byte. In E2 82 z the lead
    // byte wants two continuation bytes and gets one, so E2 82 together give one U+FFFD and the z
    // is kept. C0 can never start a sequence, so in C0 AF each byte is replaced alone and the
    // result has two.
    const Case cases[] = {
        {"a\xC3\xA9z", u"a\u00e9z"},   {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\x80", u"\uFFFD"},           {"a\xC3", u"a\uFFFD"}, // cut off at the end
        {"\xE2\x82z", u"\uFFFDz"},                            // cut off before an ASCII byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                        // overlong
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(u8(decode(platform::CodePageUtf8, c.bytes)), u8(c.text)) << c.bytes;
    }
    // How many replacement characters an encoded surrogate or a code point above U+10FFFF
    // gives is the system's own choice; that they give nothing else is not.
    for (const char* bytes : {"\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        const std::u16string text = decode(platform::CodePageUtf8, bytes);
        // An empty result would pass the next check too, since find_first_not_of returns npos for
        // an empty string, so emptiness is ruled out first.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_not_of(u'\uFFFD'), std::u16string::npos);
    }
    EXPECT_EQ(decode(platform::CodePageUtf8, ""), u"");
}

TEST(CodePages, SingleByteCodePages) {
    EXPECT_EQ(decode(1252, "\x80\xE9\x9F"), u"\u20ac\u00e9\u0178");
    // The holes of 1252 pass through as C1 controls.
    EXPECT_EQ(decode(1252, "\x81\x8D"), u"\u0081\u008d");
    // Code page 0 stands for the system's ANSI code page when decoding. This line and the last one
    // of the test expect that to be 1252, where 0x80 is the euro sign.
    EXPECT_EQ(decode(0, "\x80"), u"\u20ac");
    EXPECT_EQ(decode(1250, "\x8A\xB9"), u"\u0160\u0105");
    EXPECT_EQ(decode(1251, "\xC0\xFF"), u"\u0410\u044f");
    // The byte A4 tells the next two code pages apart: the currency sign in 28591, the euro sign
    // in 28605.
    EXPECT_EQ(decode(28591, "\xA4"), u"\u00a4");
    EXPECT_EQ(decode(28605, "\xA4"), u"\u20ac");
    EXPECT_EQ(decode(20866, "\xC1"), u"\u0430");
    EXPECT_EQ(platform::systemAnsiCodePage(), 1252u);
}

// A large input is decoded in slices: every byte at its own place, as a small one decodes it,
// on one thread and on many, with a length that leaves the last slice a few bytes longer.
TEST(CodePages, LargeSingleByteInputsDecodeAsSmallOnes) {
    // A std::string is filled by index because the table must include byte 0, at which a literal
    // would end.
    std::string every(256, '\0');
    for (int b = 0; b < 256; ++b) {
        every[static_cast<size_t>(b)] = static_cast<char>(b);
    }
    for (const uint32_t codePage : {1252u, 1251u, 0u}) {
        const std::u16string one = decode(codePage, every);
        std::string input;
        std::u16string expected;
        // The loop stops at exactly 9 MiB, which is 36864 copies of the 256 bytes; the three bytes
        // added after it make the length 9437187, no longer a round number. Joining the small
        // results is a valid expectation only because each byte decodes on its own, so this method
        // would not carry over to multi-byte code pages.
        while (input.size() < (size_t(9) << 20)) {
            input += every;
            expected += one;
        }
        input += "\x80\xE9\x9F";
        expected += decode(codePage, "\x80\xE9\x9F");
        // "1" caps the work at one thread, and the null pointer leaves it uncapped. The cast is
        // there because the initializer list needs both elements to have the same type.
        for (const char* threads : {"1", static_cast<const char*>(nullptr)}) {
            const mv::test::ThreadBudget budget(threads);
            // The comparison is made inside EXPECT_TRUE so that a mismatch does not print two
            // strings of nine million characters.
            EXPECT_TRUE(platform::bytesToText(codePage, input.data(), input.size()) == expected)
                << codePage << (threads ? " on one thread" : " on every core");
        }
    }
}

TEST(CodePages, MultiByteCodePages) {
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, \xA0a would be read as a single escape.
    EXPECT_EQ(decode(932, "\x82\xA0"
                          "a"),
              u"\u3042a");
    EXPECT_EQ(decode(936, "\xC4\xE3"), u"\u4f60");
    EXPECT_EQ(decode(950, "\xA4\xA4"), u"\u4e2d");
}

TEST(CodePages, UnknownCodePagesGiveNothing) {
    EXPECT_FALSE(platform::isCodePageSupported(8859));
    // Code page 0 is not reported as supported, although decoding with it works in
    // SingleByteCodePages. A caller that checks support first has to treat 0 as a case of its own.
    EXPECT_FALSE(platform::isCodePageSupported(0));
    EXPECT_TRUE(platform::isCodePageSupported(1250));
    EXPECT_TRUE(platform::isCodePageSupported(65001));
    EXPECT_EQ(decode(8859, "abc"), u"");
    std::string bytes = "x";
    EXPECT_FALSE(platform::textToBytes(8859, u"abc", false, bytes, nullptr));
}

TEST(CodePages, TextToBytesReportsTheDefaultCharacter) {
    std::string bytes;
    // Starting from true makes the first EXPECT_FALSE meaningful: the call has to write false
    // itself.
    bool usedDefault = true;
    ASSERT_TRUE(platform::textToBytes(1252, u"\u20ac\u00e9", true, bytes, &usedDefault));
    EXPECT_EQ(bytes, "\x80\xE9");
    EXPECT_FALSE(usedDefault);
    // 1252 has no byte for U+0416. The call still succeeds, puts one default byte between a and b,
    // hence three bytes, and sets the flag. Which byte it is stays unchecked.
    ASSERT_TRUE(platform::textToBytes(1252, u"a\u0416b", true, bytes, &usedDefault));
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(bytes.size(), 3u);
    // The flag is still true from the call before, so this also shows that each call sets it anew
    // and does not only ever raise it.
    ASSERT_TRUE(platform::textToBytes(1250, u"\u0160", true, bytes, &usedDefault));
    EXPECT_EQ(bytes, "\x8A");
    EXPECT_FALSE(usedDefault);
    ASSERT_TRUE(platform::textToBytes(65001, u"\u00e9\U0001F600", false, bytes, nullptr));
    EXPECT_EQ(bytes, "\xC3\xA9\xF0\x9F\x98\x80");
    // A lone surrogate is written as U+FFFD, and reported where the caller asks; a pair is one
    // character, which UTF-8 has bytes for.
    ASSERT_TRUE(platform::textToBytes(65001, u"\U0001F600", true, bytes, &usedDefault));
    EXPECT_FALSE(usedDefault);
    // The low half comes before the high half, so the two do not form a pair and each is replaced
    // alone: 1 + 3 + 3 + 1 = 8 bytes.
    ASSERT_TRUE(
        platform::textToBytes(65001, std::u16string{u'a', char16_t(0xDC00), char16_t(0xD800), u'b'},
                              true, bytes, &usedDefault));
    EXPECT_EQ(bytes, "a\xEF\xBF\xBD\xEF\xBF\xBD"
                     "b");
    EXPECT_TRUE(usedDefault);
    ASSERT_TRUE(platform::textToBytes(932, u"\u3042", true, bytes, &usedDefault));
    EXPECT_EQ(bytes, "\x82\xA0");
    EXPECT_FALSE(usedDefault);
    // The output still holds the two bytes of the previous call, so the check after this one shows
    // that the output is replaced, not appended to.
    EXPECT_TRUE(platform::textToBytes(1252, u"", true, bytes, &usedDefault));
    EXPECT_TRUE(bytes.empty());
}

TEST(TextServices, LowerCasing) {
    EXPECT_EQ(platform::toLower(u"ABC xyz \u00c9\u0416"), u"abc xyz \u00e9\u0436");
    std::u16string text = u"MiXeD";
    // The length counts units from the pointer: M, i and X are lowered, while the e and the
    // capital D after them stay as they were.
    platform::lowerInPlace(text.data(), 3);
    EXPECT_EQ(text, u"mixeD");
    EXPECT_EQ(platform::lowerChar(u'Q'), u'q');
    EXPECT_EQ(platform::upperChar(u'q'), u'Q');
    EXPECT_EQ(platform::lowerChar(u'1'), u'1');
}

TEST(TextServices, NaturalCompareIgnoresCaseAndWidthAndReadsNumbers) {
    EXPECT_EQ(platform::naturalCompare(u"abc", u"ABC"), 0);
    EXPECT_EQ(platform::naturalCompare(u"\uff21\uff22", u"ab"), 0); // fullwidth
    // Compared unit by unit, file10 would come first, since 1 is less than 2. The digit runs are
    // read as the numbers 2 and 10 instead.
    EXPECT_LT(platform::naturalCompare(u"file2", u"file10"), 0);
    EXPECT_GT(platform::naturalCompare(u"file10", u"file9"), 0);
    EXPECT_LT(platform::naturalCompare(u"a", u"b"), 0);
    EXPECT_GT(platform::naturalCompare(u"b", u"A"), 0);
    EXPECT_LT(platform::naturalCompare(u"ab", u"abc"), 0);
    EXPECT_LT(platform::naturalCompare(u"", u"a"), 0);
    EXPECT_LT(platform::naturalCompare(u"9", u"10"), 0);
}

TEST(TextServices, PrefixWithoutCase) {
    EXPECT_TRUE(platform::startsWithNoCase(u"Hello world", u"hELLO"));
    EXPECT_TRUE(platform::startsWithNoCase(u"abc", u""));
    // A prefix longer than the text is no match, even where the text agrees as far as it goes.
    EXPECT_FALSE(platform::startsWithNoCase(u"ab", u"abc"));
    EXPECT_FALSE(platform::startsWithNoCase(u"abd", u"abc"));
}

TEST(TextServices, CharacterClasses) {
    EXPECT_TRUE(platform::isSpace(u' '));
    EXPECT_TRUE(platform::isSpace(u'\t'));
    EXPECT_FALSE(platform::isSpace(u'x'));
    EXPECT_TRUE(platform::isAlpha(u'x'));
    EXPECT_TRUE(platform::isAlpha(u'\u00e9'));
    EXPECT_FALSE(platform::isAlpha(u'1'));
    EXPECT_TRUE(platform::isDigit(u'7'));
    EXPECT_FALSE(platform::isDigit(u'a'));
    EXPECT_TRUE(platform::isAlnum(u'a'));
    EXPECT_TRUE(platform::isAlnum(u'5'));
    EXPECT_FALSE(platform::isAlnum(u'-'));
    EXPECT_TRUE(platform::isPunct(u','));
    EXPECT_FALSE(platform::isPunct(u'a'));
}

TEST(Files, OpenReadSizeAndModes) {
    TempDir dir;
    const std::u16string path = dir.file(u"a.bin");
    ASSERT_TRUE(mv::test::writeBytes(path, "hello"));
    platform::File file = platform::File::open(path, platform::File::Mode::Read);
    ASSERT_TRUE(file.isOpen());
    int64_t size = 0;
    ASSERT_TRUE(file.size(size));
    EXPECT_EQ(size, 5);
    char buffer[16];
    uint32_t got = 0;
    ASSERT_TRUE(file.read(buffer, sizeof buffer, got));
    EXPECT_EQ(std::string(buffer, got), "hello");
    // Reading at the end of the file succeeds with a count of 0. A read loop must therefore stop
    // on the count, as the return value tells only of errors.
    ASSERT_TRUE(file.read(buffer, sizeof buffer, got));
    EXPECT_EQ(got, 0u);
    file.close();
    EXPECT_FALSE(file.isOpen());

    EXPECT_FALSE(platform::File::open(dir.file(u"missing"), platform::File::Mode::Read).isOpen());
    // Folders are not files.
    EXPECT_FALSE(platform::File::open(dir.path(), platform::File::Mode::Read).isOpen());
    EXPECT_FALSE(platform::File::open(path, platform::File::Mode::WriteCreateNew).isOpen());

    // The file holds the five bytes of "hello" at this point. Reading back just "xy" at the end
    // proves that opening in this mode dropped the old content and did not merely overwrite its
    // start.
    platform::File writer = platform::File::open(path, platform::File::Mode::WriteTruncate);
    ASSERT_TRUE(writer.isOpen());
    uint32_t written = 0;
    ASSERT_TRUE(writer.write("xy", 2, written));
    EXPECT_EQ(written, 2u);
    EXPECT_TRUE(writer.flush());
    // Moving hands over the open file: the source reports itself closed, and it is the new owner
    // that has to close it before the content is read back.
    platform::File moved = std::move(writer);
    EXPECT_FALSE(writer.isOpen());
    moved.close();
    std::string bytes;
    ASSERT_TRUE(mv::test::readBytes(path, bytes));
    EXPECT_EQ(bytes, "xy");
}

TEST(Files, TemporaryFilesReplaceAndDelete) {
    TempDir dir;
    std::u16string temp;
    ASSERT_TRUE(platform::createTempFile(dir.path(), u"mvt", temp));
    EXPECT_TRUE(platform::fileExists(temp));
    // The comparison holds only if dir.path() ends with its separator, because the three letters
    // of the prefix must follow it directly.
    EXPECT_EQ(temp.substr(0, dir.path().size() + 3), dir.path() + u"mvt");
    std::u16string other;
    // The first file still exists, so the second call has to find another name. Both calls create
    // their file, which is why this one needs deleting at the end.
    ASSERT_TRUE(platform::createTempFile(dir.path(), u"mvt", other));
    EXPECT_NE(temp, other);
    // Filled beforehand, so that the check below shows a failed call clearing the name.
    std::u16string none = u"x";
    EXPECT_FALSE(platform::createTempFile(dir.file(u"nowhere"), u"mvt", none));
    EXPECT_TRUE(none.empty());

    const std::u16string target = dir.file(u"target.txt");
    ASSERT_TRUE(mv::test::writeBytes(temp, "new"));
    // Nothing to replace yet: only the move creates the target.
    EXPECT_FALSE(platform::replaceFile(target, temp));
    // The failed replacement must have left temp in place, since this move still needs it.
    ASSERT_TRUE(platform::moveFileReplacing(temp, target));
    EXPECT_FALSE(platform::fileExists(temp));

    std::u16string next;
    ASSERT_TRUE(platform::createTempFile(dir.path(), u"mvt", next));
    ASSERT_TRUE(mv::test::writeBytes(next, "newer"));
    // Once the target exists, replacing works and uses up the source, so no temporary file is left
    // behind.
    ASSERT_TRUE(platform::replaceFile(target, next));
    EXPECT_FALSE(platform::fileExists(next));
    std::string bytes;
    ASSERT_TRUE(mv::test::readBytes(target, bytes));
    EXPECT_EQ(bytes, "newer");

    EXPECT_TRUE(platform::deleteFile(target));
    EXPECT_FALSE(platform::fileExists(target));
    EXPECT_FALSE(platform::deleteFile(target));
    EXPECT_TRUE(platform::deleteFile(other));
}

TEST(Files, LastWriteTime) {
    TempDir dir;
    const std::u16string path = dir.file(u"t.ini");
    // An empty path and a missing file both give -1, so that value cannot be confused with a real
    // time.
    EXPECT_EQ(platform::lastWriteTime(u""), -1);
    EXPECT_EQ(platform::lastWriteTime(path), -1);
    ASSERT_TRUE(mv::test::writeBytes(path, "x"));
    // A FILETIME of this century.
    EXPECT_GT(platform::lastWriteTime(path), 125000000000000000LL);
}

TEST(System, MemoryAndModulePath) {
    uint64_t memory = 0;
    ASSERT_TRUE(platform::physicalMemory(memory));
    EXPECT_GT(memory, 64ull * 1024 * 1024);
    EXPECT_FALSE(platform::modulePath().empty());
    platform::setModulePathOverride(u"C:\\plugins\\mirovel.wlx64");
    EXPECT_EQ(platform::modulePath(), u"C:\\plugins\\mirovel.wlx64");
    // The override would outlast this test and reach later ones in the same process, so it is
    // taken back here.
    platform::setModulePathOverride(u"");
    EXPECT_NE(platform::modulePath(), u"C:\\plugins\\mirovel.wlx64");
}

TEST(System, CoresFollowTheAffinityAndTheThreadCap) {
    const unsigned available = platform::processorsAvailable();
    EXPECT_GE(available, 1u);
    EXPECT_LE(mv::detail::usableCores(), available);
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    EXPECT_LE(available, std::max(1u, std::thread::hardware_concurrency()));
    // The cap comes after the checks above, which look at the uncapped state. With it, even a
    // gigabyte of work is a single slice.
    const mv::test::ThreadBudget one("1");
    EXPECT_EQ(mv::detail::usableCores(), 1u);
    EXPECT_EQ(mv::detail::sliceCount(1u << 30, 1), 1);
}

// Slices are taken by whichever thread is free, so each must run once whatever the threads do;
// one that throws leaves the others to run and its exception to the caller.
TEST(System, EverySliceRunsOnceAndFailuresReachTheCaller) {
    for (const int32_t slices : {1, 2, 8, 64}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(slices));
        std::mutex guard;
        std::set<std::thread::id> threads;
        mv::detail::runSlices(slices, [&](int32_t k) {
            runs[static_cast<size_t>(k)].fetch_add(1);
            // The counters are atomic, but the set is not, and slices may run at the same time, so
            // each insertion takes the lock.
            const std::lock_guard<std::mutex> lock(guard);
            threads.insert(std::this_thread::get_id());
        });
        for (const std::atomic<int>& count : runs) {
            EXPECT_EQ(count.load(), 1) << slices << " slices";
        }
        // There may be fewer threads than slices, as one thread can take several, but never more.
        EXPECT_LE(threads.size(), static_cast<size_t>(slices));
    }
    std::atomic<int> ran{0};
    EXPECT_THROW(mv::detail::runSlices(6,
                                       [&](int32_t k) {
                                           // Counting comes before the throw, so the failing slice
                                           // is included and a full run gives 6. A lower count
                                           // would mean that the exception had kept other slices
                                           // from running.
                                           ran.fetch_add(1);
                                           if (k == 3) {
                                               throw std::runtime_error("slice 3");
                                           }
                                       }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 6);
}

// Rounds share their threads, but a round's slices all end before its `between`, which comes
// before any slice of the next; `between` can end the job, and a failure in a slice or in
// `between` reaches the caller once every thread is joined, with no later round run.
TEST(System, RoundsOfSlicesRunInOrderAndStopWhereTold) {
    struct Case {
        int32_t slices;
        size_t rounds;
        size_t stopAfter; // between returns false after this round (rounds: never)
        size_t failRound; // a slice of this round throws (rounds: none)
        bool failBetween; // between throws instead, after round failRound
    };
    // Two traces. In {8, 5, 2, 5, false} rounds 0 to 2 run and the third between returns false:
    // last round 2, three betweens. In {8, 5, 5, 1, false} a slice of round 1 throws, so that
    // round gets no between: last round 1, one between. A new case that fails needs failRound no
    // greater than stopAfter, or the job ends before the expected exception.
    const Case cases[] = {
        {1, 0, 0, 0, false}, {1, 4, 4, 4, false}, {2, 6, 6, 6, false}, {8, 5, 5, 5, false},
        {8, 5, 2, 5, false}, {3, 7, 0, 7, false}, {8, 5, 5, 1, false}, {2, 4, 4, 0, false},
        {8, 5, 5, 2, true},  {1, 3, 3, 1, true},
    };
    for (const Case& c : cases) {
        const size_t slices = static_cast<size_t>(c.slices);
        // One counter for each slice of each round, laid out round by round: slice k of round r is
        // at r * slices + k. With no rounds the vector is empty.
        std::vector<std::atomic<int>> runs(c.rounds * slices);
        // The count also serves as a clock: while the slices of round r run, exactly r betweens
        // must have come.
        std::atomic<size_t> betweens{0};
        std::atomic<bool> outOfOrder{false};
        std::mutex guard;
        std::set<std::thread::id> threads;
        const auto work = [&](size_t round, int32_t slice) {
            outOfOrder = outOfOrder || betweens.load() != round;
            // The run is counted before the possible throw, so the failing slice also counts as
            // one that ran.
            runs[round * slices + static_cast<size_t>(slice)].fetch_add(1);
            {
                const std::lock_guard<std::mutex> lock(guard);
                threads.insert(std::this_thread::get_id());
            }
            if (round == c.failRound && !c.failBetween && slice == c.slices - 1) {
                throw std::runtime_error("slice");
            }
        };
        const auto between = [&](size_t round) {
            for (size_t k = 0; k < slices; ++k) {
                outOfOrder = outOfOrder || runs[round * slices + k].load() != 1;
            }
            // Counted before the throw as well, so a between that fails is still part of the
            // expected number.
            betweens.fetch_add(1);
            if (c.failBetween && round == c.failRound) {
                throw std::runtime_error("between");
            }
            return round != c.stopAfter;
        };
        // A failRound equal to the number of rounds is never reached and so means no failure.
        const bool fails = c.failRound < c.rounds;
        if (fails) {
            EXPECT_THROW(mv::detail::runSliceRounds(c.slices, c.rounds, work, between),
                         std::runtime_error);
        } else {
            mv::detail::runSliceRounds(c.slices, c.rounds, work, between);
        }
        // The last round that ran, and the betweens that came.
        const size_t lastRound =
            std::min({c.rounds == 0 ? 0 : c.rounds - 1, c.stopAfter, c.failRound});
        // A round whose slice threw gets no between, so the count stops one short of the rounds
        // that ran. In all other cases the last round has its between too, whether it returned or
        // threw.
        const size_t expectedBetweens =
            c.rounds == 0 ? 0 : (fails && !c.failBetween ? lastRound : lastRound + 1);
        const std::string label =
            std::to_string(c.slices) + " slices, " + std::to_string(c.rounds) + " rounds";
        EXPECT_FALSE(outOfOrder.load()) << label;
        EXPECT_EQ(betweens.load(), expectedBetweens) << label;
        for (size_t r = 0; r < c.rounds; ++r) {
            for (size_t k = 0; k < slices; ++k) {
                // In the round that fails, the other slices still run once each; the rounds after
                // it must not have started at all.
                EXPECT_EQ(runs[r * slices + k].load(), r <= lastRound ? 1 : 0)
                    << label << ", round " << r << ", slice " << k;
            }
        }
        // The ids are gathered over all rounds, so two slices in six rounds may show two threads
        // at most, not twelve.
        EXPECT_LE(threads.size(), slices) << label;
    }
}

TEST(System, ProfileWriterEditsTheFile) {
    TempDir dir;
    const std::u16string path = dir.file(u"w.ini");
    // A new file gets the section and the key.
    ASSERT_TRUE(platform::writeProfileString(path, u"mirovel", u"theme", u"Dark"));
    std::string bytes;
    ASSERT_TRUE(mv::test::readBytes(path, bytes));
    EXPECT_EQ(bytes, "[mirovel]\r\ntheme=Dark\r\n");
    // An existing key is replaced where it stands, a new key joins its section.
    ASSERT_TRUE(platform::writeProfileString(path, u"mirovel", u"THEME", u"Paper"));
    ASSERT_TRUE(platform::writeProfileString(path, u"mirovel", u"font-size", u"12"));
    ASSERT_TRUE(mv::test::readBytes(path, bytes));
    // THEME found the key theme, so names match without regard to case; only the value changed,
    // and the key kept the spelling it had in the file.
    EXPECT_EQ(bytes, "[mirovel]\r\ntheme=Paper\r\nfont-size=12\r\n");
}

TEST(System, ProfileWriterKeepsOtherSectionsAndComments) {
    // No blank lines here: Wine's writer drops them, Windows' keeps them.
    TempDir dir;
    const std::u16string path = dir.file(u"w.ini");
    ASSERT_TRUE(mv::test::writeBytes(
        path, "; top\r\n[other]\r\nA = 1\r\n[mirovel]\r\n; theme=Light\r\nb=2\r\n"));
    // The commented line "; theme=Light" does not count as the key, so theme is added after the
    // last line of its section.
    ASSERT_TRUE(platform::writeProfileString(path, u"mirovel", u"theme", u"Dark"));
    // The key is found as A, and its line is written anew: "A = 1" becomes "A=3", without the
    // spaces around the equals sign. The sections and comments around it must not change.
    ASSERT_TRUE(platform::writeProfileString(path, u"other", u"a", u"3"));
    std::string bytes;
    ASSERT_TRUE(mv::test::readBytes(path, bytes));
    EXPECT_EQ(bytes,
              "; top\r\n[other]\r\nA=3\r\n[mirovel]\r\n; theme=Light\r\nb=2\r\ntheme=Dark\r\n");
    // A new section goes at the end; values are written in the ANSI code page.
    ASSERT_TRUE(platform::writeProfileString(path, u"third", u"z", u"\u00e9"));
    ASSERT_TRUE(mv::test::readBytes(path, bytes));
    // The tail is 16 bytes long: the line end of the previous section, [third] with its line end,
    // and z=, the single byte E9 and a line end. In UTF-8 the letter would take two bytes and the
    // check would fail.
    EXPECT_EQ(bytes.substr(bytes.size() - 16), "\r\n[third]\r\nz=\xE9\r\n");
}
