// The DLL's version resource, read back as Explorer's Properties read it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/plugin_path.h"

namespace {

// Turns each byte into one wchar_t without decoding, so the text must be ASCII.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

TEST(VersionResource, ExplorerShowsTheNameVersionAndDescription) {
    const std::wstring path = wide(zt::testing::pluginPath(ZT_TINTEL_PATH));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource (error " << GetLastError() << ")";
    // VerQueryValueW hands out pointers into this buffer: nothing is freed, but it must outlive
    // every read below.
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The major version sits in the high 16 bits, the minor in the low: 2.5 would read 0x00020005.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>((ZT_VERSION_MAJOR << 16) | ZT_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    // The language and code page Explorer takes the texts in.
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    // The length is in bytes here: one language and code page pair is two WORDs, and only the
    // first pair is used.
    ASSERT_GE(length, 4u);
    wchar_t block[64];
    // The block name needs four hex digits each, zeros included: 0x0409 and 0x04b0 give
    // \StringFileInfo\040904b0\.
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
    const struct {
        const wchar_t* name;
        std::wstring value;
    } texts[] = {
        {L"ProductName", L"Zenti Tintel"},
        {L"FileVersion", wide(ZT_VERSION)},
        {L"ProductVersion", wide(ZT_VERSION)},
        {L"OriginalFilename", L"ZentiTintel.dll"},
        {L"FileDescription", L"Zenti Tintel: a video effect for FFGL 2 hosts"},
    };
    // A missing text ends the test at once, since its pointer could not be read; a wrong one is
    // reported and the loop goes on.
    for (const auto& t : texts) {
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), (std::wstring(block) + t.name).c_str(),
                                   reinterpret_cast<void**>(&value), &length))
            << std::string(t.name, t.name + wcslen(t.name));
        EXPECT_EQ(std::wstring(value), t.value);
    }
}

}  // namespace
