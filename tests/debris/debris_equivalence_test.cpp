// The debris render pass shades, at each pixel, only the pieces its tile
// lists. The picture must be the one a sweep over all 96 pieces gives: the
// pass as it was before the tile lists is kept as a reference program, drawn
// on exactly what the plugin's last render pass read, and compared pixel for
// pixel for every material, with pieces in front of and behind the body,
// fast and slow, near the floor and fading. The reaches the tile lists go
// by hold for one large piece of each material: its drawing fills them and
// goes no further.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "debris/materials.h"
#include "debris_fixture.h"
#include "reference_glsl.h"
#include "shaders/library.h"

namespace zt::debris_test {
namespace {

float hash(int i, int k) {
    const float v = std::sin(static_cast<float>(i) * 12.9898f + static_cast<float>(k) * 78.233f) * 43758.5453f;
    return v - std::floor(v);
}

// 96 live pieces: a grid over the picture, every fourth near the floor, at
// depths in front of and behind the body, moving (every third fast, so the
// droplets and streaks draw out long), some large, some about to die.
std::vector<Seed> crowd(const zt::debris::MaterialRow& m) {
    std::vector<Seed> seeds;
    for (int i = 0; i < kPieces; ++i) {
        const float x = (static_cast<float>(i % 12) + 0.3f + 0.4f * hash(i, 1)) / 12.0f;
        const float y = i % 4 == 0 ? 0.02f + 0.1f * hash(i, 2) : (static_cast<float>(i / 12) + 0.5f) / 8.0f;
        // Every fifth piece six times its material's size, so a reach a
        // fraction of a size too short loses whole tiles.
        const float size = (i % 5 == 0 ? 6.0f : 1.0f) * (m.mSizeMin + (m.mSizeMax - m.mSizeMin) * hash(i, 3));
        const float speed = i % 3 == 0 ? 8.0f : 1.0f;
        seeds.push_back(Seed{i,
                             {{x, y, speed * 0.6f * (hash(i, 4) - 0.5f), speed * 0.8f * (hash(i, 5) - 0.5f)},
                              {0.05f + 0.95f * hash(i, 6), 0.0f, 6.28f * hash(i, 7), 2.0f * hash(i, 8)},
                              {size, 97.0f * hash(i, 9), 0.0f, 1.0f},
                              {1.6f * (hash(i, 10) - 0.5f), 0.0f, 3.0f * hash(i, 11), 0.0f}}});
    }
    return seeds;
}

// Pieces show what their atlas tile holds, which stays empty (transparent)
// until a piece is born there: every tile painted opaque in colours of its
// own, so each material's pieces are seen, not only their shadows.
void paintAtlas(GLuint atlas) {
    const int w = 384, h = 256;
    std::vector<unsigned char> texels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int tile = (y / 32) * 12 + x / 32;
            unsigned char* t = &texels[(static_cast<size_t>(y) * w + x) * 4];
            // Gentle ramps within a tile: the render pass and the sweep reach
            // a texel at coordinates rounded differently, and an 8-bit
            // texture's filter weights come in 1/256 steps, so a sharp edge
            // would show one step of it.
            t[0] = static_cast<unsigned char>(60 + (tile * 37) % 150 + (x % 32) / 2);
            t[1] = static_cast<unsigned char>(60 + (tile * 91) % 150 + (y % 32) / 2);
            t[2] = static_cast<unsigned char>(60 + (tile * 53) % 150);
            t[3] = 255;
        }
    }
    glBindTexture(GL_TEXTURE_2D, atlas);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Pixels above the floor rows where a differs from b by more than 0.05: what
// pieces draw, leaving out their contact shadows.
int piecePixels(const zt::media::Picture& a, const zt::media::Picture& b) {
    int count = 0;
    for (int y = a.height / 10; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            float d = 0.0f;
            for (int c = 0; c < 4; ++c) d = std::max(d, std::fabs(a.texel(x, y)[c] - b.texel(x, y)[c]));
            count += d > 0.05f ? 1 : 0;
        }
    }
    return count;
}

