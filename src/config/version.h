// The product version: the one place it is written. The DLL's version resource, the help title,
// the INI template's first line and the release zip all take it from here.
#pragma once

#define MV_VERSION_MAJOR 1
#define MV_VERSION_MINOR 1
#define MV_VERSION_PATCH 0

#define MV_VERSION_STRINGIZE(x) #x
#define MV_VERSION_JOIN(a, b, c)                                                                   \
    MV_VERSION_STRINGIZE(a) "." MV_VERSION_STRINGIZE(b) "." MV_VERSION_STRINGIZE(c)
// A narrow string literal such as "1.1.0"; it also joins u"" literals.
#define MV_VERSION_TEXT MV_VERSION_JOIN(MV_VERSION_MAJOR, MV_VERSION_MINOR, MV_VERSION_PATCH)
