// The resources of calltrim.exe as Windows reads them: the version information through
// GetFileVersionInfoW (the project's version, what the program does, its copyright), and the
// application manifest with its code page, execution level and supported Windows versions.
//
//   calltrim_resources_test PROGRAM.exe
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Set once by wmain before the tests run, then only read. It stays a wide string because the W
// functions take it directly.
std::wstring Program;

// An empty vector is the only sign of failure: either the size came back as 0 or the read itself
// failed.
std::vector<BYTE> VersionBlock() {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(Program.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !GetFileVersionInfoW(Program.c_str(), 0, size, block.data())) block.clear();
    return block;
}

// Needs a filled block from VersionBlock. VerQueryValueW hands back a pointer into that block, so
// the text is copied out. The length counts the closing null, so "1.2.3" has length 6 and 5
// characters are kept. A string that is absent, or stored under a key other than 040904B0, gives
// an empty result and so fails the caller's check.
std::wstring StringValue(std::vector<BYTE>& block, const std::wstring& name) {
    LPVOID value = nullptr;
    UINT length = 0;
    std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return L"";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

// Widens char by char without decoding, which is right only for ASCII, such as digits and dots.
std::wstring Widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST(ProgramResources, TheVersionInformationNamesTheProjectVersion) {
    std::vector<BYTE> block = VersionBlock();
    ASSERT_FALSE(block.empty()) << "no version information: " << GetLastError();

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit numbers, the first in the upper half. Version 1.2.3 gives high
    // 0x00010002 and low 0x00030000, so the fourth number must be 0.
    const DWORD high = (DWORD{CALLTRIM_VERSION_MAJOR} << 16) | CALLTRIM_VERSION_MINOR;
    const DWORD low = DWORD{CALLTRIM_VERSION_PATCH} << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, DWORD{VFT_APP});

    const std::wstring version = Widened(CALLTRIM_VERSION);
    EXPECT_EQ(StringValue(block, L"FileVersion"), version);
    EXPECT_EQ(StringValue(block, L"ProductVersion"), version);
    EXPECT_EQ(StringValue(block, L"ProductName"), L"calltrim");
    EXPECT_EQ(StringValue(block, L"OriginalFilename"), L"calltrim.exe");
    EXPECT_NE(StringValue(block, L"FileDescription").find(L"WSJT-X log"), std::wstring::npos);
    EXPECT_NE(StringValue(block, L"LegalCopyright").find(L"the calltrim authors"),
              std::wstring::npos);
}

TEST(ProgramResources, TheManifestAsksForUtf8AndTheRightsOfTheUser) {
    // Mapped as data only, so none of the program's code runs in the test process.
    HMODULE module = LoadLibraryExW(Program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << GetLastError();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1),
                                MAKEINTRESOURCEW(24)); // the first manifest, RT_MANIFEST
    ASSERT_NE(found, nullptr) << "no manifest with the resource number Windows reads at start";
    HGLOBAL loaded = LoadResource(module, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    ASSERT_NE(bytes, nullptr);
    // The resource carries its own size and need not end in a null. The copy must come before
    // FreeLibrary, which ends the life of bytes.
    const std::string manifest(bytes, SizeofResource(module, found));
    FreeLibrary(module);

    // Matched as exact text, so a change of spacing or attribute order in the manifest fails too.
    const char* expected[] = {
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
        "UTF-8</activeCodePage>",
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>", // Windows 7
        "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>", // Windows 8
        "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>", // Windows 8.1
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", // Windows 10 and 11
        "version=\"" CALLTRIM_VERSION ".0\"",
        // The processor the program was built for: Windows refuses a manifest naming another.
        "processorArchitecture=\"" CALLTRIM_MANIFEST_ARCHITECTURE "\"",
    };
    for (const char* part : expected)
        EXPECT_NE(manifest.find(part), std::string::npos) << part << "\n" << manifest;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Takes GoogleTest's own flags out of argv, so it must precede the count: with
    // --gtest_filter=X PROGRAM.exe, argc drops from 3 to 2.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: calltrim_resources_test PROGRAM.exe\n");
        return 2;
    }
    Program = argv[1];
    return RUN_ALL_TESTS();
}