GLuint compile(GLenum type, const char* text, std::string& log) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    char buffer[2048] = {0};
    glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
    log += buffer;
    return shader;
}

// The reference program drawn over the whole target with the inputs of the
// plugin's last render pass.
zt::media::Picture drawReference(const zt::framework::FXBase& fx, int width, int height) {
    const zt::debris::DebrisStage::RenderInputs in = fx.debrisRenderInputs();
    const zt::debris::MaterialRow& m = zt::debris::kMaterials[in.materialRow];
    std::string log;
    const GLuint vs = compile(GL_VERTEX_SHADER, zt::shaders::passthroughVertex(), log);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, glsl::debris_render_sweep, log);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << log;

    // Two triangles over clip space: position at 0, uv at 1.
    const float quad[] = {-1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 1, 0, 1,
                          -1, 1,  0, 1, 0, 1, 1, -1, 0, 1, 1, 0, 1,  1, 0, 1, 1, 1};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));

    zt::host::RenderTarget out(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    glBindFramebuffer(GL_FRAMEBUFFER, out.framebuffer());
    glViewport(0, 0, width, height);
    glUseProgram(program);
    const GLuint textures[6] = {in.canvas, in.atlas, in.state[0], in.state[1], in.state[2], in.state[3]};
    const char* samplers[6] = {"fxTex", "atlasTex", "s0Tex", "s1Tex", "s2Tex", "s3Tex"};
    for (int k = 0; k < 6; ++k) {
        glActiveTexture(GL_TEXTURE0 + k);
        glBindTexture(GL_TEXTURE_2D, textures[k]);
        glUniform1i(glGetUniformLocation(program, samplers[k]), k);
    }
    auto set = [&](const char* name, float v) { glUniform1f(glGetUniformLocation(program, name), v); };
    set("aspect", in.aspect);
    set("ptime", in.particleClock);
    set("lastDt", in.dt);
    set("mLife", m.mLife);
    set("mStretch", m.mStretch);
    set("mExpand", m.mExpand);
    set("mTwinkle", m.mTwinkle);
    set("mAdditive", m.mAdditive);
    set("mQuant", m.mQuant);
    set("mFlutA", m.mFlutA);
    set("mFlutW", m.mFlutW);
    glUniform1i(glGetUniformLocation(program, "mShape"), m.mShape);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    const zt::media::Picture picture = out.read();

    for (int k = 5; k >= 0; --k) {
        glActiveTexture(GL_TEXTURE0 + k);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return picture;
}

TEST_F(Probe, TileListsDrawWhatASweepOverEveryPieceDraws) {
    // Not a multiple of the tile size either way, so the last tiles are partial.
    const int w = 200, h = 120;
    const zt::ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    for (int row = 0; row < zt::debris::kMaterialRows; ++row) {
        SCOPED_TRACE(zt::debris::kMaterialNames[row]);
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Material", static_cast<float>(kFragment + row));
        set(instance, "Debris", 1.0f);
        drawFrameAt(instance, 0.0, footage(w, h, 0.0), viewport);
        write(instance, crowd(zt::debris::kMaterials[row]));
        paintAtlas(effectOf(instance)->debrisRenderInputs().atlas);
        const zt::media::Picture got = drawFrameAt(instance, 1.0 / 30.0, footage(w, h, 1.0 / 30.0), viewport);

        context->makeCurrent();
        const zt::framework::FXBase& fx = *effectOf(instance);
        ASSERT_EQ(fx.debrisRenderInputs().materialRow, row);
        const zt::media::Picture expected = drawReference(fx, w, h);
        std::printf("%-11s largest difference from the sweep %.3g\n", zt::debris::kMaterialNames[row],
                    zt::media::maxDifference(got, expected));
        // The same shading compiled inside different code, at coordinates
        // interpolated over a tile's quad rather than the whole picture: the
        // compiler orders and fuses float operations differently, worth a few
        // 1e-5, and a chip's cut edge, which clears within 0.03 of its size,
        // turns the coordinate's rounding (6e-8 of the picture, 5e-6 of a
        // size here) into up to 2.5e-4 of coverage. An 8-bit output then
        // differs by one step at most, where a value straddles a rounding
        // boundary. A piece drawn that should not be, or missed, or cut short
        // differs by far more.
        EXPECT_LT(zt::media::maxDifference(got, expected), 1e-3f) << zt::media::firstDifference(got, expected, 1e-3f);
        // The comparison sees pieces: the picture differs from the canvas alone
        // over more than their shadows.
        const zt::media::Picture canvas = zt::host::readTexture(fx.debrisRenderInputs().canvas, w, h);
        const int drawn = piecePixels(got, canvas);
        std::printf("%-11s %d pixels show pieces\n", zt::debris::kMaterialNames[row], drawn);
        EXPECT_GT(drawn, w * h / 50);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
}

// How far a piece's drawing reaches from its centre, in its sizes:
// the furthest pixel it leaves more than 0.001 on, over four angles. The
// tile lists take a piece by these reaches (debris_reach.glsl): the shard,
// chip and grain within 0.94, 0.82 and 1 size, the leaf 1.09 around where
// its flutter carried it, the droplet within its ellipse, the puff two
// sizes, the streak one size back to its tail and 1.08 across, the glow and
// the quantised block the round reach of 1.7. A fading piece (life 0.22:
// grown 1 + 0.35 of the way to its end) reaches no further than its blob's
// 1.92 sizes or its shape's; a droplet or streak in flight draws out behind
// by its stretch. A piece drawing past its reach is cut where a
// tile does not list it; one falling well short has lost its shape's size.
TEST_F(Probe, PiecesReachAsFarAsTheirShapeSets) {
    const int w = 192, h = 96;
    const zt::ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    const zt::media::Picture clear(w, h);
    // By shape: the furthest reach, and how much of it the drawing fills at
    // least (0 where quantising moves the drawing off its centre).
    const struct {
        double reach;
        double least;
    } shapes[] = {{0.94, 0.85}, {0.82, 0.74}, {1.09, 0.9}, {1.0, 0.9}, {2.0, 1.8},
                  {1.7, 1.6},   {std::sqrt(1.0 + 1.08 * 1.08), 1.0}, {1.0, 0.9}, {1.7, 0.0}};
    const float size = 0.16f, cx = 0.5f, cy = 0.55f;
    for (int row = 0; row < zt::debris::kMaterialRows; ++row) {
        const zt::debris::MaterialRow& m = zt::debris::kMaterials[row];
        SCOPED_TRACE(zt::debris::kMaterialNames[row]);
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Material", static_cast<float>(kFragment + row));
        set(instance, "Debris", 1.0f);
        drawFrameAt(instance, 0.0, clear, viewport);
        for (const float life : {1.0f, 0.22f}) {
            double furthest = 0.0;
            for (const float angle : {0.0f, 0.8f, 1.6f, 2.4f}) {
                if (life < 1.0f && angle > 0.0f) break;
                write(instance, {Seed{5, {{cx, cy, 0.0f, 0.0f}, {life, 0.0f, angle, 0.0f}, {size, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}}}});
                paintAtlas(effectOf(instance)->debrisRenderInputs().atlas);
                const zt::media::Picture got = drawFrameAt(instance, 1.0 / 30.0, clear, viewport);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        if (got.at(x, y).a <= 0.001f) continue;
                        const double dx = (x + 0.5) - cx * w, dy = (y + 0.5) - cy * h;
                        furthest = std::max(furthest, std::sqrt(dx * dx + dy * dy));
                    }
                }
            }
            const double half = life / 0.5;
            const double endB = life < 0.5f ? 1.0 - (3.0 * half * half - 2.0 * half * half * half) : 0.0;
            // The size in pixels as the drawing grows it; a pixel of slack.
            const double grown = size * h * (1.0 + m.mExpand * (1.0 - life)) * (1.0 + 0.35 * endB);
            const double reached = furthest / grown, slack = 1.0 / grown;
            double reach = shapes[m.mShape].reach;
            if (m.mShape == 2) reach += m.mFlutA / m.mFlutW / size;
            SCOPED_TRACE(::testing::Message() << "life " << life << ", reached " << reached << " sizes");
            if (life < 1.0f) {
                EXPECT_LE(reached, std::max(reach, 1.92) + slack);
            } else {
                EXPECT_LE(reached, reach + slack);
                EXPECT_GE(reached, shapes[m.mShape].least);
            }
        }
        // Flung upwards, the droplet and the streak draw out behind their
        // centre: 1 + 8 mStretch and 1 + 14 mStretch sizes per unit of
        // speed, and half a frame's travel of shutter.
        if (m.mShape == 3 || m.mShape == 6) {
            write(instance, {Seed{5, {{cx, 0.7f, 0.0f, 0.4f}, {1.0f, 0.0f, 0.0f, 0.0f}, {size, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}}}});
            const zt::media::Picture got = drawFrameAt(instance, 2.0 / 30.0, clear, viewport);
            const State st = Read(instance);
            const double speed = st.vy(5), grown = size * h;
            const double behind = 1.0 + (m.mShape == 3 ? 8.0 : 14.0) * m.mStretch * speed + 0.5 * speed / 30.0 / size;
            double furthest = 0.0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (got.at(x, y).a > 0.001f) furthest = std::max(furthest, st.y(5) * h - (y + 0.5));
                }
            }
            SCOPED_TRACE(::testing::Message() << "speed " << speed << ", reached " << furthest / grown << " sizes behind");
            // Its edge fades over the last pixel or two.
            EXPECT_LE(furthest / grown, behind + 1.0 / grown);
            EXPECT_GE(furthest / grown, behind - 2.0 / grown);
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
}

