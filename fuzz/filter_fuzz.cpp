// Fuzz target of the filter language, the number test and the sort: no crash, searches that agree
// with lower-casing the cell, numbers that agree with the C library, sorted positions that are a
// permutation.
#include "platform/platform.h"
#include "table/row_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::u16string unitsFrom(const uint8_t* data, size_t size) {
    // Mostly the characters of numbers and operators, some arbitrary units.
    static const char16_t alphabet[] = {u'0', u'1',  u'9', u'.', u'e', u'E', u'+', u'-',
                                        u' ', u'\t', u'=', u'!', u'<', u'>', u'a', u'A'};
    std::u16string text;
    for (size_t i = 0; i < size; ++i) {
        // Beyond ASCII: a spread of units, and the two that lower-case to ASCII letters.
        text += data[i] < 0xE0    ? alphabet[data[i] & 15]
                : data[i] == 0xFE ? char16_t{0x130}
                : data[i] == 0xFF ? char16_t{0x212A}
                                  : static_cast<char16_t>(0xC0 + (data[i] & 0x1F) * 0x101);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool caseSensitive = (data[0] & 1) != 0;
    const size_t split = std::min<size_t>(data[1], size - 2);
    const std::u16string filter = unitsFrom(data + 2, split);
    const std::u16string cell = unitsFrom(data + 2 + split, size - 2 - split);

    const bool passes = mv::matchesFilter(cell, filter, caseSensitive);
    const mv::ColumnFilter parsed = mv::parseColumnFilter(filter, caseSensitive);
    // Contains and does-not-contain ignoring case: the lower-cased cell holds the operand.
    if (!caseSensitive && (parsed.op == u'!' || (parsed.op == 0 && !parsed.operand.empty()))) {
        const bool found = mv::platform::toLower(cell).find(parsed.operand) != std::u16string::npos;
        check(passes == (found == (parsed.op == 0)));
    }
    check(!parsed.hasNumber || parsed.op == u'<' || parsed.op == u'>');

    double value = 0;
    if (mv::parseNumber(cell, value)) {
        std::string ascii;
        for (const char16_t c : cell) {
            check(c < 0x80);
            ascii += static_cast<char>(c);
        }
        check(std::strtod(ascii.c_str(), nullptr) == value);
    }

    // Sort the units of the cell text as one-unit keys and check the permutation.
    mv::detail::SortKeys keys;
    for (size_t i = 0; i < cell.size(); i += 2) {
        keys.add(std::u16string_view(cell).substr(i, 2));
    }
    const std::vector<uint32_t> order = mv::detail::sortPositions(keys, caseSensitive ? 1 : -1);
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
        check(sorted[i] == i);
    }
    return 0;
}
