// The debris simulation seen through its state: births only on moving,
// opaque edges of a body in "Person" scope; seeded pieces that land, bounce
// off the frame sides, rise or fall out according to the material and the
// Collide and Ground parameters; a state that survives debris being off and
// a change of render size; and a render pass that stays valid premultiplied
// colour whatever the state holds; pieces in flight that slow, turn and age
// as their material sets.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "debris/materials.h"
#include "debris_fixture.h"

namespace zt::debris_test {
namespace {

constexpr double kStep = 1.0 / 30.0;
const zt::ffgl::ViewportRecord kWide{0, 0, 192, 24};
// For runs that only read the state: wide and low, the analysis grid keeps
// its floor of 16 rows and a frame costs a third of kWide's. Only the pieces'
// sideways turbulence and body contacts see the aspect.
const zt::ffgl::ViewportRecord kLow{0, 0, 192, 6};

// A living piece away from the body's depth (z = 0.5), so only the floor and
// the frame sides can touch it.
Seed piece(int index, float x, float y, float vx, float vy, float grav, float size, float tilt = 0.0f) {
    return Seed{index, {{x, y, vx, vy}, {1.0f, grav, 0.0f, 0.0f}, {size, 5.0f, 0.0f, 1.4f}, {0.5f, 0.0f, tilt, 0.0f}}};
}

class DebrisSim : public Probe {
protected:
    // Debris on over an empty picture: the state exists after this and no
    // piece can be born (nothing is opaque).
    void* startEmpty(int material, const zt::ffgl::ViewportRecord& viewport = kLow) {
        void* instance = instantiate(viewport);
        set(instance, "Material", static_cast<float>(material));
        set(instance, "Debris", 1.0f);
        empty = zt::media::Picture(viewport.width, viewport.height);
        drawFrameAt(instance, 0.0, empty, viewport);
        t = 0.0;
        return instance;
    }
    zt::media::Picture next(void* instance, const zt::ffgl::ViewportRecord& viewport = kLow) {
        t += kStep;
        return drawFrameAt(instance, t, empty, viewport);
    }