TEST_F(Probe, PixelsNoPieceReachesAreWhatTheRenderPassWouldWrite) {
    // Where no tile lists a piece the canvas reaches the output as it is, so
    // it must hold what the render pass writes: valid premultiplied colour
    // even where the effect passes the host's input through, as the probe
    // does. Here the input carries straight colour (rgb above alpha).
    const int w = 200, h = 120;
    const zt::ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    zt::media::Picture input = footage(w, h, 0.0);
    bool straight = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float* c = input.texel(x, y);
            c[3] *= 0.5f;
            straight = straight || c[0] > c[3] + 0.1f;
        }
    }
    ASSERT_TRUE(straight);
    // At full scale the canvas is copied as it is; at half scale it is
    // stretched by the copy pass.
    for (const float scale : {1.0f, 3.0f}) {
        SCOPED_TRACE(scale == 1.0f ? "Render_Scale Full" : "Render_Scale 50%");
        void* instance = instantiate(viewport);
        ASSERT_NE(instance, nullptr);
        set(instance, "Material", static_cast<float>(kFragment));
        set(instance, "Debris", 1.0f);
        set(instance, "Render_Scale", scale);
        drawFrameAt(instance, 0.0, input, viewport);
        // A few pieces in one corner: most tiles list none.
        std::vector<Seed> seeds = crowd(zt::debris::kMaterials[0]);
        seeds.resize(4);
        write(instance, seeds);
        const zt::media::Picture got = drawFrameAt(instance, 1.0 / 30.0, input, viewport);

        context->makeCurrent();
        const zt::media::Picture expected = drawReference(*effectOf(instance), w, h);
        EXPECT_LT(zt::media::maxDifference(got, expected), 2e-4f) << zt::media::firstDifference(got, expected, 2e-4f);
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    }
}

}  // namespace
}  // namespace zt::debris_test
