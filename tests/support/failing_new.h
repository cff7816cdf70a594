// Allocation failure on demand: replaces the global operator new of the program that includes
// this header (include it in exactly one source file of a test program). Disarmed, it is a
// plain malloc.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace mv::test {

struct FailingNew {
    // Counts down to the allocation that fails; 0 when disarmed.
    static inline std::atomic<long long> countdown{0};
    // Allocations of at least this many bytes fail (once each arming); 0 when disarmed.
    static inline std::atomic<size_t> failFromSize{0};
    static inline std::atomic<bool> failed{false};

    // The nth allocation from now (1 = the next) throws std::bad_alloc, once.
    static void failAt(long long nth) {
        failed = false;
        failFromSize = 0;
        countdown = nth;
    }
    // The next allocation of at least `bytes` throws std::bad_alloc, once.
    static void failFirstOfSize(size_t bytes) {
        failed = false;
        countdown = 0;
        failFromSize = bytes;
    }
    static void disarm() {
        countdown = 0;
        failFromSize = 0;
    }

    static bool shouldFail(size_t size) {
        if (failFromSize != 0 && size >= failFromSize) {
            failFromSize = 0;
            failed = true;
            return true;
        }
        if (countdown > 0 && --countdown == 0) {
            failed = true;
            return true;
        }
        return false;
    }
};

// Disarms on every way out of a scope, so that a failed expectation cannot leave it armed.
struct FailingNewScope {
    FailingNewScope() = default;
    FailingNewScope(const FailingNewScope&) = delete;
    FailingNewScope& operator=(const FailingNewScope&) = delete;
    ~FailingNewScope() { FailingNew::disarm(); }
};

} // namespace mv::test

// The replacements take their blocks from malloc, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (mv::test::FailingNew::shouldFail(size)) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
