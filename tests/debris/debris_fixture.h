// Two ways to drive debris through the headless host, both checking the GL
// contract after every call: the debris probe, linked into this executable
// so a test can read and seed the four 96x1 state textures of an instance,
// and the real plugin library loaded as a host loads it.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/plugin.h"
#include "ffgl/plugin_info.h"
#include "host/host.h"
#include "framework/fx_base.h"
#include "media/footage.h"
#include "tests/support/plugin_fixture.h"

namespace zt::debris_test {

constexpr int kPieces = 96;

// Material option values.
enum Material { kNone = 0, kAuto = 1, kFragment = 2, kSolid = 3, kLeaf = 4, kWater = 5, kViscous = 6,
                kGasFire = 7, kLight = 8, kSparks = 9, kSandDust = 10, kDigital = 11 };

inline zt::media::Picture footage(int w, int h, double seconds) { return zt::media::footageFrame(w, h, seconds); }

// Valid premultiplied colour: finite, alpha in [0, 1], colour in [0, alpha].
inline std::string firstInvalidPremultiplied(const zt::media::Picture& p) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const zt::media::RGBA c = p.at(x, y);
            const float v[4] = {c.r, c.g, c.b, c.a};
            bool ok = std::isfinite(c.a) && c.a >= 0.0f && c.a <= 1.0f;
            for (int k = 0; k < 3 && ok; ++k) ok = std::isfinite(v[k]) && v[k] >= 0.0f && v[k] <= c.a;
            if (!ok) {
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(c.r) + " " +
                       std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
            }
        }
    }
    return "";
}

// The four state textures of one instance: s[k] texel i is piece i.
struct State {
    zt::media::Picture s[4];
    float at(int k, int piece, int channel) const {
        const zt::media::RGBA c = s[k].at(piece, 0);
        const float v[4] = {c.r, c.g, c.b, c.a};
        return v[channel];
    }
    float life(int i) const { return at(1, i, 0); }
    float x(int i) const { return at(0, i, 0); }
    float y(int i) const { return at(0, i, 1); }
    float vx(int i) const { return at(0, i, 2); }
    float vy(int i) const { return at(0, i, 3); }
    float size(int i) const { return at(2, i, 0); }
};

// A piece written into the state: s0..s3 as in the state layout.
struct Seed {
    int index;
    float s[4][4];
};

class HostDriver : public zt::testing::PluginTest {
public:
    void TearDown() override {
        if (session) expectContractIntact();
        zt::testing::PluginTest::TearDown();
    }

    // One frame at host time `seconds` into a fresh float target that holds
    // the viewport; answers what the target holds.
    zt::media::Picture drawFrameAt(void* instance, double seconds, const zt::media::Picture& input,
                               const zt::ffgl::ViewportRecord& viewport) {
        plugin->setTime(instance, seconds);
        zt::host::Texture texture = zt::host::uploadPicture(input, zt::host::TextureFormat::RGBA8);
        zt::host::RenderTarget out(viewport.x + viewport.width, viewport.y + viewport.height);
        EXPECT_EQ(session->process(instance, out, viewport, {texture.record()}), zt::ffgl::kSuccess);
        // Later calls must not bind the target once it is gone.
        session->setBinding(zt::host::HostBinding{0, viewport});
        return out.read();
    }
};

inline FFMixed FFGL_CALL probeMain(uint32_t code, FFMixed input, void* instance) {
    return zt::ffgl::dispatch(code, input, instance);
}
inline void FFGL_CALL probeLog(void (*log)(char*)) { zt::ffgl::setHostLogCallback(log); }

// The probe, in process.
class Probe : public HostDriver {
protected:
    void SetUp() override { loadInProcess(probeMain, probeLog); }

    static zt::framework::FXBase* effectOf(void* instance) { return dynamic_cast<zt::framework::FXBase*>(static_cast<zt::ffgl::CFFGLPlugin*>(instance)); }

    State Read(void* instance) {
        context->makeCurrent();
        State st;
        for (int k = 0; k < 4; ++k) {
            const GLuint name = effectOf(instance)->debrisStateTexture(k);
            EXPECT_NE(name, 0u) << "no debris state yet";
            st.s[k] = zt::host::readTexture(name, kPieces, 1);
        }
        return st;
    }

    // Overwrites the current state: every piece dead except the seeds.
    void write(void* instance, const std::vector<Seed>& seeds) {
        std::vector<float> data[4];
        for (auto& d : data) d.assign(kPieces * 4, 0.0f);
        for (const Seed& s : seeds) {
            for (int k = 0; k < 4; ++k) {
                for (int c = 0; c < 4; ++c) data[k][s.index * 4 + c] = s.s[k][c];
            }
        }
        writeRaw(instance, data);
    }

    void writeRaw(void* instance, const std::vector<float> (&data)[4]) {
        context->makeCurrent();
        for (int k = 0; k < 4; ++k) {
            const GLuint name = effectOf(instance)->debrisStateTexture(k);
            ASSERT_NE(name, 0u);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPieces, 1, GL_RGBA, GL_FLOAT, data[k].data());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

// The real plugin library, as a host loads it.
class Tintel : public HostDriver {
protected:
    void SetUp() override { load(ZT_TINTEL_PATH); }
};

}  // namespace zt::debris_test
