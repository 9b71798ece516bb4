// The echo ring through the host: which frames the main pass sees as
// echoTex0..3 and with which ages, when captures happen, when the ring is
// refilled, and how a "Delay" parameter sets the interval.
#include <cmath>
#include <limits>
#include <vector>

#include "services_fixture.h"

namespace zt::services_test {
namespace {

// What the echo probe's main pass wrote (see tests/plugins/echo_probe.cpp).
struct EchoView {
    float age[4];
    float count;
    int shown[5];  // frame in echoAt( 0..3 ) and echoAt( 9 ); kNoFrame when not one opaque grey
    int input;     // frame in the frame input
};

constexpr int kNoFrame = -1000;

// The frame whose grey fills column `column` of eight, exactly and evenly.
int frameInColumn(const zt::media::Picture& p, int column) {
    const int w = p.width / 8;
    const zt::media::RGBA first = p.at(w * column, 0);
    for (int y = 0; y < p.height; ++y) {
        for (int x = w * column; x < w * (column + 1); ++x) {
            const zt::media::RGBA c = p.at(x, y);
            if (c.r != first.r || c.g != first.g || c.b != first.b || c.a != first.a) return kNoFrame;
        }
    }
    const float steps = first.r * 255.0f;
    if (first.g != first.r || first.b != first.r || first.a != 1.0f || std::fabs(steps - std::round(steps)) > 1e-3f) {
        return kNoFrame;
    }
    return frameOfLevel(first.r);
}

EchoView readEcho(const zt::media::Picture& p) {
    EchoView v{};
    const zt::media::RGBA age = p.at(0, p.height / 2);
    v.age[0] = age.r;
    v.age[1] = age.g;
    v.age[2] = age.b;
    v.age[3] = age.a;
    v.count = p.at(p.width / 8, p.height / 2).r;
    for (int i = 0; i < 5; ++i) v.shown[i] = frameInColumn(p, 2 + i);
    v.input = frameInColumn(p, 7);
    return v;
}

// What the ring must hold: every capture in order, newest last.
class EchoRing {
public:
    EchoRing(int count, double interval) : count_(count), interval_(interval) {}

    // A fresh capture: every slot holds this frame.
    void fill(int frame, double time) { captures_.assign(count_, Capture{frame, time}); }
    void add(int frame, double time) {
        captures_.push_back(Capture{frame, time});
        ++ordinary_;
    }
    double LastCapture() const { return captures_.back().time; }
    int OrdinaryCaptures() const { return ordinary_; }

    // A frame with neither a pause nor a jump. The first one fills the ring;
    // later ones capture exactly when the interval has passed since the last
    // capture (within rounding, so a 60 Hz host at 0.1 s may capture on the
    // sixth or the seventh frame).
    void steady(const EchoView& v, int frame, double time) {
        if (captures_.empty()) {
            fill(frame, time);
            expectShown(v, time);
            return;
        }
        const double d = time - LastCapture();
        if (v.shown[0] == frame) {
            EXPECT_GE(d, interval_ - 1e-6) << "frame " << frame << " captured too early";
            add(frame, time);
        } else {
            EXPECT_LT(d, interval_ + 1e-6) << "frame " << frame << " should have been captured";
        }
        expectShown(v, time);
    }

    // echoTex0 the newest capture, then older ones; indices past the oldest
    // repeat the oldest; ages from the host time.
    void expectShown(const EchoView& v, double now) const {
        EXPECT_EQ(v.count, static_cast<float>(count_));
        for (int i = 0; i < 4; ++i) {
            const Capture& c = captures_[captures_.size() - 1 - static_cast<size_t>(std::min(i, count_ - 1))];
            EXPECT_EQ(v.shown[i], c.frame) << "echoTex" << i << " at " << now << " s";
            EXPECT_NEAR(v.age[i], static_cast<float>(now - c.time), 1e-6) << "echoAge[" << i << "] at " << now << " s";
        }
        EXPECT_EQ(v.shown[4], v.shown[3]) << "echoAt( 9 ) reads echoTex3";
    }

private:
    struct Capture {
        int frame;
        double time;
    };
    int count_;
    double interval_;
    std::vector<Capture> captures_;
    int ordinary_ = 0;
};

class EchoProbe : public ServiceTest {
protected:
    void SetUp() override { load(ZT_ECHO_PROBE_PATH); }
};

class EchoDelayProbe : public ServiceTest {
protected:
    void SetUp() override { load(ZT_ECHO_DELAY_PROBE_PATH); }
};

TEST_F(EchoProbe, CapturesAtTheIntervalNewestFirst) {
    void* instance = instantiate(kViewport);
    ASSERT_NE(instance, nullptr);
    EchoRing ring(3, 0.1);
    for (int k = 0; k < 48 && !HasFailure(); ++k) {
        const double t = 5.0 + k / 60.0;
        const EchoView v = readEcho(drawFrame(instance, t, greyFrame(k)));
        ASSERT_EQ(v.input, k) << "the picture reaches the main pass";
        ring.steady(v, k, t);
        if (k == 0) {
            // The first frame fills every slot with itself, all ages 0.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(v.age[i], 0.0f);
        }
    }
    // The ring went round more than once.
    EXPECT_GE(ring.OrdinaryCaptures(), 4);
    expectContractIntact();
}

TEST_F(EchoProbe, PauseOrJumpRefillsTheRing) {
    struct Case {
        const char* what;
        bool fromLastFrame;  // the step counts from the last frame, else from the last capture
        double step;
        bool refill;
        bool capture;
    };
    const Case cases[] = {
        {"pause of 2 s", false, 2.0, true, true},
        {"pause of exactly 1.5 s", false, 1.5, false, true},
        {"pause just over 1.5 s", false, 1.5 + 1.0 / 64.0, true, true},
        {"host time goes back", true, -0.5, true, true},
        {"host time stands still", true, 0.0, false, false},
    };
    // Frames 1/64 s apart keep every time exact, so 1.5 s is exactly 1.5 s.
    constexpr double kStep = 1.0 / 64.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* instance = instantiate(kViewport);
        ASSERT_NE(instance, nullptr);
        EchoRing ring(3, 0.1);
        int k = 0;
        double t = 8.0;
        for (; k < 24; ++k, t += kStep) {
            const EchoView v = readEcho(drawFrame(instance, t, greyFrame(k)));
            ring.steady(v, k, t);
        }
        ASSERT_GE(ring.OrdinaryCaptures(), 3);

        t = (c.fromLastFrame ? t - kStep : ring.LastCapture()) + c.step;
        const EchoView v = readEcho(drawFrame(instance, t, greyFrame(k)));
        if (c.refill) {
            ring.fill(k, t);
        } else if (c.capture) {
            ring.add(k, t);
        }
        ring.expectShown(v, t);
        if (c.refill) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(v.age[i], 0.0f);
        }
        // After it the ring carries on, the next capture writing over the
        // oldest picture.
        for (++k, t += kStep; k < 34; ++k, t += kStep) ring.steady(readEcho(drawFrame(instance, t, greyFrame(k))), k, t);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
        if (HasFailure()) return;
    }
}

