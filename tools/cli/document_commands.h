// What the JSON and XML command lines share: option checks, the Source text and edit's options.
#pragma once

#include "cli.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mv::cli {

// True when the command was given no options; else "COMMAND takes no options" on stderr.
bool takesNoOptions(const Invocation& invocation);

// The text the Source tab shows: the document's text cut at the setting source-view-limit, with
// the note that says so.
std::u16string sourceViewText(std::u16string_view text);

struct EditOptions {
    std::vector<std::pair<std::u16string, std::u16string>> sets; // PATH, VALUE in their order
    std::u16string out;
};

// `edit [--set PATH=VALUE]... --out FILE`. `pathEnd` finds the '=' that ends PATH (npos when
// there is none); `format` names the format in the message for an unknown option. ExitOk, or
// ExitUsage with the message written.
int parseEditOptions(const Invocation& invocation, std::u16string_view format,
                     size_t (*pathEnd)(std::u16string_view operation), EditOptions& edit);

} // namespace mv::cli
