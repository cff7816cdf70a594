// The portability rule: only the Windows layers include <windows.h>.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

TEST(IncludeRules, WindowsHeaderOnlyInWindowsLayers) {
    const fs::path root(MV_SOURCE_DIR);
    std::error_code ec;
    if (!fs::is_directory(root / "src", ec)) {
        GTEST_SKIP() << "the source tree is not reachable from here";
    }
    const std::vector<std::string> allowed = {"src/platform/win32/", "src/host/",   "src/ui/",
                                              "tools/host/",         "tests/host/", "tests/ui/"};
    const std::regex include(R"(^\s*#\s*include\s*[<"]windows\.h[>"])", std::regex::icase);
    std::vector<std::string> offenders;
    int scanned = 0;
    for (const char* top : {"src", "tools", "tests", "bench", "fuzz"}) {
        if (!fs::is_directory(root / top, ec)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() ||
                (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".c" && ext != ".inl")) {
                continue;
            }
            const std::string relative = entry.path().lexically_relative(root).generic_string();
            ++scanned;
            bool inWindowsLayer = false;
            for (const std::string& prefix : allowed) {
                inWindowsLayer = inWindowsLayer || relative.compare(0, prefix.size(), prefix) == 0;
            }
            if (inWindowsLayer) {
                continue;
            }
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                if (std::regex_search(line, include)) {
                    offenders.push_back(relative);
                    break;
                }
            }
        }
    }
    EXPECT_GT(scanned, 0);
    EXPECT_TRUE(offenders.empty())
        << "includes <windows.h>: " << ::testing::PrintToString(offenders);
}
