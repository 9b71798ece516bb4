// Debris under hostile input: a piece whose state turns NaN or infinite dies
// instead of living on, and non-finite or out-of-range parameters, a tiny
// render size and a long run keep every piece finite and the output valid
// premultiplied colour.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "debris/materials.h"
#include "debris_fixture.h"

namespace zt::debris_test {
namespace {

constexpr double kStep = 1.0 / 30.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The walking figure sheds from the third frame on (the fields take two to
// warm up), so by this frame pieces are alive.
constexpr int kFirstFrameWithPieces = 3;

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

int alive(const State& st) {
    int n = 0;
    for (int i = 0; i < kPieces; ++i) n += st.life(i) > 0.0f ? 1 : 0;
    return n;
}

// A healthy living piece high in the picture, off the body's depth.
Seed healthy(int index, float x) {
    return Seed{index, {{x, 0.7f, 0.05f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}, {0.02f, 5.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 0.0f}}};
}

// A run of the walking figure with debris at full strength; from frame
// `from` on, the parameter `name` holds `value` (no change without a name).
struct HostileRun {
    zt::ffgl::ViewportRecord viewport;
    float material;
    const char* name;
    float value;
    int from;
    int frames;
};

std::ostream& operator<<(std::ostream& os, const HostileRun& r) {
    os << r.viewport.width << "x" << r.viewport.height << ", Material " << r.material;
    if (r.name != nullptr) os << ", " << r.name << " = " << r.value << " from frame " << r.from;
    return os;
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

    // Every frame of the run gives valid premultiplied output and leaves
    // every piece finite. Answers the pieces alive just before the change.
    int runChecked(const HostileRun& r) {
        SCOPED_TRACE(::testing::Message() << r);
        void* instance = start(r.viewport, r.material);
        int aliveBefore = 0;
        for (int n = 0; n < r.frames; ++n) {
            if (r.name != nullptr && n == r.from) setRaw(instance, r.name, r.value);
            const zt::media::Picture out = drawFrame(instance, r.viewport, n);
            EXPECT_EQ(out.width, static_cast<int>(r.viewport.width));
            const State st = Read(instance);
            const std::string badOutput = firstInvalidPremultiplied(out);
            const std::string badPiece = firstBadPiece(st);
            EXPECT_EQ(badOutput, "") << "frame " << n;
            EXPECT_EQ(badPiece, "") << "frame " << n;
            if (!badOutput.empty() || !badPiece.empty()) break;  // the first bad frame says it
            if (n + 1 == r.from) aliveBefore = alive(st);
        }
        session->deinstantiate(instance);
        expectContractIntact();
        return aliveBefore;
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

// Each parameter the simulation reads, at each non-finite value, arriving
// while pieces born under sane values live.
TEST_F(DebrisBadInput, NonFiniteParametersKeepPiecesFiniteAndOutputValid) {
    std::vector<HostileRun> runs;
    for (const char* name : {"Debris", "Collide", "Ground", "Inertia", "Material"}) {
        for (float bad : {kNaN, kInf, -kInf}) runs.push_back({{0, 0, 96, 12}, 3.0f, name, bad, kFirstFrameWithPieces + 1, 8});
    }
    for (const HostileRun& r : runs) {
        EXPECT_GT(runChecked(r), 0) << r << ": no piece lived when the value arrived";
    }
}

// The option keeps only values that truncate onto one of its twelve labels
// and stores 0 ("None") for any other: 12, 40, 1e9 and -3 are refused there
// and switch debris off before anything reaches the simulation. 11.5 and
// 11.9 stay on the last label but round past the end of the material list:
// they reach the simulation and select the last row, so they draw exactly
// as "Digital".
TEST_F(DebrisBadInput, MaterialPastTheListIsHarmless) {
    const zt::ffgl::ViewportRecord vp{0, 0, 96, 24};
    constexpr int kFrames = kFirstFrameWithPieces + 2;
    std::vector<zt::media::Picture> digitalOut;
    std::vector<State> digital;
    {
        void* instance = start(vp, static_cast<float>(kDigital));
        for (int n = 0; n < kFrames; ++n) {
            digitalOut.push_back(drawFrame(instance, vp, n));
            digital.push_back(Read(instance));
            ASSERT_EQ(firstInvalidPremultiplied(digitalOut.back()), "") << "Digital, frame " << n;
            ASSERT_EQ(firstBadPiece(digital.back()), "") << "Digital, frame " << n;
        }
        ASSERT_GT(alive(digital.back()), 0) << "the comparison would see no pieces";
        session->deinstantiate(instance);
    }
    struct Case {
        float material;
        bool refused;
    };
    const Case cases[] = {{11.5f, false}, {11.9f, false}, {12.0f, true}, {40.0f, true}, {1e9f, true}, {-3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Material " << c.material);
        // The value replaces a valid material before the first frame.
        void* instance = start(vp, static_cast<float>(kFragment));
        setRaw(instance, "Material", c.material);
        if (c.refused) {
            EXPECT_EQ(plugin->getParameter(instance, param("Material")), 0.0f) << "not stored as \"None\"";
            for (int n = 0; n < 2; ++n) EXPECT_EQ(firstInvalidPremultiplied(drawFrame(instance, vp, n)), "") << "frame " << n;
            EXPECT_EQ(effectOf(instance)->debrisStateTexture(0), 0u) << "debris ran";
        } else {
            for (int n = 0; n < kFrames; ++n) {
                const zt::media::Picture out = drawFrame(instance, vp, n);
                EXPECT_EQ(zt::media::maxDifference(out, digitalOut[n]), 0.0f)
                    << "frame " << n << ": " << zt::media::firstDifference(out, digitalOut[n], 0.0f);
                const State st = Read(instance);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_EQ(zt::media::maxDifference(st.s[k], digital[n].s[k]), 0.0f) << "frame " << n << ", s" << k;
                }
            }
        }
        session->deinstantiate(instance);
        expectContractIntact();
    }
}

// Falling, rising and grid-snapped pieces; the analysis at this aspect is the
// dearest of all, so only until a few frames after the first births.
TEST_F(DebrisBadInput, SixteenBySixteenRenderSize) {
    for (float material : {2.0f, 7.0f, 11.0f}) {
        const HostileRun r{{0, 0, 16, 16}, material, nullptr, 0.0f, kFirstFrameWithPieces + 2, kFirstFrameWithPieces + 2};
        EXPECT_GT(runChecked(r), 0) << r << ": no piece was born";
    }
}

// Living pieces that meet the floor and the frame sides within a few frames,
// and some that stay in the air.
std::vector<Seed> livelySeeds() {
    std::vector<Seed> seeds;
    for (int j = 0; j < 4; ++j) seeds.push_back(healthy(60 + j, 0.2f + 0.2f * j));
    Seed falling = healthy(64, 0.5f);
    falling.s[0][1] = 0.08f;
    falling.s[0][3] = -0.6f;
    Seed right = healthy(65, 0.95f);
    right.s[0][2] = 0.8f;
    Seed left = healthy(66, 0.05f);
    left.s[0][2] = -0.8f;
    seeds.insert(seeds.end(), {falling, right, left});
    return seeds;
}

// Materials and Collide change on the way, as a performer would: every
// material in turn, Collide off for two of them. The figure is too small here
// to shed, so living pieces are seeded with each new material. Thousands of
// frames (GL objects and heap staying flat) are the robustness soak's.
TEST_F(DebrisBadInput, EveryMaterialInTurnInOneRun) {
    const zt::ffgl::ViewportRecord vp{0, 0, 128, 4};
    constexpr int kFramesPerMaterial = 12;
    void* instance = start(vp, 2.0f);
    // The first frame makes the state the seeds are written into.
    drawFrame(instance, vp, 0);
    bool anyAlive = false;
    int n = 1;
    for (int turn = 0; turn < zt::debris::kMaterialRows; ++turn) {
        const int row = turn * 3 % zt::debris::kMaterialRows;
        SCOPED_TRACE(zt::debris::kMaterialNames[row]);
        set(instance, "Material", static_cast<float>(2 + row));
        set(instance, "Collide", turn == 5 || turn == 6 ? 0.0f : 1.0f);
        write(instance, livelySeeds());
        for (int k = 0; k < kFramesPerMaterial; ++k, ++n) {
            const zt::media::Picture out = drawFrame(instance, vp, n);
            ASSERT_EQ(firstInvalidPremultiplied(out), "") << "frame " << n;
            const State st = Read(instance);
            ASSERT_EQ(firstBadPiece(st), "") << "frame " << n;
            anyAlive = anyAlive || alive(st) > 0;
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
        SCOPED_TRACE(::testing::Message() << vp.width << "x" << vp.height << ", value " << bad);
        void* instance = instantiate(vp);
        set(instance, "Scope", 1.0f);
        set(instance, "Material", 3.0f);
        set(instance, "Debris", 1.0f);
        // The bad values arrive once pieces live.
        for (int n = 0; n < kFirstFrameWithPieces + 4; ++n) {
            if (n == kFirstFrameWithPieces + 1) {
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

}  // namespace
}  // namespace zt::debris_test
