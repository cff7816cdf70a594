// The plug-in's own module, which its window classes belong to.
#pragma once

#include <windows.h>

namespace mv {

// The module that holds this code: the plug-in DLL, or the program the viewer is linked into.
// Window classes are registered under it, not under the host's program: a class of the host's
// outlives the DLL, and a host that unloads the plug-in and loads it again would find the class
// with a window procedure in the unloaded code.
HINSTANCE ownModule();

} // namespace mv
