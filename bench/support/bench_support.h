// Timing, peak-memory and report helpers shared by the benchmark programs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mv::bench {

// Scale factor for generated inputs from BENCH_SIZE (1.0 by default; 0.1 for a quick run).
double sizeScale();
// A folder for generated inputs that survives between runs (build/bench/data).
std::string dataDir();

// The whole file at `path`; false when it cannot be read.
bool readFile(const std::string& path, std::string& bytes);

// Best wall time in seconds of `repeats` calls of `fn`.
template <typename Fn> double bestSeconds(int repeats, Fn&& fn) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) {
            best = took.count();
        }
    }
    return best;
}

// Peak resident memory of this process so far, in bytes (VmHWM; 0 in a Windows build);
// resetPeak starts a new window.
uint64_t peakBytes();
void resetPeak();

// Peak memory of one load as a multiple of `fileSize`, or -1 (always in a Windows build): this
// program is run again as
// `PROGRAM --peak FILE`, whose main hands the load to printPeakOf. A child of its own, since
// in this process the allocator would serve a small load from memory it already holds.
double peakOfLoadInChild(const std::string& path, size_t fileSize);
// The child's side: runs `load` once on `path` and prints the growth of the peak resident size.
// A first load of `warmUp` (a small document of the same format, written to the data folder)
// goes before, so that the code pages and the allocator's set-up of the process's first load are
// not counted as the file's memory.
int printPeakOf(const std::function<bool(const std::string&)>& load, const std::string& path,
                const std::string& warmUp);

// The C library's allocator knobs that the programs set between runs (nothing in a Windows
// build): give freed memory back to the system now; serve large blocks from fresh mappings or
// not; keep freed memory instead of giving it back.
void releaseFreedMemory();
void mapLargeBlocks(bool fresh);
void keepFreedMemory();

// The page faults of this process so far (getrusage; zero in a Windows build). A load's figure
// is the difference over it: every fault is a page the kernel handed over (and zeroed, for a
// minor one), which no amount of decoding speed gets back.
struct PageFaults {
    uint64_t minor = 0;
    uint64_t major = 0;
};
PageFaults pageFaults();

// A memcpy of `bytes` bytes from `from` to `to` in `slices` slices, one thread each, all ended
// before it returns: the physical yardstick of a job that runs on that many cores.
void copyOnCores(char* to, const char* from, size_t bytes, int32_t slices);
// Best MB/s of copyOnCores over `bytes` bytes into a warm buffer (the best of three runs).
double memcpyCoresMBs(const char* from, size_t bytes, int32_t slices);

// Fields after the peers and the peak on a BENCH line, as key=value (faults and the like).
using Extras = std::vector<std::pair<std::string, double>>;

// Prints the human-readable row and the machine-readable BENCH line:
// BENCH job=<name> ours=<n> unit=<u> [peer.<name>=<n> ...] [peak=<x>] [<key>=<n> ...]
// A Windows build of the program names its jobs <name>-win.
void report(const std::string& job, double ours, const std::string& unit,
            const std::vector<std::pair<std::string, double>>& peers, double peakRatio = -1,
            const Extras& extras = {});

} // namespace mv::bench