TEST_F(EchoProbe, ResizeRefillsAtTheNewSize) {
    void* instance = instantiate(kViewport);
    ASSERT_NE(instance, nullptr);
    EchoRing ring(3, 0.1);
    double t = 3.0;
    int k = 0;
    for (; k < 20; ++k, t += 1.0 / 60.0) {
        const EchoView v = readEcho(drawFrame(instance, t, greyFrame(k)));
        ring.steady(v, k, t);
    }
    const zt::ffgl::ViewportRecord larger{0, 0, 48, 3};
    ASSERT_EQ(session->resize(instance, larger), zt::ffgl::kSuccess);
    // A new size refills the ring with the frame that made it, ages 0.
    const EchoView v = readEcho(drawFrame(instance, t, greyFrame(k), larger));
    ring.fill(k, t);
    ring.expectShown(v, t);

    set(instance, "Show", 1.0f);
    const zt::media::RGBA sizes = drawFrame(instance, t + 1.0 / 60.0, greyFrame(k + 1), larger).at(0, 0);
    EXPECT_EQ(sizes.r, 24.0f);
    EXPECT_EQ(sizes.g, 8.0f);
    EXPECT_EQ(sizes.b, 24.0f);
    EXPECT_EQ(sizes.a, 8.0f);
    expectContractIntact();
}

TEST_F(EchoDelayProbe, DelaySetsTheInterval) {
    struct Case {
        float delay;
        double interval;
    };
    // The configured 0.1 s gives way to the parameter, raised to 0.02 s.
    const Case cases[] = {{0.25f, 0.25}, {0.05f, 0.05}, {0.0f, 0.02}, {-1.0f, 0.02}, {0.01f, 0.02}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Delay " << c.delay);
        void* instance = instantiate(kViewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Delay", c.delay);
        // A count of 7 holds the four slots there are.
        EchoRing ring(4, c.interval);
        // Long enough for four ordinary captures.
        const int frames = static_cast<int>(4.0 * c.interval * 60.0) + 12;
        for (int k = 0; k < frames; ++k) {
            const double t = 2.0 + k / 60.0;
            const EchoView v = readEcho(drawFrame(instance, t, greyFrame(k)));
            ring.steady(v, k, t);
        }
        EXPECT_GE(ring.OrdinaryCaptures(), 4);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
        if (HasFailure()) return;
    }
}

TEST_F(EchoDelayProbe, NanDelayDoesNotCaptureEveryFrame) {
    void* instance = instantiate(kViewport);
    ASSERT_NE(instance, nullptr);
    set(instance, "Delay", std::numeric_limits<float>::quiet_NaN());
    bool capturedBefore = true;  // the first frame always fills the ring
    for (int k = 0; k < 16; ++k) {
        const zt::media::Picture out = drawFrame(instance, 1.0 + k / 60.0, greyFrame(k));
        ASSERT_TRUE(allFinite(out)) << "frame " << k;
        const EchoView v = readEcho(out);
        const bool captured = v.shown[0] == k;
        if (k > 0) {
            EXPECT_FALSE(captured && capturedBefore) << "frames " << k - 1 << " and " << k << " both captured";
        }
        capturedBefore = captured;
    }
    expectContractIntact();
}

// The plugin's own effect enables no service: host time jumps that would
// make a history capture or a state reset change nothing in its picture.
class Tintel : public ServiceTest {
protected:
    void SetUp() override { load(ZT_TINTEL_PATH); }
};

TEST_F(Tintel, HostTimeJumpsLeaveThePictureAlone) {
    const double steady[] = {1.0, 1.0 + 1 / 60.0, 1.0 + 2 / 60.0, 1.0 + 3 / 60.0, 1.0 + 4 / 60.0, 1.0 + 5 / 60.0};
    const double jumpy[] = {1.0, 3.5, 0.25, 0.25, 9.0, 9.0 + 1 / 60.0};
    void* a = instantiate(kViewport);
    void* b = instantiate(kViewport);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int k = 0; k < 6; ++k) {
        const zt::media::Picture input = greyFrame(3 * k);
        const zt::media::Picture expected = drawFrame(a, steady[k], input);
        const zt::media::Picture got = drawFrame(b, jumpy[k], input);
        EXPECT_EQ(zt::media::maxDifference(got, expected), 0.0f)
            << "frame " << k << ": " << zt::media::firstDifference(got, expected, 0.0f);
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::services_test
