// The tree commands of the command line (outline, table, copy) over a loaded JSON or XML
// document.
#pragma once

#include "cli.h"

#include <string_view>

namespace mv {
struct JsonDocument;
struct XmlDocument;
} // namespace mv

namespace mv::cli {

// outline, table and copy: the commands runJsonTreeCommand and runXmlTreeCommand serve.
bool isTreeCommand(std::string_view command);

// Run one tree command for a document the format's entry point has loaded. Exit codes as in
// cli.h; a bad option or a path that names no node is a usage error.
int runJsonTreeCommand(const Invocation& invocation, JsonDocument& document);
int runXmlTreeCommand(const Invocation& invocation, XmlDocument& document);

} // namespace mv::cli
