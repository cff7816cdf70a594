// The layering rules: which folders a folder may include, and that only the Windows layers
// include <windows.h>.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

// Checks the project's layering by reading its sources from disk as plain text and matching
// include lines with regexes, without running the preprocessor. Each test walks a folder under
// MV_SOURCE_DIR, skips itself if that tree is not there, gathers offenders in a list and asserts
// only at the end, so one run names every offending file. The rules are plain data: allowedFolders
// for the folders under src/, uiLevel for the files of src/ui, and a list of path prefixes for
// <windows.h>.
bool isSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".c" || ext == ".inl";
}

// compare() clamps the length to the text, so a text shorter than the prefix compares unequal
// instead of throwing.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The folders under src/ that each folder may include besides itself: each layer only the
// layers below it.
const std::map<std::string, std::set<std::string>>& allowedFolders() {
    // Permissions are not transitive: each set spells out every folder allowed, so "table" names
    // "platform" even though "csv" may include it too. A new folder under src/ needs an entry
    // here, even an empty one, or the first test reports its source files.
    static const std::map<std::string, std::set<std::string>> rules = {
        {"platform", {}},
        {"text", {"platform"}},
        {"config", {"platform", "text"}},
        {"csv", {"platform", "text"}},
        {"json", {"platform", "text"}},
        {"xml", {"platform", "text"}},
        {"table", {"platform", "text", "csv", "json", "xml"}},
        {"doc", {"platform", "text", "config", "csv", "json", "xml", "table"}},
        {"ui", {"platform", "text", "config", "csv", "json", "xml", "table", "doc"}},
        {"host", {"platform", "text", "config", "csv", "json", "xml", "table", "doc", "ui"}},
    };
    return rules;
}

} // namespace

TEST(IncludeRules, EachLayerIncludesOnlyTheLayersBelowIt) {
    const fs::path src = fs::path(MV_SOURCE_DIR) / "src";
    std::error_code ec;
    // The error_code overload returns false on failure instead of throwing, so an unreadable path
    // skips the test.
    if (!fs::is_directory(src, ec)) {
        GTEST_SKIP() << "the source tree is not reachable from here";
    }
    // Captures the first folder of a quoted include: "json/json_writer.h" gives "json". Quoted
    // names without a folder and includes in angle brackets do not match and are not checked.
    const std::regex include(R"(^\s*#\s*include\s*"([a-z0-9_]+)/)");
    std::vector<std::string> offenders;
    int scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) {
            continue;
        }
        const fs::path relative = entry.path().lexically_relative(src);
        // For a file directly in src/ the first component is its own name, which has no rule, so
        // it is reported as well.
        const std::string folder = relative.begin()->generic_string();
        const auto rule = allowedFolders().find(folder);
        if (rule == allowedFolders().end()) {
            offenders.push_back(relative.generic_string() + ": a folder without a layer rule");
            continue;
        }
        ++scanned;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, match, include)) {
                continue;
            }
            const std::string target = match[1];
            // A target that is no known folder is in no set, so it counts as an offence too.
            if (target != folder && rule->second.count(target) == 0) {
                offenders.push_back(relative.generic_string() + " includes " + target + "/");
            }
        }
    }
    // Keeps the test from passing when the walk found no files to check.
    EXPECT_GT(scanned, 0);
    EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

// Inside the viewer: the state and helpers at the bottom, the views above them, the commands
// that menus and keys share above the views, the window on top. A file not listed is a view.
int uiLevel(const std::string& name) {
    static const std::set<std::string> base = {
        "viewer_state", "gdi",       "dpi",        "wide",        "document",      "module",
        "message_box",  "clipboard", "text_width", "lister_keys", "loader_thread", "wrapped_proc"};
    static const std::set<std::string> commands = {
        "commands",  "keys",          "load",        "host_search",   "context_menu",
        "part_menu", "copy_commands", "font_dialog", "edit_commands", "save_changes"};
    if (base.count(name) != 0) {
        return 0;
    }
    if (commands.count(name) != 0) {
        return 2;
    }
    return name == "viewer_window" ? 3 : 1;
}

TEST(IncludeRules, TheViewerIncludesOnlyDownwards) {
    const fs::path ui = fs::path(MV_SOURCE_DIR) / "src" / "ui";
    std::error_code ec;
    if (!fs::is_directory(ui, ec)) {
        GTEST_SKIP() << "the source tree is not reachable from here";
    }
    // Indexed by the result of uiLevel, so the order must follow its values 0 to 3.
    const char* const levels[] = {"base", "view", "command", "window"};
    // The capture leaves out ".h", so that it compares with the bare names in uiLevel.
    const std::regex include(R"(^\s*#\s*include\s*"ui/([a-z0-9_]+)\.h")");
    std::vector<std::string> offenders;
    for (const auto& entry : fs::directory_iterator(ui)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) {
            continue;
        }
        // The stem gives a .cpp and its header the same level.
        const std::string name = entry.path().stem().string();
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            // Only a higher level offends: a view including another view passes (1 > 1 is false),
            // while gdi.cpp including ui/commands.h is reported (2 > 0).
            if (std::regex_search(line, match, include) && uiLevel(match[1]) > uiLevel(name)) {
                offenders.push_back(entry.path().filename().string() + " (" +
                                    levels[uiLevel(name)] + ") includes ui/" +
                                    std::string(match[1]) + ".h (" + levels[uiLevel(match[1])] +
                                    ")");
            }
        }
    }
    EXPECT_TRUE(offenders.empty()) << "move the code down, or name a new file's level in uiLevel: "
                                   << ::testing::PrintToString(offenders);
}

TEST(IncludeRules, WindowsHeaderOnlyInWindowsLayers) {
    const fs::path root(MV_SOURCE_DIR);
    std::error_code ec;
    if (!fs::is_directory(root / "src", ec)) {
        GTEST_SKIP() << "the source tree is not reachable from here";
    }
    // The trailing slashes matter: without them "src/ui" would also admit a sibling folder whose
    // name merely starts that way.
    const std::vector<std::string> allowed = {"src/platform/win32/", "src/host/",   "src/ui/",
                                              "tools/host/",         "tests/host/", "tests/ui/"};
    // Case is ignored because the header is also written <Windows.h>. Only direct includes are
    // seen.
    const std::regex include(R"(^\s*#\s*include\s*[<"]windows\.h[>"])", std::regex::icase);
    std::vector<std::string> offenders;
    int scanned = 0;
    for (const char* top : {"src", "tools", "tests", "bench", "fuzz"}) {
        // The directory iterator would throw on a missing folder.
        if (!fs::is_directory(root / top, ec)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            const std::string relative = entry.path().lexically_relative(root).generic_string();
            ++scanned;
            bool inWindowsLayer = false;
            for (const std::string& prefix : allowed) {
                inWindowsLayer = inWindowsLayer || startsWith(relative, prefix);
            }
            if (inWindowsLayer) {
                continue;
            }
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                if (std::regex_search(line, include)) {
                    offenders.push_back(relative);
                    // One hit is enough, so each file is listed once.
                    break;
                }
            }
        }
    }
    EXPECT_GT(scanned, 0);
    EXPECT_TRUE(offenders.empty())
        << "includes <windows.h>: " << ::testing::PrintToString(offenders);
}
