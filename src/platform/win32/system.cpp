// System facts through Win32: memory, the plug-in module's path and INI writes.
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <bitset>

namespace mv::platform {

namespace {
// Asks Windows about memory, the module path and environment variables, and writes INI values. The
// static string held here is shared by setModulePathOverride, which fills it, and modulePath,
// which returns it before asking Windows; an empty string means no override.
std::u16string& modulePathOverride() {
    static std::u16string path;
    return path;
}
} // namespace

bool physicalMemory(uint64_t& bytes) {
    MEMORYSTATUSEX status = {};
    // The call fails unless the structure's size is set first.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return false;
    }
    bytes = status.ullTotalPhys;
    return true;
}

unsigned processorsAvailable() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        return 0;
    }
    return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
}

std::u16string modulePath() {
    if (!modulePathOverride().empty()) {
        return modulePathOverride();
    }
    // The module that holds this code: the plug-in DLL, or the program it is linked into.
    HMODULE module = nullptr;
    // The address of a function in this code picks the module. The reference count is left alone,
    // so no FreeLibrary is owed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&modulePathOverride), &module)) {
        return std::u16string();
    }
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    // A truncated path returns the full buffer size, so a path of MAX_PATH units or more gives an
    // empty result, not a cut one.
    if (n == 0 || n >= MAX_PATH) {
        return std::u16string();
    }
    return detail::fromWide(buffer, n);
}

void setModulePathOverride(std::u16string_view path) {
    modulePathOverride() = std::u16string(path);
}

bool writeProfileString(std::u16string_view file, std::u16string_view section,
                        std::u16string_view key, std::u16string_view value) {
    const std::wstring f = detail::terminated(file);
    const std::wstring s = detail::terminated(section);
    const std::wstring k = detail::terminated(key);
    const std::wstring v = detail::terminated(value);
    // The pointers are never null, so an empty value is written as empty; a null one would delete
    // the key.
    return WritePrivateProfileStringW(s.c_str(), k.c_str(), v.c_str(), f.c_str()) != FALSE;
}

bool environmentVariable(std::u16string_view name, std::u16string& value) {
    const std::wstring key = detail::terminated(name);
    const DWORD needed = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (needed == 0) {
        return false;
    }
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetEnvironmentVariableW(key.c_str(), buffer.data(), needed);
    // The sizing call counts the terminator and this one does not: "abc" gives 4, then 3, and a
    // variable set to nothing gives 1, then 0. A count of needed or more means the value grew
    // between the calls.
    if (n >= needed) {
        return false;
    }
    value = detail::fromWide(buffer.data(), n);
    return true;
}

namespace {
// One condition variable of the system for every wait (WaitOnAddress would need a DLL that the
// plug-in must not import): a wake wakes all waiters, which check their value again. The lock
// only orders a wake after the check of a waiter that is about to sleep; under Wine both stay
// in the process, where a condition variable of the threads library goes through its server.
SRWLOCK waitLock = SRWLOCK_INIT;
CONDITION_VARIABLE valueChanged = CONDITION_VARIABLE_INIT;
} // namespace

void waitWhileEquals(const std::atomic<uint32_t>& value, uint32_t expected) {
    AcquireSRWLockExclusive(&waitLock);
    if (value.load() == expected) {
        SleepConditionVariableSRW(&valueChanged, &waitLock, INFINITE, 0);
    }
    ReleaseSRWLockExclusive(&waitLock);
}

void wakeAllWaiting(const std::atomic<uint32_t>&) {
    // A waiter that saw the old value holds the lock until it sleeps.
    AcquireSRWLockExclusive(&waitLock);
    ReleaseSRWLockExclusive(&waitLock);
    WakeAllConditionVariable(&valueChanged);
}

} // namespace mv::platform
