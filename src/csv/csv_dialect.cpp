// Delimiter detection by a consistency score over sampled lines, and the comment-line test.
#include "csv/csv_dialect.h"

#include <array>

namespace mv {

namespace {

// The order counts twice: candidateIndex returns positions in this array, so the two must change
// together, and on equal scores the earlier entry wins.
constexpr std::array<char16_t, 5> Candidates = {u',', u';', u'|', u'\t', u':'};
constexpr int SampleLines = 5;

bool isLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// Needs position <= text.size(); past that the unsigned subtraction would wrap and the length test
// would pass.
bool isSepPrefix(std::u16string_view text, size_t position) {
    if (text.size() - position < 4) {
        return false;
    }
    return (text[position] == u's' || text[position] == u'S') &&
           (text[position + 1] == u'e' || text[position + 1] == u'E') &&
           (text[position + 2] == u'p' || text[position + 2] == u'P') && text[position + 3] == u'=';
}

int candidateIndex(char16_t c) {
    switch (c) {
    case u',':
        return 0;
    case u';':
        return 1;
    case u'|':
        return 2;
    case u'\t':
        return 3;
    case u':':
        return 4;
    default:
        return -1;
    }
}

} // namespace

bool isCommentLine(std::u16string_view text, uint32_t position) {
    if (position >= text.size()) {
        return false;
    }
    const char16_t c = text[position];
    if (c == u'#') {
        return true;
    }
    if (isSepPrefix(text, position)) {
        return true;
    }
    if (c != u';') {
        return false;
    }
    // ";a;b" is a record with an empty first field; ";note" and a lone ";" are comments.
    for (size_t i = position + 1; i < text.size() && !isLineBreak(text[i]); ++i) {
        if (text[i] == u';') {
            return false;
        }
    }
    return true;
}

namespace {

// detectDelimiter, with `complete` cleared when it looked as far as the end of `text`: then a
// longer text that starts with it may decide otherwise.
char16_t detect(std::u16string_view text, char16_t quoteChar, bool& complete) {
    // With five units or fewer, the unit after a possible "sep=X" is still unseen, and it decides
    // whether the line is a hint at all.
    complete = text.size() > 5;
    // Exactly one character may follow the "=": "sep=;" ended by a line break or the end of the
    // text gives ";". "sep=ab" is no hint and is skipped below as a comment line.
    if (text.size() >= 5 && isSepPrefix(text, 0) && text[4] != u'\0' && !isLineBreak(text[4]) &&
        (text.size() == 5 || isLineBreak(text[5]))) {
        return text[4];
    }

    std::array<std::array<int32_t, Candidates.size()>, SampleLines> counts{};
    int samples = 0;
    size_t position = 0;
    const size_t end = text.size();
    while (samples < SampleLines) {
        while (position < end && isLineBreak(text[position])) {
            ++position;
        }
        // Fewer than five samples were found, so further text could still add one.
        if (position >= end) {
            complete = false;
            break;
        }
        if (isCommentLine(text, static_cast<uint32_t>(position))) {
            while (position < end && !isLineBreak(text[position])) {
                ++position;
            }
            // A comment cut off by the end is not settled: ";note" becomes a record once another
            // ";" follows on its line.
            complete = complete && position < end;
            continue;
        }
        auto& row = counts[static_cast<size_t>(samples)];
        bool inQuotes = false;
        bool counted = false;
        for (; position < end; ++position) {
            const char16_t c = text[position];
            // The quote test comes before the line-break test, so a quoted field that spans lines
            // stays within one sample. A doubled quote inside quotes is stepped over and leaves
            // quoting on.
            if (c == quoteChar) {
                if (inQuotes && position + 1 < end && text[position + 1] == quoteChar) {
                    ++position;
                } else {
                    inQuotes = !inQuotes;
                }
                continue;
            }
            if (inQuotes) {
                continue;
            }
            if (isLineBreak(c)) {
                break;
            }
            const int index = candidateIndex(c);
            if (index >= 0) {
                ++row[static_cast<size_t>(index)];
                counted = true;
            }
        }
        complete = complete && position < end;
        // A line without candidates takes no sample. Its row is still all zero, so the next line
        // can reuse it.
        if (counted) {
            ++samples;
        }
    }
    if (samples == 0) {
        return u',';
    }

    // Each line that holds the candidate is compared with every sample, itself included: an equal
    // count adds 10 plus the count, a different one 5. Over two lines, commas counted 2 and 2
    // score 4 * 12 = 48, while semicolons counted 3 and 1 score 13 + 5 + 5 + 11 = 34, so the even
    // spread wins.
    int64_t bestScore = 0;
    size_t best = 0;
    for (size_t d = 0; d < Candidates.size(); ++d) {
        int64_t score = 0;
        for (int i = 0; i < samples; ++i) {
            const int32_t count = counts[static_cast<size_t>(i)][d];
            if (count <= 0) {
                continue;
            }
            for (int j = 0; j < samples; ++j) {
                score += counts[static_cast<size_t>(j)][d] == count ? 10 + int64_t{count} : 5;
            }
        }
        // Strictly greater keeps the earlier candidate on a tie: the single line "a,b;c" scores 11
        // for both and gives the comma.
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return Candidates[best];
}

} // namespace

char16_t detectDelimiter(std::u16string_view text, char16_t quoteChar) {
    bool complete = false;
    return detect(text, quoteChar, complete);
}

// `delimiter` is set even when the result is false; it is then only the guess from `head`.
bool detectDelimiterInHead(std::u16string_view head, char16_t quoteChar, char16_t& delimiter) {
    bool complete = false;
    delimiter = detect(head, quoteChar, complete);
    return complete;
}

char16_t delimiterFromSetting(std::u16string_view value) {
    if (value.empty()) {
        return 0;
    }
    if (value.size() == 3 && (value[0] == u't' || value[0] == u'T') &&
        (value[1] == u'a' || value[1] == u'A') && (value[2] == u'b' || value[2] == u'B')) {
        return u'\t';
    }
    if (value == u"\\t") {
        return u'\t';
    }
    // Further characters are ignored, so "||" gives "|".
    return value[0];
}

} // namespace mv