    zt::media::Picture empty;
    double t = 0.0;
};

struct ContactCase {
    Material material;
    float collide;
    float ground;
    bool floor;  // the falling piece lands and rests
    bool walls;  // the piece flying right bounces off x = 1
    int frames;  // until it lies flat, or falls out
};

TEST_F(DebrisSim, FloorAndFrameSidesFollowMaterialCollideAndGround) {
    // A resting piece lies flat after about 45 frames (Solid) or 35 (Fragment
    // at Collide 0.5); without a floor it falls out after 18.
    const ContactCase cases[] = {
        {kSolid, 1.0f, 1.0f, true, true, 55},    {kFragment, 0.5f, 1.0f, true, true, 45},
        {kSolid, 0.0f, 1.0f, false, false, 24},  {kSolid, 1.0f, 0.0f, false, true, 24},
        {kLight, 1.0f, 1.0f, false, false, 24},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "material " << c.material << ", Collide " << c.collide << ", Ground "
                                          << c.ground);
        void* instance = startEmpty(c.material);
        set(instance, "Collide", c.collide);
        set(instance, "Ground", c.ground);
        const float size = 0.03f;
        const float fy = 0.03f + size * 0.5f;
        write(instance, {piece(10, 0.5f, 0.3f, 0.1f, 0.0f, 3.0f, size, 1.0f), piece(20, 0.9f, 0.8f, 0.6f, 0.0f, 0.1f, 0.02f)});
        bool belowFloor = false, fallerDied = false, pastWall = false, bounced = false;
        float lastAliveY = 1.0f;
        State st;
        for (int n = 0; n < c.frames; ++n) {
            next(instance);
            st = Read(instance);
            if (st.life(10) > 0.0f) {
                lastAliveY = st.y(10);
                belowFloor = belowFloor || st.y(10) < fy - 1e-6f;
            } else {
                fallerDied = true;
            }
            if (st.life(20) > 0.0f) {
                pastWall = pastWall || st.x(20) > 1.0f + 1e-6f;
                bounced = bounced || st.vx(20) < 0.0f;
            }
        }
        if (c.floor) {
            EXPECT_FALSE(belowFloor);
            ASSERT_GT(st.life(10), 0.0f);
            EXPECT_NEAR(st.y(10), fy, 1e-6f) << "a resting piece's centre lies at 0.03 + size / 2";
            EXPECT_EQ(st.vy(10), 0.0f);
            EXPECT_LT(std::fabs(st.vx(10)), 0.025f) << "it slides to a stop";
            const float tilt = st.at(3, 10, 2);
            EXPECT_NEAR(tilt, std::round(tilt / 3.14159f) * 3.14159f, 0.01f) << "it lies flat";
        } else {
            EXPECT_TRUE(belowFloor) << "no floor";
            EXPECT_TRUE(fallerDied);
            EXPECT_LT(lastAliveY, 0.0f);
        }
        EXPECT_EQ(pastWall, !c.walls);
        EXPECT_EQ(bounced, c.walls);
        session->deinstantiate(instance);
    }
}

TEST_F(DebrisSim, NegativeGravityRisesPastTheFloorAndDiesAboveTheTop) {
    void* instance = startEmpty(kGasFire);
    const float size = 0.03f;
    write(instance, {piece(3, 0.3f, 0.01f, 0.0f, 0.0f, -0.8f, size), piece(4, 0.6f, 1.2f, 0.0f, 0.0f, -0.8f, size)});
    next(instance);
    State st = Read(instance);
    ASSERT_GT(st.life(3), 0.0f);
    EXPECT_LT(st.y(3), 0.03f) << "the floor does not lift a rising piece";
    float topY = 0.0f;
    bool died = false;
    for (int n = 0; n < 40 && !died; ++n) {
        next(instance);
        st = Read(instance);
        if (st.life(4) > 0.0f) topY = std::max(topY, st.y(4));
        died = st.life(4) == 0.0f;
    }
    EXPECT_GT(st.y(3), 0.1f) << "it rises";
    EXPECT_TRUE(died) << "a piece above y = 1.35 dies long before its age";
    EXPECT_GT(topY, 1.25f);
    EXPECT_LE(topY, 1.35f);
}

struct QuietCase {
    const char* what;
    float scope;  // 0 "Full Frame", 1 "Person"
    bool moving;
    Material material;
};

TEST_F(DebrisSim, NoBirthsWithoutAMovingOutline) {
    const zt::ffgl::ViewportRecord vp{0, 0, 192, 32};
    const QuietCase cases[] = {
        {"Full Frame, walking", 0.0f, true, kFragment},
        {"Person, at rest", 1.0f, false, kFragment},
        {"Person, at rest", 1.0f, false, kSolid},
        {"Person, at rest", 1.0f, false, kSandDust},
    };
    for (const QuietCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << ", material " << c.material);
        void* instance = instantiate(vp);
        set(instance, "Scope", c.scope);
        set(instance, "Material", static_cast<float>(c.material));
        set(instance, "Debris", 1.0f);
        zt::media::Picture in, out;
        float maxLife = 0.0f;
        // A walking figure sheds from the third frame on; ten frames give a
        // fault eight chances to show.
        for (int n = 0; n < 10; ++n) {
            const double time = n * kStep;
            in = footage(vp.width, vp.height, c.moving ? 0.5 + time : 0.7);
            out = drawFrameAt(instance, time, in, vp);
            const State st = Read(instance);
            for (int i = 0; i < kPieces; ++i) maxLife = std::max(maxLife, st.life(i));
        }
        EXPECT_EQ(maxLife, 0.0f);
        // With no living piece the output is the effect's picture, only held
        // in the 8-bit canvas on the way.
        set(instance, "Debris", 0.001f);
        const zt::media::Picture expected = drawFrameAt(instance, 10 * kStep, in, vp);
        const float tolerance = 0.5f / 255.0f + 1e-6f;
        EXPECT_LE(zt::media::maxDifference(out, expected), tolerance)
            << zt::media::firstDifference(out, expected, tolerance);
        session->deinstantiate(instance);
    }
}

struct BirthRange {
    Material material;
    float gravMin, gravMax;
};

