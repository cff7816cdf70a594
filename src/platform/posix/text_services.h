// The general path of the POSIX natural compare, reachable for the tests that hold the fast
// paths to it.
#pragma once

#include <string_view>

namespace mv::platform::detail {
// The natural compare through the full fold of every unit, without the ASCII shortcut.
int naturalCompareGeneral(std::u16string_view a, std::u16string_view b);
} // namespace mv::platform::detail
