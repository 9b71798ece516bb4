// What starts afresh when the frame rebuilds its targets or a stage comes
// back on: after a resize, a new render scale or the stabilisation stage
// switched off and on, the histories of the stabiliser, the mask, the
// reveal and the physics hold nothing of the pictures before, so the first
// frames show the picture as it is now and no motion that happened out of
// their sight.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host_fixture.h"

namespace zt::pipeline_test {
namespace {

constexpr zt::ffgl::ViewportRecord kStrip{0, 0, 480, 16};  // the smallest analysis grid
constexpr zt::host::TextureFormat kFloat = zt::host::TextureFormat::RGBA32F;

enum class Event { TallerGrid, SameGrid, HalfScale, FullScale, StageOffAndOn };

struct EventCase {
    const char* what;
    Event event;
    bool gridRebuilt;
};

const EventCase kEvents[] = {
    {"resized to a taller analysis grid", Event::TallerGrid, true},
    {"resized on the same analysis grid", Event::SameGrid, false},
    {"Render Scale from Full to 50%", Event::HalfScale, false},
    {"Render Scale from 50% to Full", Event::FullScale, false},
    {"stage off for a frame, then on", Event::StageOffAndOn, false},
};

// The viewport after the event.
zt::ffgl::ViewportRecord after(Event e) {
    if (e == Event::TallerGrid) return {0, 0, 480, 24};  // 24 grid rows instead of 16
    if (e == Event::SameGrid) return {0, 0, 960, 32};    // 16 rows still
    return kStrip;
}

// Applies the event to the instances; `offFor` is drawn while the stage is
// off. Answers the viewport from then on.
zt::ffgl::ViewportRecord apply(HostTest& test, const std::vector<void*>& instances, Event e, double seconds,
                               const std::function<zt::media::Picture(const zt::ffgl::ViewportRecord&)>& offFor,
                               const char* offParameter, float offValue, float onValue) {
    const zt::ffgl::ViewportRecord vp = after(e);
    for (void* instance : instances) {
        if (e == Event::TallerGrid || e == Event::SameGrid) {
            EXPECT_EQ(test.session->resize(instance, vp), zt::ffgl::kSuccess);
        }
        if (e == Event::HalfScale) test.set(instance, "Render_Scale", 3.0f);
        if (e == Event::FullScale) test.set(instance, "Render_Scale", 1.0f);
        if (e == Event::StageOffAndOn) {
            test.set(instance, offParameter, offValue);
            test.drawFrameAt(instance, seconds, offFor(vp), vp, kFloat);
            test.set(instance, offParameter, onValue);
        }
    }
    return vp;
}

zt::media::Picture greyAt(const zt::ffgl::ViewportRecord& vp, float a) {
    return zt::media::Picture(static_cast<int>(vp.width), static_cast<int>(vp.height), {0.5f * a, 0.5f * a, 0.5f * a, a});
}

// Edge_Smooth 1 at 60 frames per second would take alpha from 0.4 to 0.2
// only to 0.34 in one frame, and from the empty start of a new target only
// to 0.06. The stabilised input shows 0.2 at once, and so does the mask
// where its grid was rebuilt.
TEST_F(FieldProbe, StabiliserAndMaskStartFromThePictureAsItIsAfterARebuild) {
    for (const EventCase& c : kEvents) {
        SCOPED_TRACE(c.what);
        const Views views = maskAndPhysicsViews(kStrip, kMask, kStill);
        ASSERT_NE(views.mask, nullptr);
        void* still = views.physics;  // shows the stabilised input
        for (void* instance : {views.mask, still}) {
            set(instance, "Edge_Smooth", 1.0f);
            if (c.event == Event::FullScale) set(instance, "Render_Scale", 3.0f);
        }
        int frame = 0;
        for (; frame < 4; ++frame) {
            for (void* instance : {views.mask, still}) drawFrameAt(instance, frame / 60.0, greyAt(kStrip, 0.4f), kStrip, kFloat);
        }
        const zt::ffgl::ViewportRecord vp = apply(
            *this, {views.mask, still}, c.event, frame++ / 60.0,
            [](const zt::ffgl::ViewportRecord& v) { return greyAt(v, 0.2f); }, "Scope", 0.0f, 1.0f);
        const zt::media::Picture shown = drawFrameAt(still, frame / 60.0, greyAt(vp, 0.2f), vp, kFloat);
        const zt::media::Picture mask = drawFrameAt(views.mask, frame / 60.0, greyAt(vp, 0.2f), vp, kFloat);
        const int cx = static_cast<int>(vp.width) / 2, cy = static_cast<int>(vp.height) / 2;
        EXPECT_NEAR(shown.at(cx, cy).a, 0.2f, 5e-4f) << "stabilised alpha";
        if (c.gridRebuilt) {
            EXPECT_NEAR(mask.at(cx, cy).r, 0.2f, 5e-4f) << "mask";
        }
        for (void* instance : {views.mask, still}) EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
    expectContractIntact();
}

// The largest magnitude of r or g (the reveal's history and raw change, or
// the physics field's velocity) over columns [from, to) as shares of the
// width.
float largestRG(const zt::media::Picture& p, double from = 0.0, double to = 1.0) {
    float m = 0.0f;
    for (int y = 0; y < p.height; ++y) {
        for (int x = static_cast<int>(from * p.width); x < static_cast<int>(to * p.width); ++x) {
            m = std::max({m, std::fabs(p.at(x, y).r), std::fabs(p.at(x, y).g)});
        }
    }
    return m;
}

// An instance on the strip showing `show`, at 50% before an event that goes
// back to Full.
void* startFor(HostTest& test, const EventCase& c, Show show) {
    void* instance = test.instantiate(kStrip);
    if (instance == nullptr) return nullptr;
    test.set(instance, "Show", static_cast<float>(show));
    if (c.event == Event::FullScale) test.set(instance, "Render_Scale", 3.0f);
    return instance;
}

// A body that stands still has no velocity, before the event and after it:
// rebuilt physics targets start from rest and take no velocity from
// comparing the body with their empty start.
TEST_F(FieldProbe, AStillBodyShowsNoVelocityAfterARebuild) {
    for (const EventCase& c : kEvents) {
        SCOPED_TRACE(c.what);
        void* instance = startFor(*this, c, kPhysics);
        ASSERT_NE(instance, nullptr);
        set(instance, "Scope", 1.0f);
        auto body = [](const zt::ffgl::ViewportRecord& v) {
            return softBox(static_cast<int>(v.width), static_cast<int>(v.height), v.width * 0.5, v.height * 0.5,
                           v.width * 0.1, v.height * 0.3);
        };
        int frame = 0;
        for (; frame < 4; ++frame) drawFrameAt(instance, frame / 30.0, body(kStrip), kStrip, kFloat);
        // The stage switched here is the stabiliser: Scope would change the
        // mask itself, which the physics rightly sees move.
        const zt::ffgl::ViewportRecord vp =
            apply(*this, {instance}, c.event, frame++ / 30.0, body, "Edge_Smooth", 0.0f, 0.8f);
        for (int n = 0; n < 3; ++n, ++frame) {
            const zt::media::Picture out = drawFrameAt(instance, frame / 30.0, body(vp), vp, kFloat);
            // A body drawn at twice the size keeps its soft edge in pixels,
            // which moves the mask's edge by a hair.
            EXPECT_LT(largestRG(out), 0.05f) << "frame " << n << " after";
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
    expectContractIntact();
}

// Black with a white bar, full height and a twenty-fourth of the width
// wide, its left edge at `x` (a share of the width).
zt::media::Picture bar(const zt::ffgl::ViewportRecord& vp, double x) {
    const int w = static_cast<int>(vp.width), h = static_cast<int>(vp.height);
    zt::media::Picture p(w, h, {0.0f, 0.0f, 0.0f, 1.0f});
    const int left = static_cast<int>(x * w);
    for (int y = 0; y < h; ++y) {
        for (int px = left; px < std::min(w, left + w / 24); ++px) p.set(px, y, {1.0f, 1.0f, 1.0f, 1.0f});
    }
    return p;
}


// A bar walks, leaving a trail, then is somewhere else after the event and
// stands. A rebuilt reveal drops the trail and compares nothing from before
// the event, so it shows no motion at all; a reveal whose stage was off
// keeps its fading trail, but the bar's jump while it was off is not
// motion it saw.
TEST_F(FieldProbe, RevealShowsNoMotionFromBeforeARebuildOrWhileItWasOff) {
    for (const EventCase& c : kEvents) {
        SCOPED_TRACE(c.what);
        void* instance = startFor(*this, c, kReveal);
        ASSERT_NE(instance, nullptr);
        set(instance, "Motion_Mode", 1.0f);
        // The field reads through within 0.002 of itself.
        set(instance, "Motion", 0.002f);
        int frame = 0;
        zt::media::Picture out;
        for (; frame < 8; ++frame) out = drawFrameAt(instance, frame / 30.0, bar(kStrip, 0.2 + 0.015 * frame), kStrip, kFloat);
        ASSERT_GT(largestRG(out), 0.9f) << "the walk leaves a trail";
        const double jumpedTo = 0.7;
        const zt::ffgl::ViewportRecord vp = apply(
            *this, {instance}, c.event, frame++ / 30.0, [&](const zt::ffgl::ViewportRecord& v) { return bar(v, jumpedTo); },
            "Motion_Mode", 0.0f, 1.0f);
        const bool rebuilt = c.event != Event::StageOffAndOn;
        // 0.002 of the white bar, which the 8-bit canvas below full scale
        // holds as 1/255.
        const float none = 1.5f / 255.0f;
        for (int n = 0; n < 3; ++n, ++frame) {
            out = drawFrameAt(instance, frame / 30.0, bar(vp, jumpedTo), vp, kFloat);
            if (rebuilt) {
                EXPECT_LT(largestRG(out), none) << "frame " << n << " after";
            } else {
                EXPECT_LT(largestRG(out, jumpedTo - 0.05, jumpedTo + 0.1), none) << "frame " << n << " after";
            }
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
    expectContractIntact();
}

}  // namespace
}  // namespace zt::pipeline_test
