// Debris under hostile input: a piece whose state turns NaN or infinite dies
// instead of living on, and non-finite or out-of-range parameters, a tiny
// render size and a long run keep every piece finite and the output valid
// premultiplied colour.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "debris_fixture.h"

namespace zt::debris_test {
namespace {

constexpr double kStep = 1.0 / 30.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every component of every piece finite, and life in [0, 1]; "" when so.
std::string firstBadPiece(const State& st) {
    for (int i = 0; i < kPieces; ++i) {
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 4; ++c) {
                const float v = st.at(k, i, c);
                if (!std::isfinite(v)) {
                    return "piece " + std::to_string(i) + " s" + std::to_string(k) + "[" + std::to_string(c) +
                           "] = " + std::to_string(v);
                }
            }
        }
        if (st.life(i) < 0.0f || st.life(i) > 1.0f) {
            return "piece " + std::to_string(i) + " life " + std::to_string(st.life(i));
        }
    }
    return "";
}

// A healthy living piece high in the picture, off the body's depth.
Seed healthy(int index, float x) {
    return Seed{index, {{x, 0.7f, 0.05f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}, {0.02f, 5.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 0.0f}}};
}

class DebrisBadInput : public Probe {
protected:
    // Person scope, debris at full strength, the walking figure as input.
    void* start(const zt::ffgl::ViewportRecord& viewport, float material) {
        void* instance = instantiate(viewport);
        set(instance, "Scope", 1.0f);
        set(instance, "Material", material);
        set(instance, "Debris", 1.0f);
        return instance;
    }
    // Raw value as a host might send it; a refusal is as good as a clamp.
    void setRaw(void* instance, const char* name, float value) { plugin->setParameter(instance, param(name), value); }

    zt::media::Picture drawFrame(void* instance, const zt::ffgl::ViewportRecord& viewport, int n) {
        return drawFrameAt(instance, n * kStep, footage(viewport.width, viewport.height, 0.5 + n * kStep), viewport);
    }
};

TEST_F(DebrisBadInput, APieceWithNonFiniteStateDiesWithFiniteState) {
    const zt::ffgl::ViewportRecord vp{0, 0, 96, 12};
    for (float bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(::testing::Message() << "value " << bad);
        void* instance = instantiate(vp);
        set(instance, "Material", 3.0f);  // Solid: falls, collides, lands
        set(instance, "Debris", 1.0f);
        const zt::media::Picture empty(vp.width, vp.height);
        drawFrameAt(instance, 0.0, empty, vp);
        // Pieces 0..15 carry the bad value in one state component each;
        // piece 40 is healthy and must stay alive.
        std::vector<Seed> seeds;
        for (int j = 0; j < 16; ++j) {
            Seed s = healthy(j, 0.1f + 0.05f * j);
            s.s[j / 4][j % 4] = bad;
            seeds.push_back(s);
        }
        seeds.push_back(healthy(40, 0.5f));
        write(instance, seeds);
        drawFrameAt(instance, kStep, empty, vp);
        const State st = Read(instance);
        for (int j = 0; j < 16; ++j) {
            EXPECT_EQ(st.life(j), 0.0f) << "piece with s" << j / 4 << "[" << j % 4 << "] non-finite lives on";
        }
        EXPECT_EQ(firstBadPiece(st), "");
        EXPECT_GT(st.life(40), 0.0f) << "a healthy piece died";
        EXPECT_LT(st.life(40), 1.0f);
        session->deinstantiate(instance);
    }
}

TEST_F(DebrisBadInput, NonFiniteParametersKeepPiecesFiniteAndOutputValid) {
    const zt::ffgl::ViewportRecord vp{0, 0, 96, 12};
    const char* names[] = {"Debris", "Collide", "Ground", "Inertia", "Material"};
    for (const char* name : names) {
        for (float bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(::testing::Message() << name << " = " << bad);
            void* instance = start(vp, 3.0f);
            for (int n = 0; n < 16; ++n) {
                // Pieces are born under sane values first, then the bad one
                // arrives while they live.
                if (n == 6) setRaw(instance, name, bad);
                const zt::media::Picture out = drawFrame(instance, vp, n);
                ASSERT_EQ(firstInvalidPremultiplied(out), "") << "frame " << n;
                ASSERT_EQ(firstBadPiece(Read(instance)), "") << "frame " << n;
            }
            session->deinstantiate(instance);
            expectContractIntact();
        }
    }
}

