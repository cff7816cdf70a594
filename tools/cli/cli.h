// The `mirovel` command line: the parsed invocation and one entry point per format.
#pragma once

#include "text/plain_text.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mv {
struct TextEncoding;
}

namespace mv::cli {

// `mirovel [--ini FILE] COMMAND FILE [OPTIONS]`, with the settings store already pointed at FILE
// of `--ini` when it was given.
struct Invocation {
    std::string command;              // info, table, outline, source, copy, edit
    std::u16string file;              // the document, as given
    std::vector<std::string> options; // everything after FILE, unparsed
};

// Exit codes: 0 success, 1 the file could not be loaded or an edit was refused, 2 usage error.
constexpr int ExitOk = 0;
constexpr int ExitLoadFailed = 1;
constexpr int ExitUsage = 2;

// Each runs one command for a file of its format and writes UTF-8 to stdout, errors to stderr.
int runCsvCommand(const Invocation& invocation);
int runJsonCommand(const Invocation& invocation);
int runXmlCommand(const Invocation& invocation);

// Shared output helpers.
void writeOut(std::u16string_view text);
void writeErr(std::u16string_view text);
// A cell or outline field as `table` and `outline` print it: \\, \t, \r, \n escaped.
std::u16string escapeField(std::u16string_view text);
void appendEscaped(std::u16string& out, std::u16string_view text);
// The `encoding`, `bom` and `codepage` lines that open every format's `info` after its format.
std::u16string encodingLines(const TextEncoding& encoding);
// "No node at the path PATH." on stderr; the usage exit code.
int reportNoNode(std::u16string_view path);
// A failed load's sentence on stderr; a loader that gave none gets the general one.
void reportLoadError(std::u16string_view error);

} // namespace mv::cli
