// Text widths in one font: a table of advances for the common characters, the system otherwise.
#include "ui/text_width.h"
#include "ui/wide.h"

namespace mv {
namespace {

// Printable ASCII, Latin-1, Latin Extended-A and B: no combining marks, no surrogates, no
// characters another font would be linked in for.
constexpr char16_t First = 0x20;
constexpr char16_t Last = 0x24F;

} // namespace

void TextWidths::measure(HDC dc) {
    advances_.assign(static_cast<size_t>(Last - First + 1), 0);
    if (dc == nullptr ||
        !GetCharWidth32W(dc, First, Last, reinterpret_cast<INT*>(advances_.data()))) {
        advances_.clear();
    }
}

int TextWidths::width(HDC dc, std::u16string_view text) const {
    if (text.empty()) {
        return 0;
    }
    if (!advances_.empty()) {
        int sum = 0;
        bool known = true;
        for (const char16_t unit : text) {
            if (unit < First || unit > Last) {
                known = false;
                break;
            }
            sum += advances_[static_cast<size_t>(unit - First)];
        }
        if (known) {
            return sum;
        }
    }
    return systemTextWidth(dc, text);
}

int systemTextWidth(HDC dc, std::u16string_view text) {
    if (text.empty()) {
        return 0;
    }
    SIZE size{};
    if (!GetTextExtentPoint32W(dc, wide(text.data()), static_cast<int>(text.size()), &size)) {
        return 0;
    }
    return size.cx;
}

} // namespace mv
