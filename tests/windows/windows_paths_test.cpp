// What the diagnostics do differently on Windows: the shell's Documents
// folder is the first place for the performance log's marker, paths reach
// the file system in UTF-8 or in the ANSI code page, and the DLL, loaded by
// the host, writes its log where the marker is (under Wine: the Documents
// folder of the prefix's user).
#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/platform_paths.h"
#include "host/host.h"
#include "tests/support/plugin_path.h"

namespace {

namespace fs = std::filesystem;

// Asked of the shell through the newer interface, so the expectation does
// not come from the code under test.
fs::path DocumentsFolder() {
    PWSTR path = nullptr;
    fs::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) folder = path;
    CoTaskMemFree(path);
    return folder;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder() : path_(fs::temp_directory_path() / ("zt-win-" + std::to_string(GetCurrentProcessId()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::map<std::string, std::string> gEnv;
const char* FakeGetEnv(const char* name) {
    auto found = gEnv.find(name);
    return found == gEnv.end() ? nullptr : found->second.c_str();
}

TEST(WindowsPerfFolders, ShellDocumentsFolderFirstThenTheEnvironmentsFolders) {
    const fs::path documents = DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    gEnv = {{"OneDrive", "D:\\od"}, {"USERPROFILE", "E:\\user"}, {"PUBLIC", "F:\\pub"}, {"HOME", "G:\\home"}};
    const std::vector<std::string> expected = {documents.u8string() + "\\ZentFX\\", "D:\\od\\Documents\\ZentFX\\",
                                               "E:\\user\\Documents\\ZentFX\\", "F:\\pub\\Documents\\ZentFX\\"};
    EXPECT_EQ(zt::diagnostics::perfCandidateFolders(FakeGetEnv), expected);  // HOME means nothing here

    // A source that is missing or empty adds nothing; the shell still answers.
    gEnv = {{"OneDrive", ""}, {"PUBLIC", "F:\\pub"}};
    EXPECT_EQ(zt::diagnostics::perfCandidateFolders(FakeGetEnv),
              (std::vector<std::string>{expected.front(), "F:\\pub\\Documents\\ZentFX\\"}));
}

// The same folder named in bytes of the given code page; empty when the
// code page cannot spell it.
std::string Encoded(const std::wstring& text, UINT codePage) {
    BOOL lossy = FALSE;
    BOOL* lossyOut = codePage == CP_UTF8 ? nullptr : &lossy;
    const int size = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, lossyOut);
    if (size <= 1 || lossy) return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), -1, &bytes[0], size, nullptr, nullptr);
    bytes.resize(static_cast<size_t>(size - 1));
    return bytes;
}

TEST(WindowsPaths, Utf8AndAnsiNamesReachTheSameFiles) {
    struct Case {
        const char* what;
        std::wstring folder;
        UINT codePage;
    };
    const Case cases[] = {
        {"ASCII", L"plain", CP_UTF8},
        {"UTF-8 beyond the code page", L"h\u00f6me-\u65e5\u672c \u00e9", CP_UTF8},
        // In a single-byte code page this is no valid UTF-8, so only the
        // fallback conversion finds it.
        {"ANSI code page", L"caf\u00e9", CP_ACP},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = temp.path() / c.folder;
        fs::create_directories(folder);
        const std::string log = Encoded((folder / L"perf.log").wstring(), c.codePage);
        if (log.empty()) {
            ADD_FAILURE() << "code page " << GetACP() << " cannot spell the name";
            continue;
        }
        EXPECT_FALSE(zt::diagnostics::pathExists(log));
        EXPECT_TRUE(zt::diagnostics::pathExists(Encoded(folder.wstring(), c.codePage)));  // folders count too
        std::FILE* file = zt::diagnostics::openForAppend(log);
        ASSERT_NE(file, nullptr);
        std::fputs("one\n", file);
        std::fclose(file);
        file = zt::diagnostics::openForAppend(log);
        ASSERT_NE(file, nullptr);
        std::fputs("two\n", file);
        std::fclose(file);
        EXPECT_TRUE(zt::diagnostics::pathExists(log));
        // Appended, and without newline translation.
        EXPECT_EQ(readFile(folder / L"perf.log"), "one\ntwo\n");
    }
    EXPECT_FALSE(zt::diagnostics::pathExists(""));
    EXPECT_EQ(zt::diagnostics::openForAppend(""), nullptr);
}

TEST(WindowsPerfLog, MarkerInTheDocumentsFolderStartsTheDllsLog) {
    const fs::path folder = DocumentsFolder() / L"ZentFX";
    ASSERT_FALSE(folder.parent_path().empty());
    const fs::path marker = folder / L"perf_on";
    const fs::path log = folder / L"perf.log";
    fs::create_directories(folder);
    fs::remove(log);
    std::ofstream(marker).flush();
    // The folder is this user's, shared with whatever else runs: leave it
    // as found.
    struct Cleanup {
        fs::path marker, log;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove(marker, ignored);
            fs::remove(log, ignored);
        }
    } cleanup{marker, log};
    // Only the marker may switch the log on.
    ASSERT_EQ(_putenv("FX_PERF="), 0);

    std::string error;
    auto context = zt::host::GLContext::create(error);
    ASSERT_TRUE(context) << error;
    auto plugin = zt::host::PluginLibrary::open(zt::testing::pluginPath(ZT_TINTEL_PATH), error);
    ASSERT_TRUE(plugin) << error;
    zt::host::Session session(*context, *plugin);
    const zt::ffgl::ViewportRecord viewport{0, 0, 96, 6};
    void* instance = session.instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    zt::host::Texture input = zt::host::uploadPicture(zt::media::Picture(96, 6, {0.5f, 0.5f, 0.5f, 1.0f}));
    zt::host::RenderTarget out(96, 6);

    // The marker is seen at the first frame and the first line covers five
    // seconds of frames; the bound only keeps a broken log from hanging.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    while (text.empty() && std::chrono::steady_clock::now() < giveUp) {
        ASSERT_EQ(session.process(instance, out, viewport, {input.record()}), zt::ffgl::kSuccess);
        text = readFile(log);
    }
    EXPECT_EQ(session.deinstantiate(instance), zt::ffgl::kSuccess);
    for (const std::string& v : session.contractViolations()) ADD_FAILURE() << v;

    const std::regex line(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  Zenti Tintel {9}96x6 {5}scale +\d+%  +\d+\.\d fps  )"
        R"(gpu +-?\d+\.\d\d ms \(max +\d+\.\d\d\)  cpu +\d+\.\d\d ms \(max +\d+\.\d\d\)\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << "perf.log: \"" << text << "\"";
}

}  // namespace
