// A host that gives the plugin a log callback gets the plugin's messages in
// its own log, besides the standard output; without one they go to the
// standard output alone and nothing calls back.
#include <string>
#include <vector>

#include "tests/support/plugin_fixture.h"

namespace {

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

class HostLog : public zt::testing::PluginTest {
protected:
    void SetUp() override { load(ZT_BROKEN_PATH); }

    // Instantiates the broken effect (its main program fails to compile);
    // answers what reached the standard output.
    std::string failedInstantiation() {
        ::testing::internal::CaptureStdout();
        void* instance = session->instantiate({0, 0, 64, 48});
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(instance, nullptr);
        return out;
    }
};

TEST_F(HostLog, CompileFailuresReachTheHostsLogWhenItGaveOne) {
    zt::host::PluginLibrary::takeLog();  // the loading host's callback is set; start empty
    const std::string out = failedInstantiation();
    EXPECT_NE(out.find("Fragment Shader error: "), std::string::npos) << out;
    const std::vector<std::string> log = zt::host::PluginLibrary::takeLog();
    EXPECT_TRUE(anyContains(log, "Fragment Shader error: ")) << log.size() << " lines";

    plugin->setLogCallback(nullptr);
    const std::string withoutCallback = failedInstantiation();
    EXPECT_NE(withoutCallback.find("Fragment Shader error: "), std::string::npos) << withoutCallback;
    EXPECT_TRUE(zt::host::PluginLibrary::takeLog().empty());
    expectContractIntact();
}

}  // namespace
