/*
 * Checks that pictures keep their place and values when uploaded to a texture or read back from a
 * render target. Expected pixels are built by hand and compared with what the host's helpers store
 * or read, with plain GL doing the other half of the work, so that matching mistakes in upload and
 * read cannot cancel out. Each test also asks for the GL error state, which catches calls that
 * failed silently.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gl_test.h"
#include "host/host.h"

using namespace zt::host;
using namespace zt::media;

namespace {

// The texture's level 0 as GL stores it, read without the host's helpers.
Picture rawTexels(uint32_t texture, int width, int height) {
    // glGetTexImage writes the whole level, so the picture must have the texture's full size: 8x4
    // texels take 128 floats.
    Picture out(width, height);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

}  // namespace

TEST_F(GLTest, UploadPutsThePictureBottomLeftAndTheFillerAround) {
    struct Case {
        TextureFormat format;
        float tolerance;  // the pattern is exact in 8 bits, not in half floats
    };
    // Just below 1 a half float is off by up to about 0.00025, well within 1e-3; 32-bit floats
    // must come back unchanged.
    const Case cases[] = {
        {TextureFormat::RGBA8, 1e-6f}, {TextureFormat::RGBA16F, 1e-3f}, {TextureFormat::RGBA32F, 0.0f}};
    const Picture picture = testPattern(5, 3);
    const RGBA outside{0.0f, 1.0f, 1.0f, 1.0f};

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const Texture texture = uploadPicture(picture, c.format, 8, 4, outside);
        const zt::ffgl::TextureRecord record = texture.record();
        EXPECT_EQ(record.width, 5u);
        EXPECT_EQ(record.height, 3u);
        EXPECT_EQ(record.hardwareWidth, 8u);
        EXPECT_EQ(record.hardwareHeight, 4u);
        EXPECT_NE(record.handle, 0u);
        EXPECT_EQ(record.handle, texture.name());

        const Picture stored = rawTexels(texture.name(), 8, 4);
        // Starts as all filler, then the picture covers columns 0 to 4 of rows 0 to 2; three
        // columns and the top row stay filler.
        Picture expected(8, 4, outside);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) expected.set(x, y, picture.at(x, y));
        }
        EXPECT_LE(maxDifference(stored, expected), c.tolerance) << firstDifference(stored, expected, c.tolerance);
        EXPECT_EQ(maxDifference(readTexture(texture.name(), 8, 4), stored), 0.0f);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The height would fit, but a width of 4 cannot hold 5 columns.
    EXPECT_THROW(uploadPicture(picture, TextureFormat::RGBA8, 4, 4), std::invalid_argument);
}

TEST_F(GLTest, RenderTargetReadsUnclampedFloatsFromAnyRectangle) {
    RenderTarget target(300, 200);
    // 1.0e6 lies beyond the largest half float, 65504, and the values are exact in 32 bits, so the
    // comparisons below can demand a difference of zero.
    const RGBA outer{2.5f, -0.75f, 1.0e6f, 3.0f};
    const RGBA inner{0.25f, 0.5f, 4.0f, 1.0f};
    target.clear(outer);

    // A block at (17, 9) of 40x30, drawn with plain GL.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer());
    glEnable(GL_SCISSOR_TEST);
    // Buffer clears obey the scissor box, which confines the inner colour to the block.
    glScissor(17, 9, 40, 30);
    const GLfloat innerValue[4] = {inner.r, inner.g, inner.b, inner.a};
    glClearBufferfv(GL_COLOR, 0, innerValue);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);

    // A rectangle straddling the block's bottom-left corner.
    const Picture got = target.read(10, 5, 60, 50);
    Picture expected(60, 50, outer);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 60; ++x) {
            // Back to target coordinates: the block starts at column 7 and row 4 of the result and
            // ends at column 46 and row 33.
            const int tx = x + 10, ty = y + 5;
            if (tx >= 17 && tx < 57 && ty >= 9 && ty < 39) expected.set(x, y, inner);
        }
    }
    EXPECT_EQ(maxDifference(got, expected), 0.0f) << firstDifference(got, expected, 0.0f);

    const Picture whole = target.read();
    ASSERT_EQ(whole.width, 300);
    ASSERT_EQ(whole.height, 200);
    EXPECT_EQ(maxDifference(whole.crop(10, 5, 60, 50), got), 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