TEST_F(DebrisSim, PiecesAreBornOnTheMovingOutline) {
    const zt::ffgl::ViewportRecord vp{0, 0, 192, 32};
    const BirthRange cases[] = {{kFragment, 0.02f, 0.14f}, {kGasFire, -1.08f, -0.72f}};
    for (const BirthRange& c : cases) {
        SCOPED_TRACE(::testing::Message() << "material " << c.material);
        const zt::debris::MaterialRow& row = zt::debris::kMaterials[c.material - 2];
        void* instance = instantiate(vp);
        set(instance, "Scope", 1.0f);
        set(instance, "Material", static_cast<float>(c.material));
        set(instance, "Debris", 1.0f);
        int births = 0;
        std::vector<bool> bornLastFrame(kPieces, false);
        // Births start on the third frame; by the twelfth about 80 pieces were
        // born, each checked.
        for (int n = 0; n < 12; ++n) {
            const double time = n * kStep;
            const zt::media::Picture matte = zt::media::footageMatte(vp.width, vp.height, 0.5 + time);
            drawFrameAt(instance, time, footage(vp.width, vp.height, 0.5 + time), vp);
            const State st = Read(instance);
            for (int i = 0; i < kPieces; ++i) {
                const bool spawned = st.at(2, i, 2) == 1.0f;
                if (bornLastFrame[i] && st.life(i) > 0.0f) {
                    EXPECT_EQ(st.at(2, i, 2), 0.0f) << "spawned lasts one frame";
                }
                bornLastFrame[i] = spawned;
                if (!spawned) {
                    EXPECT_EQ(st.at(2, i, 2), 0.0f);
                    continue;
                }
                ++births;
                SCOPED_TRACE(::testing::Message() << "frame " << n << ", piece " << i);
                EXPECT_EQ(st.life(i), 1.0f);
                EXPECT_EQ(st.at(3, i, 0), 0.0f) << "born in the body's plane";
                EXPECT_GE(st.at(1, i, 1), c.gravMin);
                EXPECT_LE(st.at(1, i, 1), c.gravMax);
                EXPECT_GE(st.size(i), 0.4f * row.mSizeMin - 1e-7f);
                EXPECT_LE(st.size(i), 2.0f * row.mSizeMax + 1e-7f);
                EXPECT_GE(st.at(2, i, 3), 0.6f - 1e-6f);
                EXPECT_LE(st.at(2, i, 3), 1.4f + 1e-6f);
                EXPECT_GE(st.at(2, i, 1), 0.0f);
                EXPECT_LT(st.at(2, i, 1), 97.0f);
                // Opaque where it broke off, and near the outline: somewhere
                // close by the figure ends.
                const int px = static_cast<int>(st.x(i) * vp.width);
                const int py = static_cast<int>(st.y(i) * vp.height);
                float nearMax = 0.0f, nearMin = 1.0f;
                for (int dy = -10; dy <= 10; ++dy) {
                    for (int dx = -10; dx <= 10; ++dx) {
                        const int qx = std::clamp(px + dx, 0, static_cast<int>(vp.width) - 1);
                        const int qy = std::clamp(py + dy, 0, static_cast<int>(vp.height) - 1);
                        const float a = matte.rgba[(static_cast<size_t>(qy) * vp.width + qx) * 4 + 3];
                        if (std::abs(dx) <= 1 && std::abs(dy) <= 1) nearMax = std::max(nearMax, a);
                        nearMin = std::min(nearMin, a);
                    }
                }
                EXPECT_GE(nearMax, 0.55f) << "born where the picture is opaque, at " << px << ", " << py;
                EXPECT_LT(nearMin, 0.5f) << "born near the outline, at " << px << ", " << py;
            }
        }
        EXPECT_GT(births, 0) << "a walking figure sheds pieces";
        session->deinstantiate(instance);
    }
}

struct OffCase {
    const char* what;
    float material;
    float debris;
};

TEST_F(DebrisSim, TurningDebrisOffAndOnResumesThePieces) {
    const OffCase cases[] = {{"Material None", 0.0f, 1.0f}, {"Debris 0.001", static_cast<float>(kSolid), 0.001f}};
    for (const OffCase& c : cases) {
        SCOPED_TRACE(c.what);
        void* instance = startEmpty(kSolid);
        write(instance, {piece(7, 0.5f, 0.7f, 0.05f, 0.0f, 0.5f, 0.02f), piece(50, 0.2f, 0.6f, 0.0f, 0.1f, 1.0f, 0.02f)});
        next(instance);
        next(instance);
        const State before = Read(instance);
        ASSERT_GT(before.life(7), 0.0f);
        set(instance, "Material", c.material);
        set(instance, "Debris", c.debris);
        for (int n = 0; n < 5; ++n) next(instance);
        const State held = Read(instance);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(zt::media::maxDifference(held.s[k], before.s[k]), 0.0f) << "s" << k;
        set(instance, "Material", static_cast<float>(kSolid));
        set(instance, "Debris", 1.0f);
        next(instance);
        const State after = Read(instance);
        const float step = static_cast<float>(kStep) / (2.2f * 1.4f);
        for (int i : {7, 50}) {
            EXPECT_NEAR(after.life(i), before.life(i) - step, 1e-4f) << "piece " << i << " lives on";
            EXPECT_LT(after.y(i), before.y(i) + 0.01f);
            EXPECT_NE(after.y(i), before.y(i)) << "and moves on";
        }
        session->deinstantiate(instance);
    }
}

