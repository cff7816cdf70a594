// Loads the built mirovel.wlx64 as the host does and calls its detect-string and default-params
// exports.
#include "config/ini_template.h"
#include "test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The host's default-parameters record, as the host lays it out.
struct HostDefaultParams {
    int32_t size;
    uint32_t versionLow;
    uint32_t versionHigh;
    char defaultIniName[260];
};

using GetDetectString = void(WINAPI*)(char*, int);
using SetDefaultParams = void(WINAPI*)(HostDefaultParams*);

const char* const LongDetect =
    "MULTIMEDIA & (ext=\"CSV\" | ext=\"TSV\" | ext=\"TAB\" | ext=\"JSON\" | ext=\"JSONL\" | "
    "ext=\"NDJSON\" | ext=\"GEOJSON\" | ext=\"JSONC\" | ext=\"JSON5\" | ext=\"HAR\" | "
    "ext=\"XML\" | ext=\"GPX\" | ext=\"SVG\" | ext=\"XSD\" | ext=\"XSL\" | ext=\"XSLT\" | "
    "ext=\"RSS\" | ext=\"OSM\" | ext=\"KML\" | ext=\"CONFIG\" | ext=\"MANIFEST\" | "
    "ext=\"NUSPEC\" | ext=\"RESX\" | ext=\"XAML\" | ext=\"CSPROJ\" | ext=\"VBPROJ\" | "
    "ext=\"VCXPROJ\" | ext=\"PROPS\" | ext=\"TARGETS\" | ext=\"WSDL\" | ext=\"PLIST\" | "
    "ext=\"ATOM\" | ext=\"DGML\" | ext=\"XLF\" | ext=\"XLIFF\" | ext=\"RUNSETTINGS\")";
const char* const ShortDetect = "MULTIMEDIA & (ext=\"CSV\" | ext=\"JSON\" | ext=\"XML\")";

std::wstring wide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

// The DLL beside this test program.
std::wstring builtPlugin() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + L"mirovel.wlx64";
}

// A private copy of the plug-in in a fresh folder, loaded with LoadLibraryW: its INI file is
// written beside it, as in the host's plug-in folder.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        pluginPath = dir.file(u"mirovel.wlx64");
        iniPath = dir.file(u"mirovel.ini");
        ASSERT_TRUE(CopyFileW(builtPlugin().c_str(), wide(pluginPath).c_str(), FALSE))
            << "the built plug-in is missing";
        module = LoadLibraryW(wide(pluginPath).c_str());
        ASSERT_NE(module, nullptr);
        getDetectString = reinterpret_cast<GetDetectString>(
            reinterpret_cast<void*>(GetProcAddress(module, "ListGetDetectString")));
        setDefaultParams = reinterpret_cast<SetDefaultParams>(
            reinterpret_cast<void*>(GetProcAddress(module, "ListSetDefaultParams")));
        ASSERT_NE(getDetectString, nullptr);
        ASSERT_NE(setDefaultParams, nullptr);
    }
    void TearDown() override {
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }

    std::string detect(int length) {
        std::string buffer(static_cast<size_t>(length) + 8, '#');
        getDetectString(buffer.data(), length);
        return buffer;
    }

    void setParams(const std::u16string& hostIni) {
        HostDefaultParams params = {};
        params.size = sizeof params;
        params.versionLow = 2;
        params.versionHigh = 1;
        const std::string ansi(hostIni.begin(), hostIni.end());
        std::strncpy(params.defaultIniName, ansi.c_str(), sizeof params.defaultIniName - 1);
        setDefaultParams(&params);
    }

    std::string fileContents(const std::u16string& path) {
        std::string bytes;
        mv::test::readBytes(path, bytes);
        return bytes;
    }

    mv::test::TempDir dir;
    std::u16string pluginPath;
    std::u16string iniPath;
    HMODULE module = nullptr;
    GetDetectString getDetectString = nullptr;
    SetDefaultParams setDefaultParams = nullptr;
};

} // namespace

namespace {

// The names in the loaded module's export table.
std::vector<std::string> exportedNames(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    if (entry.VirtualAddress == 0) {
        return names;
    }
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
    }
    return names;
}

} // namespace

