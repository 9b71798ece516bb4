// The physics update on the CPU, written straight from its definition, in
// single precision like the GPU, with linear filtering and clamp-to-edge
// reads done by hand. Fed the mask field and the previous physics field read
// back from the GPU, it tells whether the passes compute what they should,
// and it exposes the update's intermediate values to measurements.
#pragma once

#include <algorithm>
#include <cmath>

#include "media/picture.h"

namespace zt::physics_reference {

using zt::media::Picture;
using zt::media::RGBA;

// One unit in the last place of a 16-bit float of magnitude x (non-zero).
inline float ulp16(float x) {
    int e = 0;
    std::frexp(x, &e);  // |x| = m * 2^e, m in [0.5, 1)
    return std::ldexp(1.0f, std::max(e, -13) - 11);
}

// What a 16-bit float texel keeps of a value (round to nearest even).
inline float toHalf(float x) {
    if (!std::isfinite(x) || x == 0.0f) return x;
    const float ulp = ulp16(x);
    const float r = std::nearbyint(x / ulp) * ulp;
    return std::fabs(r) > 65504.0f ? std::copysign(INFINITY, r) : r;
}

inline Picture toHalf(Picture p) {
    for (float& v : p.rgba) v = toHalf(v);
    return p;
}

// A linearly filtered, clamp-to-edge read at texture coordinate (u, v).
inline RGBA sample(const Picture& t, float u, float v) {
    const float x = u * t.width - 0.5f, y = v * t.height - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    auto at = [&](int i, int j) {
        return t.at(std::clamp(i, 0, t.width - 1), std::clamp(j, 0, t.height - 1));
    };
    const RGBA a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    auto lerp2 = [&](float pa, float pb, float pc, float pd) {
        return (pa * (1 - ax) + pb * ax) * (1 - ay) + (pc * (1 - ax) + pd * ax) * ay;
    };
    return {lerp2(a.r, b.r, c.r, d.r), lerp2(a.g, b.g, c.g, d.g), lerp2(a.b, b.b, c.b, d.b),
            lerp2(a.a, b.a, c.a, d.a)};
}

inline float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Inputs {
    const Picture& mask;     // this frame's mask field (fieldTex)
    const Picture& physics;  // the current physics entry (physTex): rg velocity, ba displacement
    const Picture& spring;   // the current spring entry (physVTex): rg spring velocity, b mask g, a luma
    float dt, warm, inertia;
    // A variant for measurements: the spring continues from, and compares
    // the velocity with, the texel where the content was a frame ago
    // (uv - v dt) instead of the texel in place.
    bool carried = false;
};

// One update of the whole grid: what the two stages write, each rounded to
// its 16-bit texels, and the update's intermediate values per texel.
struct Step {
    Picture physics;  // rg v, ba D
    Picture spring;   // rg u, b F.g, a F.a
    Picture flow;     // rg flow f after its clamp and noise gate, b trust, a structure trace
    Picture drive;    // rg neighbour velocity, ba acceleration
    Picture carried;  // the physics texel the spring continues from
    // How fast what the spring continues from changes with the point it is
    // read at: rg |d displacement| per uv, ba |d spring velocity| per uv
    // (sums over both axes), for tolerances on that point.
    Picture slope;
};

inline Step update(const Inputs& in) {
    const int w = in.mask.width, h = in.mask.height;
    const float ex = 1.0f / w, ey = 1.0f / h;
    Step out{Picture(w, h), Picture(w, h), Picture(w, h), Picture(w, h), Picture(w, h), Picture(w, h)};
    auto sNow = [&](float u, float v) {
        const RGBA m = sample(in.mask, u, v);
        return 0.75f * m.g + 0.25f * m.a;
    };
    auto sPrev = [&](float u, float v) {
        const RGBA m = sample(in.spring, u, v);
        return 0.75f * m.b + 0.25f * m.a;
    };
    const float kSpring = 101.0f, cDamp = 2.0f * 0.35f * std::sqrt(kSpring);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float u0 = (x + 0.5f) / w, v0 = (y + 0.5f) / h;
            const RGBA F = in.mask.at(x, y), P = in.physics.at(x, y), V = in.spring.at(x, y);

            float Sxx = 0, Sxy = 0, Syy = 0, Sxt = 0, Syt = 0, Stt = 0;
            for (int j = -2; j <= 2; ++j) {
                for (int i = -2; i <= 2; ++i) {
                    const float qu = u0 + i * ex * 1.5f, qv = v0 + j * ey * 1.5f;
                    const float gx = (sNow(qu + ex, qv) - sNow(qu - ex, qv)) / (2.0f * ex);
                    const float gy = (sNow(qu, qv + ey) - sNow(qu, qv - ey)) / (2.0f * ey);
                    const float t = (sNow(qu, qv) - sPrev(qu, qv)) / in.dt;
                    const float wt = std::exp(-static_cast<float>(i * i + j * j) * 0.25f);
                    Sxx += gx * gx * wt;
                    Sxy += gx * gy * wt;
                    Syy += gy * gy * wt;
                    Sxt += gx * t * wt;
                    Syt += gy * t * wt;
                    Stt += t * t * wt;
                }
            }
            const float tr = Sxx + Syy, lambda = 0.02f * tr + 0.001f;
            const float det = std::max((Sxx + lambda) * (Syy + lambda) - Sxy * Sxy, 1e-6f);
            float fx = std::clamp(-((Syy + lambda) * Sxt - Sxy * Syt) / det, -4.0f, 4.0f);
            float fy = std::clamp(-((Sxx + lambda) * Syt - Sxy * Sxt) / det, -4.0f, 4.0f);
            // The speed the equations leave unexplained against that of the
            // whole change, floored at three texels per frame.
            const float residual =
                Stt + 2.0f * (fx * Sxt + fy * Syt) + fx * fx * Sxx + fy * fy * Syy + 2.0f * fx * fy * Sxy;
            const float unexplained = std::sqrt(std::max(residual, 0.0f) / std::max(tr, 1e-6f));
            const float apparent = std::sqrt(Stt / std::max(tr, 1e-6f));
            const float explained = 1.0f - smoothstep(0.45f, 0.7f, unexplained / std::max(apparent, 3.0f * ex / in.dt));
            const float gate = smoothstep(0.03f, 0.09f, std::hypot(fx, fy));
            fx *= gate;
            fy *= gate;
            const float trust = smoothstep(20.0f, 200.0f, tr) * explained * in.warm;

            float nx = 0, ny = 0, mSum = 0;
            for (int k = 0; k < 8; ++k) {
                const float ang = 6.2831853f * k / 8.0f;
                const float qu = u0 + std::cos(ang) * ex * 2.5f, qv = v0 + std::sin(ang) * ey * 2.5f;
                const float m = 0.3f + sample(in.mask, qu, qv).g;
                const RGBA q = sample(in.physics, qu, qv);
                nx += m * q.r;
                ny += m * q.g;
                mSum += m;
            }
            nx /= mSum;
            ny /= mSum;

            const float inside = smoothstep(0.3f, 0.7f, F.g);
            const float keep = std::exp(-in.dt * (4.0f + (1.5f - 4.0f) * inside));
            auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
            const float vx = mix(mix(nx, P.r, 0.35f) * keep, fx, 0.6f * trust) * in.warm;
            const float vy = mix(mix(ny, P.g, 0.35f) * keep, fy, 0.6f * trust) * in.warm;
            // The spring's state and the velocity it compares with, where the
            // content was a frame ago, or in place.
            const RGBA Pc = !in.carried ? P : sample(in.physics, u0 - vx * in.dt, v0 - vy * in.dt);
            const RGBA Vc = !in.carried ? V : sample(in.spring, u0 - vx * in.dt, v0 - vy * in.dt);
            const float ax = std::clamp((vx - Pc.r) / in.dt, -6.0f, 6.0f);
            const float ay = std::clamp((vy - Pc.g) / in.dt, -6.0f, 6.0f);

            const float ux = std::clamp(Vc.r + (-kSpring * Pc.b - cDamp * Vc.r - 3.0f * in.inertia * ax) * in.dt,
                                        -1000.0f, 1000.0f);
            const float uy = std::clamp(Vc.g + (-kSpring * Pc.a - cDamp * Vc.g - 3.0f * in.inertia * ay) * in.dt,
                                        -1000.0f, 1000.0f);
            const float Dx = std::clamp(Pc.b + ux * in.dt, -0.08f, 0.08f);
            const float Dy = std::clamp(Pc.a + uy * in.dt, -0.08f, 0.08f);

            out.physics.set(x, y, {toHalf(vx), toHalf(vy), toHalf(Dx * in.warm), toHalf(Dy * in.warm)});
            out.spring.set(x, y, {toHalf(ux * in.warm), toHalf(uy * in.warm), F.g, F.a});
            out.flow.set(x, y, {fx, fy, trust, tr});
            out.drive.set(x, y, {nx, ny, ax, ay});
            out.carried.set(x, y, Pc);
            if (in.carried) {
                const float fu = u0 - vx * in.dt, fv = v0 - vy * in.dt;
                const RGBA pxp = sample(in.physics, fu + ex, fv), pxm = sample(in.physics, fu - ex, fv);
                const RGBA pyp = sample(in.physics, fu, fv + ey), pym = sample(in.physics, fu, fv - ey);
                const RGBA sxp = sample(in.spring, fu + ex, fv), sxm = sample(in.spring, fu - ex, fv);
                const RGBA syp = sample(in.spring, fu, fv + ey), sym = sample(in.spring, fu, fv - ey);
                // One-sided differences over a texel can miss a kink: the
                // larger of the two sides.
                auto slope = [&](float p, float m, float c, float e) {
                    return std::max(std::fabs(p - c), std::fabs(c - m)) / e;
                };
                out.slope.set(x, y,
                              {slope(pxp.b, pxm.b, Pc.b, ex) + slope(pyp.b, pym.b, Pc.b, ey),
                               slope(pxp.a, pxm.a, Pc.a, ex) + slope(pyp.a, pym.a, Pc.a, ey),
                               slope(sxp.r, sxm.r, Vc.r, ex) + slope(syp.r, sym.r, Vc.r, ey),
                               slope(sxp.g, sxm.g, Vc.g, ex) + slope(syp.g, sym.g, Vc.g, ey)});
            }
        }
    }
    return out;
}

