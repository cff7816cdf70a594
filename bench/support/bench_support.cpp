// Timing, peak-memory and report helpers shared by the benchmark programs.
#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace mv::bench {

// An unset, empty, unreadable or non-positive setting gives 1.0: atof returns 0 for text such as
// "abc", which the last test turns into the default.
double sizeScale() {
    const char* text = std::getenv("BENCH_SIZE");
    if (text == nullptr || *text == 0) {
        return 1.0;
    }
    const double value = std::atof(text);
    return value > 0 ? value : 1.0;
}

// Without the variable the folder is relative to the working directory. Creating a folder that
// already exists does nothing; a real failure throws.
std::string dataDir() {
    const char* dir = std::getenv("BENCH_DATA");
    std::string path = dir != nullptr && *dir != 0 ? dir : "bench-data";
    std::filesystem::create_directories(path);
    return path;
}

namespace {

// A size line of /proc/self/status ("VmHWM:", "VmRSS:"), in bytes.
uint64_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // With start position 0, rfind tests for a prefix and does not search the rest of the
        // line.
        if (line.rfind(key, 0) == 0) {
            // strtoull skips the blanks after the key and stops before "kB": "VmHWM:  2048 kB"
            // gives 2097152 bytes.
            return std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
        }
    }
    return 0;
}

} // namespace

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Replaces what the caller's string held; when the open fails above, the string is left as it
    // was.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The Windows programs measure time only: peak memory is the native programs' figure.
uint64_t peakBytes() {
#ifdef _WIN32
    return 0;
#else
    return statusBytes("VmHWM:");
#endif
}

void resetPeak() {
#ifndef _WIN32
    // Writing 5 to clear_refs resets VmHWM to the current resident size.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
#endif
}

double peakOfLoadInChild(const std::string& path, size_t fileSize) {
#ifdef _WIN32
    (void)path;
    (void)fileSize;
    return -1;
#else
    // The link is resolved here because /proc/self/exe inside the command would name the shell
    // that popen starts.
    const std::string command =
        "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --peak '" + path + "'";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        return -1;
    }
    unsigned long long bytes = 0;
    const int got = std::fscanf(child, "%llu", &bytes);
    // pclose waits for the child and returns its status. printPeakOf's result, once returned from
    // main, makes a failed load non-zero here, so its number is dropped.
    const int status = pclose(child);
    if (got != 1 || status != 0 || fileSize == 0) {
        return -1;
    }
    return static_cast<double>(bytes) / static_cast<double>(fileSize);
#endif
}

int printPeakOf(const std::function<bool(const std::string&)>& load, const std::string& path,
                const std::string& warmUp) {
    const std::string warmPath =
        dataDir() + "/peak-warm-up" + std::filesystem::path(path).extension().string();
    // The temporary stream closes at the end of this statement, so the warm-up file is complete
    // before it is loaded.
    std::ofstream(warmPath, std::ios::binary | std::ios::trunc) << warmUp;
    load(warmPath);
    // The order matters: freed warm-up memory goes back first, then the peak falls to the current
    // resident size, and that size is read as the base. Any other order would count the warm-up in
    // the base or in the peak.
    releaseFreedMemory();
    resetPeak();
    const uint64_t before = statusBytes("VmRSS:");
    const bool loaded = load(path);
    const uint64_t after = peakBytes();
    // The values are unsigned, so a peak below the base is printed as 0 instead of wrapping to a
    // huge number.
    std::printf("%llu\n", static_cast<unsigned long long>(after > before ? after - before : 0));
    return loaded ? 0 : 1;
}

void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void mapLargeBlocks(bool fresh) {
#ifdef __GLIBC__
    // A limit of 0 stops malloc from using mmap, so large blocks come from the heap and can reuse
    // pages already held.
    mallopt(M_MMAP_MAX, fresh ? 65536 : 0);
#else
    (void)fresh;
#endif
}

void keepFreedMemory() {
#ifdef __GLIBC__
    // The heap top is given back once its free part passes this threshold, here about 2 GB.
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);
#endif
}

PageFaults pageFaults() {
    PageFaults faults;
#ifndef _WIN32
    rusage usage{};
    // If the call fails, both counts keep their initial zero.
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        faults.minor = static_cast<uint64_t>(usage.ru_minflt);
        faults.major = static_cast<uint64_t>(usage.ru_majflt);
    }
#endif
    return faults;
}

void copyOnCores(char* to, const char* from, size_t bytes, int32_t slices) {
    // Cut at 64-byte lines, so that no two threads write one cache line.
    const auto cut = [&](int32_t k) {
        // With 1000 bytes and 3 slices the cuts are 0, 320, 640 and 1000. The last slice takes the
        // remainder that rounding down leaves.
        return k >= slices ? bytes : (bytes / static_cast<size_t>(slices) * k) & ~size_t{63};
    };
    std::vector<std::thread> threads;
    for (int32_t k = 1; k < slices; ++k) {
        // k is captured by value because the loop changes it while the thread runs. The other
        // captures are references, which hold because the threads are joined before returning.
        threads.emplace_back(
            [&, k] { std::memcpy(to + cut(k), from + cut(k), cut(k + 1) - cut(k)); });
    }
    // The calling thread copies slice 0, so only slices - 1 threads are started.
    std::memcpy(to, from, cut(1));
    for (std::thread& thread : threads) {
        thread.join();
    }
}

double memcpyCoresMBs(const char* from, size_t bytes, int32_t slices) {
    std::vector<char> to(bytes);
    copyOnCores(to.data(), from, bytes, slices); // faults the buffer in on the copying threads
    const double seconds = bestSeconds(3, [&] { copyOnCores(to.data(), from, bytes, slices); });
    return static_cast<double>(bytes) / 1e6 / seconds;
}

void report(const std::string& name, double ours, const std::string& unit,
            const std::vector<std::pair<std::string, double>>& peers, double peakRatio,
            const Extras& extras) {
#ifdef _WIN32
    // The same job as a Windows program (under Wine), beside the native line of the same name;
    // it measures time only.
    const std::string job = name + "-win";
    peakRatio = -1;
#else
    const std::string& job = name;
#endif
    std::printf("%-28s %12.2f %-6s", job.c_str(), ours, unit.c_str());
    for (const auto& [name, value] : peers) {
        std::printf("  %s %.2f", name.c_str(), value);
        if (value > 0 && ours > 0) {
            // The ratio is turned so that above 1 means ours is better: 20 ms against a peer's 30
            // ms and 300 MB/s against 200 both print 1.50x.
            const bool lowerIsBetter = unit == "s" || unit == "ms" || unit == "x";
            std::printf(" (%.2fx)", lowerIsBetter ? value / ours : ours / value);
        }
    }
    // A negative ratio means no measurement, and the field is left out of both lines.
    if (peakRatio >= 0) {
        std::printf("  peak %.2fx file", peakRatio);
    }
    for (const auto& [key, value] : extras) {
        std::printf("  %s %.0f", key.c_str(), value);
    }
    std::printf("\nBENCH job=%s ours=%.3f unit=%s", job.c_str(), ours, unit.c_str());
    for (const auto& [name, value] : peers) {
        std::printf(" peer.%s=%.3f", name.c_str(), value);
    }
    if (peakRatio >= 0) {
        std::printf(" peak=%.2f", peakRatio);
    }
    for (const auto& [key, value] : extras) {
        std::printf(" %s=%.0f", key.c_str(), value);
    }
    std::printf("\n");
    // Flushed per job, so finished results reach a pipe or log even if a later job stops the
    // program.
    std::fflush(stdout);
}

} // namespace mv::bench
