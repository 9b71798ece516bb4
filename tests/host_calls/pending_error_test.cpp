// A host whose own drawing left a GL error pending (overlays, capture tools
// and host bugs do) must get the same pictures as a host without one, and
// find its error still pending after every call: the plugin may neither take
// it for its own failure nor clear it.
#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "tests/support/plugin_fixture.h"

namespace {

constexpr zt::ffgl::ViewportRecord kViewport{0, 0, 192, 16};

// A grey figure with soft edges on transparency, moving right.
zt::media::Picture figure(int frame) {
    zt::media::Picture p(192, 16);
    const float cx = 70.0f + 9.0f * static_cast<float>(frame);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 192; ++x) {
            const float d = std::fabs(static_cast<float>(x) + 0.5f - cx);
            const float a = std::fmin(std::fmax((30.0f - d) / 4.0f, 0.0f), 1.0f);
            p.set(x, y, {0.6f * a, 0.5f * a, 0.4f * a, a});
        }
    }
    return p;
}

class PendingHostError : public zt::testing::PluginTest {
protected:
    void SetUp() override { load(ZT_TINTEL_PATH); }

    // Instantiation, the first frame (every target of the features below is
    // created), a frame that switches to a 50 % render scale (the scaled
    // canvas is created) and steady frames; the picture after each frame.
    std::vector<zt::media::Picture> run(uint32_t hostError) {
        session->setPendingHostError(hostError);
        session->setBinding(zt::host::HostBinding{0, kViewport});
        void* instance = session->instantiate(kViewport);
        EXPECT_NE(instance, nullptr);
        if (instance == nullptr) return {};
        set(instance, "Scope", 1.0f);
        set(instance, "Motion_Mode", 1.0f);
        set(instance, "Material", 9.0f);  // Sparks
        set(instance, "Debris", 1.0f);
        std::vector<zt::media::Picture> pictures;
        zt::host::RenderTarget out(kViewport.width, kViewport.height);
        for (int frame = 0; frame < 4; ++frame) {
            if (frame == 1) set(instance, "Render_Scale", 3.0f);  // 50 %
            plugin->setTime(instance, frame / 30.0);
            const zt::host::Texture texture = zt::host::uploadPicture(figure(frame));
            out.clear({0.0f, 0.0f, 0.0f, 0.0f});
            EXPECT_EQ(session->process(instance, out, kViewport, {texture.record()}), zt::ffgl::kSuccess)
                << "frame " << frame;
            pictures.push_back(out.read());
        }
        session->setBinding(zt::host::HostBinding{0, kViewport});
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        session->setPendingHostError(0);
        return pictures;
    }
};

TEST_F(PendingHostError, SamePicturesAndTheErrorStaysTheHosts) {
    // The pending run first: it also meets the plugin's first-time set-up.
    for (uint32_t error : {GL_INVALID_OPERATION, GL_INVALID_ENUM}) {
        const std::vector<zt::media::Picture> pending = run(error);
        const std::vector<zt::media::Picture> control = run(0);
        ASSERT_EQ(pending.size(), control.size());
        for (size_t f = 0; f < control.size(); ++f) {
            EXPECT_EQ(zt::media::maxDifference(pending[f], control[f]), 0.0f)
                << "error " << error << ", frame " << f << ": "
                << zt::media::firstDifference(pending[f], control[f], 0.0f);
        }
        // Nothing drawn would make the comparison empty.
        EXPECT_GT(zt::media::maxDifference(control.back(), zt::media::Picture(192, 16)), 0.1f);
        expectContractIntact();
    }
}

}  // namespace