TEST_F(DebrisSim, StateSurvivesAChangeOfRenderSize) {
    for (int change = 0; change < 2; ++change) {
        SCOPED_TRACE(change == 0 ? "viewport resized" : "Render Scale 75%");
        void* instance = startEmpty(kSolid);
        write(instance, {piece(30, 0.5f, 0.7f, 0.05f, 0.0f, 0.5f, 0.02f)});
        next(instance);
        const State before = Read(instance);
        ASSERT_GT(before.life(30), 0.0f);
        zt::ffgl::ViewportRecord vp = kLow;
        if (change == 0) {
            vp = {0, 0, 240, 24};
            EXPECT_EQ(session->resize(instance, vp), zt::ffgl::kSuccess);
            empty = zt::media::Picture(vp.width, vp.height);
        } else {
            set(instance, "Render_Scale", 2.0f);
        }
        next(instance, vp);
        const State after = Read(instance);
        // Ageing goes on from where it was. A new field grid (the resize
        // here) starts its physics from rest, and the frame interval with
        // them at 1/60; the same grid at another render scale steps the
        // measured 1/30.
        const double step = change == 0 ? 1.0 / 60.0 : kStep;
        EXPECT_LT(after.life(30), before.life(30));
        EXPECT_NEAR(after.life(30), before.life(30) - step / (2.2 * 1.4), 1e-5);
        EXPECT_NEAR(after.x(30), before.x(30), 0.01f);
        session->deinstantiate(instance);
    }
}

