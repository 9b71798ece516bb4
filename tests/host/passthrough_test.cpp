// End to end: the host loads a real plugin library from disk and drives it
// through plugMain alone.
#include <gtest/gtest.h>

#include <string>

#include "gl_test.h"
#include "host/host.h"

using namespace zt::host;
using namespace zt::media;

TEST_F(GLTest, PassthroughPluginCopiesItsInputAndKeepsTheContract) {
    std::string error;
    auto plugin = PluginLibrary::open(ZT_PASSTHROUGH_PATH, error);
    ASSERT_TRUE(plugin) << error;
    const zt::ffgl::PluginInfoRecord* info = plugin->info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->apiMajor, 2u);
    EXPECT_EQ(info->pluginType, static_cast<uint32_t>(zt::ffgl::kEffect));

    const Picture in = testPattern(64, 48);
    // A larger hardware size: reading outside the picture shows as magenta.
    const Texture texture = uploadPicture(in, TextureFormat::RGBA8, 128, 64);
    RenderTarget out(64, 48);
    out.clear({0.0f, 0.0f, 0.0f, 0.0f});
    {
        Session session(*context, *plugin);
        ASSERT_EQ(session.initialise(), zt::ffgl::kSuccess);
        void* instance = session.instantiate({0, 0, 64, 48});
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(session.process(instance, out, {0, 0, 64, 48}, {texture.record()}), zt::ffgl::kSuccess);
        EXPECT_EQ(session.deinstantiate(instance), zt::ffgl::kSuccess);
        EXPECT_EQ(session.deinitialise(), zt::ffgl::kSuccess);
        for (const std::string& v : session.contractViolations()) ADD_FAILURE() << v;
    }
    const Picture result = out.read();
    EXPECT_LE(maxDifference(result, in), 1e-6f) << firstDifference(result, in, 1e-6f);
}