TEST_F(PluginTest, ExportsOnlyListerFunctionsUndecorated) {
    const std::vector<std::string> names = exportedNames(module);
    const std::vector<std::string> lister = {
        "ListCloseWindow", "ListGetDetectString", "ListLoad", "ListLoadW", "ListSearchText",
        "ListSearchTextW", "ListSetDefaultParams"};
    for (const std::string& name : names) {
        EXPECT_NE(std::find(lister.begin(), lister.end(), name), lister.end()) << name;
    }
    for (const char* name : {"ListGetDetectString", "ListSetDefaultParams"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    // Every exported name resolves.
    for (const std::string& name : names) {
        EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
    }
}

TEST_F(PluginTest, DetectStringBeforeAnyPath) {
    EXPECT_EQ(std::strlen(LongDetect), 503u);
    std::string buffer = detect(1024);
    EXPECT_STREQ(buffer.c_str(), LongDetect);
    // Exactly fits: 503 characters and the terminator.
    buffer = detect(504);
    EXPECT_STREQ(buffer.c_str(), LongDetect);
    // Too small for the long string.
    buffer = detect(100);
    EXPECT_STREQ(buffer.c_str(), ShortDetect);
    buffer = detect(503);
    EXPECT_STREQ(buffer.c_str(), ShortDetect);
    // Too small for either: still terminated in its last byte.
    buffer = detect(10);
    EXPECT_EQ(buffer[9], '\0');
    EXPECT_EQ(buffer[10], '#');
    buffer = detect(1);
    EXPECT_EQ(buffer[0], '\0');
    buffer = detect(0);
    EXPECT_EQ(buffer[0], '#');
    getDetectString(nullptr, 100);
    // No INI path was known, so nothing was written.
    EXPECT_FALSE(mv::test::readBytes(iniPath, buffer));
}

TEST_F(PluginTest, DefaultParamsWriteTheTemplateAndKeepTheFirstHostIni) {
    const std::u16string hostA = dir.file(u"wincmd.ini");
    const std::u16string hostB = dir.file(u"other.ini");
    ASSERT_TRUE(mv::test::writeBytes(hostA, "[mirovel]\r\ndetect-string=EXT=\"A\"\r\n"));
    ASSERT_TRUE(mv::test::writeBytes(hostB, "[mirovel]\r\ndetect-string=EXT=\"B\"\r\n"));

    setParams(hostA);
    EXPECT_EQ(fileContents(iniPath), mv::iniTemplate());
    // The template sets no key, so the host's value is used.
    EXPECT_STREQ(detect(100).c_str(), "EXT=\"A\"");

    // The plug-in's own file wins, and a second call neither rewrites it nor changes the host
    // INI path.
    ASSERT_TRUE(mv::test::writeBytes(iniPath, "[mirovel]\r\n; mine\r\n"));
    setParams(hostB);
    EXPECT_EQ(fileContents(iniPath), "[mirovel]\r\n; mine\r\n");
    EXPECT_STREQ(detect(100).c_str(), "EXT=\"A\"");

    ASSERT_TRUE(mv::test::writeBytes(iniPath, "[mirovel]\r\ndetect-string=EXT=\"PLUGIN\"\r\n"));
    EXPECT_STREQ(detect(100).c_str(), "EXT=\"PLUGIN\"");

    // A configured string too long for the buffer gives the short one.
    ASSERT_TRUE(mv::test::writeBytes(
        iniPath, "[mirovel]\r\ndetect-string=" + std::string(200, 'x') + "\r\n"));
    EXPECT_STREQ(detect(100).c_str(), ShortDetect);
    EXPECT_EQ(detect(300).substr(0, 200), std::string(200, 'x'));

    setDefaultParams(nullptr);
}

TEST_F(PluginTest, NullParamsStillSetThePluginIni) {
    setDefaultParams(nullptr);
    EXPECT_EQ(fileContents(iniPath).size(), 5257u);
    EXPECT_STREQ(detect(1024).c_str(), LongDetect);
}

// The viewer's classes belong to the plug-in, not to the host's program: unloaded, the plug-in
// takes them along, and loaded again it registers them with the procedures of the new load (a
// class left behind would send the next viewer's messages into the unloaded code).
TEST_F(PluginTest, WindowClassesGoWithThePluginAndComeBackWithIt) {
    using ListLoadW = HWND(WINAPI*)(HWND, const wchar_t*, int);
    using ListCloseWindow = void(WINAPI*)(HWND);
    const std::u16string csv = dir.file(u"small.csv");
    ASSERT_TRUE(mv::test::writeBytes(csv, "a,b\r\n1,2\r\n"));
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    for (int load = 0; load < 2; ++load) {
        const auto listLoad = reinterpret_cast<ListLoadW>(
            reinterpret_cast<void*>(GetProcAddress(module, "ListLoadW")));
        const auto listClose = reinterpret_cast<ListCloseWindow>(
            reinterpret_cast<void*>(GetProcAddress(module, "ListCloseWindow")));
        ASSERT_NE(listLoad, nullptr);
        ASSERT_NE(listClose, nullptr);
        HWND viewer = listLoad(parent, wide(csv).c_str(), 0);
        ASSERT_NE(viewer, nullptr) << "load " << load;
        EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongPtrW(viewer, GWLP_HINSTANCE)), module);
        listClose(viewer);
        const HMODULE unloaded = module;
        FreeLibrary(module);
        module = nullptr;
        for (const wchar_t* name : {L"MirovelViewer", L"MirovelSourceView", L"MirovelHelpDialog"}) {
            WNDCLASSEXW info{};
            info.cbSize = sizeof info;
            EXPECT_FALSE(GetClassInfoExW(unloaded, name, &info)) << "load " << load;
            EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), name, &info))
                << "load " << load;
        }
        module = LoadLibraryW(wide(pluginPath).c_str());
        ASSERT_NE(module, nullptr);
    }
    DestroyWindow(parent);
}