// A piece in flight, for each material, over a fifth of a second: drag and
// gravity solved exactly, so the velocity closes on the fall speed g * tau by
// the share exp(-t / tau), where tau is the material's drag time for a
// middle-sized piece, scaled by the size from 0.35 (small) to 2.8 times
// (large: heavier for its area, so it falls faster); the depth speed fades
// by the same share; the spin fades with a time constant of 1.5 s and the
// tumble with 2 s, the angles turning by what they integrate to; the life
// runs out in the material's life times the piece's factor. Turbulent
// materials wander by no more than their kicks add up to.
TEST_F(DebrisSim, PiecesInFlightSlowTurnAndAgeAsTheirMaterialSets) {
    const int frames = 6;
    const double t = frames * kStep;
    // Sizes as shares of the material's middle size, and the drag time's
    // factor each gives.
    const struct {
        float share;
        double tauFactor;
    } sizes[] = {{1.0f, 1.0}, {4.0f, 2.8}, {0.2f, 0.35}};
    const float vx0 = 0.3f, vy0 = 0.4f, spin0 = 6.0f, tumble0 = 4.0f, vz0 = 0.6f, lifeFactor = 1.4f;
    for (int material = kFragment; material <= kDigital; ++material) {
        const zt::debris::MaterialRow& m = zt::debris::kMaterials[material - kFragment];
        SCOPED_TRACE(zt::debris::kMaterialNames[material - kFragment]);
        void* instance = startEmpty(material);
        const float mid = 0.5f * (m.mSizeMin + m.mSizeMax);
        const float g = m.mG;
        std::vector<Seed> seeds;
        for (int k = 0; k < 3; ++k) {
            seeds.push_back(Seed{10 + k,
                                 {{0.2f + 0.3f * k, 0.6f, vx0, vy0},
                                  {1.0f, g, 0.0f, spin0},
                                  {sizes[k].share * mid, 5.0f, 0.0f, lifeFactor},
                                  {0.5f, vz0, 0.0f, tumble0}}});
        }
        write(instance, seeds);
        for (int n = 0; n < frames; ++n) next(instance);
        const State st = Read(instance);
        // What the turbulence's kicks may add: up to half of mTurb * sqrt(dt)
        // * 4 each frame, across divided by the aspect (32 here).
        const double kick = frames * 0.5 * m.mTurb * std::sqrt(kStep) * 4.0;
        const double aspect = static_cast<double>(kLow.width) / kLow.height;
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "size " << sizes[k].share << " of the middle");
            const int i = 10 + k;
            const double tau = m.mTau * sizes[k].tauFactor;
            const double share = std::exp(-t / tau);
            const double fall = g * tau;
            ASSERT_GT(st.life(i), 0.0f);
            EXPECT_NEAR(st.vx(i), vx0 * share, 2e-4 + kick / aspect) << "drag across";
            EXPECT_NEAR(st.vy(i), -fall + (vy0 + fall) * share, 2e-4 * (1.0 + std::fabs(fall)) + kick) << "towards the fall speed";
            EXPECT_NEAR(st.x(i), 0.2 + 0.3 * k + vx0 * tau * (1.0 - share), 2e-5 + kick * t / aspect);
            EXPECT_NEAR(st.y(i), 0.6 - fall * t + (vy0 + fall) * tau * (1.0 - share), 2e-4 * (1.0 + std::fabs(fall)) + kick * t);
            EXPECT_NEAR(st.at(3, i, 1), vz0 * share, 2e-4) << "depth speed";
            EXPECT_NEAR(st.at(3, i, 0), 0.5 + vz0 * tau * (1.0 - share), vz0 * kStep) << "depth";
            EXPECT_NEAR(st.at(1, i, 3), spin0 * std::exp(-t / 1.5), 2e-4) << "spin";
            EXPECT_NEAR(st.at(1, i, 2), spin0 * 1.5 * (1.0 - std::exp(-t / 1.5)), spin0 * kStep / 2.0) << "angle";
            EXPECT_NEAR(st.at(3, i, 3), tumble0 * std::exp(-t / 2.0), 2e-4) << "tumble";
            EXPECT_NEAR(st.at(3, i, 2), tumble0 * 2.0 * (1.0 - std::exp(-t / 2.0)), tumble0 * kStep / 2.0) << "tilt";
            EXPECT_NEAR(st.life(i), 1.0 - t / (m.mLife * lifeFactor), 1e-5) << "life";
        }
        session->deinstantiate(instance);
    }
}

TEST_F(DebrisSim, RenderStaysValidPremultipliedWhateverTheStateHolds) {
    const float inf = std::numeric_limits<float>::infinity();
    const float extremes[6] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f, 1e-30f};
    // Each piece is ordinary but for one channel of one state texture, which
    // holds one extreme value: every channel meets every extreme.
    std::vector<float> data[4];
    for (auto& d : data) d.assign(kPieces * 4, 0.0f);
    for (int i = 0; i < kPieces; ++i) {
        const float normal[4][4] = {{(i + 0.5f) / kPieces, 0.3f + 0.004f * i, 0.2f, -0.1f},
                                    {0.6f, 1.0f, 0.5f, 1.0f},
                                    {0.05f, 11.0f, 0.0f, 1.0f},
                                    {i % 3 == 0 ? -0.5f : 0.2f, 0.0f, 0.4f, 0.2f}};
        for (int k = 0; k < 4; ++k) {
            for (int ch = 0; ch < 4; ++ch) data[k][i * 4 + ch] = normal[k][ch];
        }
        const int combo = i % 16;
        data[combo / 4][i * 4 + combo % 4] = extremes[i / 16];
    }
    const zt::ffgl::ViewportRecord vp = kWide;
    for (int material = kFragment; material <= kDigital; ++material) {
        SCOPED_TRACE(::testing::Message() << "material " << material);
        void* instance = instantiate(vp);
        set(instance, "Material", static_cast<float>(material));
        set(instance, "Debris", 1.0f);
        drawFrameAt(instance, 0.0, footage(vp.width, vp.height, 1.0), vp);
        writeRaw(instance, data);
        for (int n = 1; n <= 2; ++n) {
            const zt::media::Picture out =
                drawFrameAt(instance, n * kStep, footage(vp.width, vp.height, 1.0 + n * kStep), vp);
            EXPECT_EQ(firstInvalidPremultiplied(out), "") << "frame " << n;
        }
        session->deinstantiate(instance);
    }
}

}  // namespace
}  // namespace zt::debris_test
