// Prints the help window's key list as UTF-8, for the release readme and its check.
#include "config/help_text.h"
#include "platform/platform.h"

#include <cstdio>
#include <string>

int main() {
    const std::string text = mv::platform::toUtf8(mv::helpText());
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