// The option selects "None" for values off its labels; 11.9 stays on the
// last label but rounds past the end of the material list.
TEST_F(DebrisBadInput, MaterialPastTheListIsHarmless) {
    const zt::ffgl::ViewportRecord vp{0, 0, 96, 24};
    for (float material : {11.9f, 12.0f, 40.0f, 1e9f, -3.0f}) {
        SCOPED_TRACE(::testing::Message() << "Material " << material);
        void* instance = start(vp, 2.0f);
        setRaw(instance, "Material", material);
        for (int n = 0; n < 12; ++n) {
            const zt::media::Picture out = drawFrame(instance, vp, n);
            ASSERT_EQ(firstInvalidPremultiplied(out), "") << "frame " << n;
            // Debris off never made a state; there is nothing to check then.
            if (effectOf(instance)->debrisStateTexture(0) != 0) {
                ASSERT_EQ(firstBadPiece(Read(instance)), "") << "frame " << n;
            }
        }
        session->deinstantiate(instance);
        expectContractIntact();
    }
}

TEST_F(DebrisBadInput, SixteenBySixteenRenderSize) {
    const zt::ffgl::ViewportRecord vp{0, 0, 16, 16};
    // Falling, rising and grid-snapped pieces; the analysis at this aspect
    // is the dearest of all, so a few frames each.
    for (float material : {2.0f, 7.0f, 11.0f}) {
        SCOPED_TRACE(::testing::Message() << "Material " << material);
        void* instance = start(vp, material);
        for (int n = 0; n < 10; ++n) {
            const zt::media::Picture out = drawFrame(instance, vp, n);
            ASSERT_EQ(out.width, 16);
            ASSERT_EQ(firstInvalidPremultiplied(out), "") << "frame " << n;
            ASSERT_EQ(firstBadPiece(Read(instance)), "") << "frame " << n;
        }
        session->deinstantiate(instance);
        expectContractIntact();
    }
}

TEST_F(DebrisBadInput, ThousandFramesInARow) {
    const zt::ffgl::ViewportRecord vp{0, 0, 128, 4};
    void* instance = start(vp, 2.0f);
    bool anyAlive = false;
    for (int n = 0; n < 1000; ++n) {
        // Materials and Collide change on the way, as a performer would. The
        // figure is too small here to shed much, so living pieces are seeded
        // with each new material.
        if (n % 100 == 50) {
            set(instance, "Material", static_cast<float>(2 + (n / 100) * 3 % 10));
            std::vector<Seed> seeds;
            for (int j = 0; j < 8; ++j) seeds.push_back(healthy(60 + j, 0.1f + 0.1f * j));
            write(instance, seeds);
        }
        if (n == 500) set(instance, "Collide", 0.0f);
        if (n == 700) set(instance, "Collide", 1.0f);
        const zt::media::Picture out = drawFrame(instance, vp, n);
        if (n % 25 == 24) {
            ASSERT_EQ(firstInvalidPremultiplied(out), "") << "frame " << n;
            const State st = Read(instance);
            ASSERT_EQ(firstBadPiece(st), "") << "frame " << n;
            for (int i = 0; i < kPieces; ++i) anyAlive = anyAlive || st.life(i) > 0.0f;
        }
    }
    session->deinstantiate(instance);
    EXPECT_TRUE(anyAlive) << "the run never had a living piece, so it proved little";
}

// The real library with the same bad values, as a host would drive it.
class DebrisBadInputPlugin : public Tintel {};

TEST_F(DebrisBadInputPlugin, NonFiniteParametersAndTinySizeGiveValidOutput) {
    struct Case {
        zt::ffgl::ViewportRecord vp;
        float bad;
    };
    const Case cases[] = {{{0, 0, 96, 24}, kNaN}, {{0, 0, 96, 24}, kInf}, {{0, 0, 96, 24}, -kInf},
                          {{0, 0, 96, 24}, 12.0f}, {{0, 0, 16, 16}, kNaN}};
    for (const auto& [vp, bad] : cases) {
        {
            SCOPED_TRACE(::testing::Message() << vp.width << "x" << vp.height << ", value " << bad);
            void* instance = instantiate(vp);
            set(instance, "Scope", 1.0f);
            set(instance, "Material", 3.0f);
            set(instance, "Debris", 1.0f);
            for (int n = 0; n < 16; ++n) {
                if (n == 6) {
                    for (const char* name : {"Debris", "Collide", "Ground", "Inertia", "Material"}) {
                        plugin->setParameter(instance, param(name), bad);
                    }
                }
                const zt::media::Picture out =
                    drawFrameAt(instance, n * kStep, footage(vp.width, vp.height, 0.5 + n * kStep), vp);
                ASSERT_EQ(firstInvalidPremultiplied(out), "") << "frame " << n;
            }
            session->deinstantiate(instance);
            expectContractIntact();
        }
    }
}

}  // namespace
}  // namespace zt::debris_test
