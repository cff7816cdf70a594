// What the corpus tests share: a corpus folder's path and the files in it, in a stable order.
#pragma once

#include "test_support.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace mv::test {

// The folder below the corpus root; empty when there is no corpus.
inline std::string corpusFolder(const char* folder) {
    const std::string root = corpusDir();
    return root.empty() ? std::string() : root + "/" + folder;
}

// The regular files in the folder (and below it, when recursive), sorted.
inline std::vector<std::filesystem::path> sortedFiles(const std::string& folder, bool recursive) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    } else {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace mv::test
