// The DLL entry: thread notifications are of no use to the plug-in; its window classes go with
// it when a host unloads it.
#include "ui/viewer_window.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // FreeLibrary, not the process's end (which takes every class with it).
        mv::unregisterWindowClasses();
    }
    return TRUE;
}
