// The host's side of the Lister plug-in interface, as far as the plug-in uses it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mv::host {

// The record the host passes to ListSetDefaultParams: only the INI name is used.
struct DefaultParams {
    int32_t size;
    uint32_t interfaceVersionLow;
    uint32_t interfaceVersionHigh;
    char defaultIniName[260]; // ANSI, zero-terminated
};

// The detect string offered by default (503 characters) and the short one for small buffers.
constexpr const char16_t* DefaultDetectString =
    u"MULTIMEDIA & (ext=\"CSV\" | ext=\"TSV\" | ext=\"TAB\" | ext=\"JSON\" | ext=\"JSONL\" | "
    u"ext=\"NDJSON\" | ext=\"GEOJSON\" | ext=\"JSONC\" | ext=\"JSON5\" | ext=\"HAR\" | "
    u"ext=\"XML\" | ext=\"GPX\" | ext=\"SVG\" | ext=\"XSD\" | ext=\"XSL\" | ext=\"XSLT\" | "
    u"ext=\"RSS\" | ext=\"OSM\" | ext=\"KML\" | ext=\"CONFIG\" | ext=\"MANIFEST\" | "
    u"ext=\"NUSPEC\" | ext=\"RESX\" | ext=\"XAML\" | ext=\"CSPROJ\" | ext=\"VBPROJ\" | "
    u"ext=\"VCXPROJ\" | ext=\"PROPS\" | ext=\"TARGETS\" | ext=\"WSDL\" | ext=\"PLIST\" | "
    u"ext=\"ATOM\" | ext=\"DGML\" | ext=\"XLF\" | ext=\"XLIFF\" | ext=\"RUNSETTINGS\")";
constexpr const char16_t* ShortDetectString =
    u"MULTIMEDIA & (ext=\"CSV\" | ext=\"JSON\" | ext=\"XML\")";

} // namespace mv::host

extern "C" {
void WINAPI ListGetDetectString(char* detectString, int maxLength);
void WINAPI ListSetDefaultParams(mv::host::DefaultParams* params);
}
