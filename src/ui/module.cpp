/*
 * Looks up the module containing ownModule's own address on the first call and keeps the handle.
 */
#include "ui/module.h"

namespace mv {

HINSTANCE ownModule() {
    static const HINSTANCE module = [] {
        HMODULE found = nullptr;
        // The reference count stays unchanged, so no FreeLibrary is owed.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&ownModule), &found)) {
            found = GetModuleHandleW(nullptr);
        }
        return found;
    }();
    return module;
}

} // namespace mv