// The low pass of the displacement the wrapper applies, for an output of
// the given aspect (height / width), as the field stage runs it: a Gaussian
// of standard deviation 0.04 of the picture height, horizontal then
// vertical, each pass 25 taps out to 2.5 deviations, each rounded to its
// 16-bit texels. rg hold the result, as in the inertia field.
inline Picture lowPassed(const Picture& physics, float aspYX) {
    auto pass = [](const Picture& from, float ax, float ay, bool fromPhysics) {
        Picture out(from.width, from.height);
        for (int y = 0; y < from.height; ++y) {
            for (int x = 0; x < from.width; ++x) {
                const float u = (x + 0.5f) / from.width, v = (y + 0.5f) / from.height;
                float dx = 0, dy = 0, wsum = 0;
                for (int k = -12; k <= 12; ++k) {
                    const float s = k / 4.8f, w = std::exp(-0.5f * s * s);
                    const RGBA t = sample(from, u + ax * 0.04f * s, v + ay * 0.04f * s);
                    dx += w * (fromPhysics ? t.b : t.r);
                    dy += w * (fromPhysics ? t.a : t.g);
                    wsum += w;
                }
                out.set(x, y, {toHalf(dx / wsum), toHalf(dy / wsum), 0.0f, 1.0f});
            }
        }
        return out;
    };
    return pass(pass(physics, aspYX, 0.0f, true), 0.0f, 1.0f, false);
}

}  // namespace zt::physics_reference
