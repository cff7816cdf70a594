// The keyboard-shortcut help: the text the help window shows and the release readme lists.
#pragma once

#include <string>

namespace mv {

// The help window's title and text (lines end with CR LF).
std::u16string helpTitle();
std::u16string helpText();

} // namespace mv
