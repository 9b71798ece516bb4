// The process-wide pool of 8-bit canvases, in a real GL context: holders of
// one size in one context share a canvas; the last holder deletes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ffgl/gl.h"
#include "host/gl_context.h"
#include "pipeline/target_pool.h"

namespace {

// Checks how slots share canvases by comparing target pointers, holder counts and the pool's
// total, and by asking GL whether the framebuffer and texture names still exist. Each test runs in
// a fresh GL context that SetUp creates. The pool outlives a single test, so totals are measured
// against the count taken in SetUp, and a test that acquires canvases releases them before it
// ends. TearDown then requires that no GL error is left pending.
class TargetPool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context = zt::host::GLContext::create(error);
        ASSERT_TRUE(context) << error;
        before = zt::pipeline::sharedTargetCount();
    }
    void TearDown() override {
        // A test may have left another context current, and glGetError reads only the current one.
        // The context is null when SetUp failed, because TearDown still runs then.
        if (context) context->makeCurrent();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Reads one property of mip level 0. The query works on the bound texture, so the previous
    // binding is put back to leave the GL state as the pool had it.
    static GLint textureLevel(GLuint texture, GLenum what) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return value;
    }

    std::unique_ptr<zt::host::GLContext> context;
    int before = 0;
};

TEST_F(TargetPool, HoldersOfOneSizeShareOneCanvasUntilTheLastLetsGo) {
    zt::pipeline::SharedTargetSlot a, b;
    ASSERT_TRUE(a.acquire(48, 27));
    ASSERT_TRUE(b.acquire(48, 27));
    ASSERT_EQ(a.target(), b.target());
    EXPECT_EQ(a.referenceCount(), 2);
    EXPECT_EQ(zt::pipeline::sharedTargetCount(), before + 1);

    const zt::pipeline::RenderTarget* canvas = a.target();
    // The GL names are copied while the canvas is alive, because after the last release they are
    // the only way left to ask GL about it.
    const GLuint framebuffer = canvas->framebuffer();
    const GLuint texture = canvas->texture();
    EXPECT_EQ(textureLevel(texture, GL_TEXTURE_WIDTH), 48);
    EXPECT_EQ(textureLevel(texture, GL_TEXTURE_HEIGHT), 27);
    EXPECT_EQ(textureLevel(texture, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);

    // Acquiring what it already holds changes nothing.
    ASSERT_TRUE(a.acquire(48, 27));
    EXPECT_EQ(a.referenceCount(), 2);

    a.release();
    EXPECT_FALSE(a.holds());
    ASSERT_TRUE(b.holds());
    EXPECT_EQ(b.referenceCount(), 1);
    EXPECT_TRUE(b.target()->exists());
    EXPECT_TRUE(glIsFramebuffer(framebuffer));

    b.release();
    EXPECT_EQ(zt::pipeline::sharedTargetCount(), before);
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(TargetPool, AcquiringANewSizeGivesTheOldCanvasBackFirst) {
    zt::pipeline::SharedTargetSlot alone;
    ASSERT_TRUE(alone.acquire(32, 32));
    const GLuint oldFramebuffer = alone.target()->framebuffer();
    ASSERT_TRUE(alone.acquire(64, 16));
    // The old record had no other holder: it is gone, not kept beside the new.
    EXPECT_EQ(zt::pipeline::sharedTargetCount(), before + 1);
    EXPECT_EQ(alone.referenceCount(), 1);
    EXPECT_EQ(alone.target()->width(), 64);
    EXPECT_EQ(alone.target()->height(), 16);
    // GL may hand the freed name out again for the new canvas.
    if (alone.target()->framebuffer() != oldFramebuffer) {
        EXPECT_FALSE(glIsFramebuffer(oldFramebuffer));
    }

    // With another holder the old canvas stays for it.
    zt::pipeline::SharedTargetSlot first, second;
    ASSERT_TRUE(first.acquire(40, 20));
    ASSERT_TRUE(second.acquire(40, 20));
    const zt::pipeline::RenderTarget* shared = first.target();
    // The second slot still holds the 40 by 20 canvas, so the first gets a new one and the holder
    // count of the old drops from 2 to 1.
    ASSERT_TRUE(first.acquire(20, 40));
    EXPECT_EQ(second.target(), shared);
    EXPECT_EQ(second.referenceCount(), 1);
    EXPECT_NE(first.target(), shared);
    EXPECT_EQ(first.referenceCount(), 1);
    // Three canvases are live: 64 by 16, 40 by 20 and 20 by 40.
    EXPECT_EQ(zt::pipeline::sharedTargetCount(), before + 3);

    alone.release();
    first.release();
    second.release();
    EXPECT_EQ(zt::pipeline::sharedTargetCount(), before);
}

TEST_F(TargetPool, ContextsNeverShare) {
    std::string error;
    auto other = zt::host::GLContext::create(error);  // current now
    ASSERT_TRUE(other) << error;

    zt::pipeline::SharedTargetSlot inOther;
    ASSERT_TRUE(inOther.acquire(48, 27));
    // The same size is now requested with the first context current, so only the context tells the
    // two requests apart.
    ASSERT_TRUE(context->makeCurrent());
    zt::pipeline::SharedTargetSlot inFirst;
    ASSERT_TRUE(inFirst.acquire(48, 27));

    EXPECT_NE(inFirst.target(), inOther.target());
    EXPECT_EQ(inFirst.referenceCount(), 1);
    EXPECT_EQ(inOther.referenceCount(), 1);
    EXPECT_EQ(zt::pipeline::sharedTargetCount(), before + 2);
    // Framebuffer names belong to one context, so this asks the first context, which is current
    // here, about its own canvas.
    EXPECT_TRUE(glIsFramebuffer(inFirst.target()->framebuffer()));

    // Each is given back in the context that made it.
    inFirst.release();
    ASSERT_TRUE(other->makeCurrent());
    EXPECT_TRUE(inOther.target()->exists());
    inOther.release();
    EXPECT_EQ(zt::pipeline::sharedTargetCount(), before);
    ASSERT_TRUE(context->makeCurrent());
}

TEST_F(TargetPool, ACanvasThatCannotBeMadeLeavesTheSlotEmpty) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    zt::pipeline::SharedTargetSlot slot;
    // One texel beyond the widest texture GL allows, so creation has to fail. The failure must
    // leave no GL error behind either, or TearDown reports it.
    EXPECT_FALSE(slot.acquire(maxSize + 1, 16));
    EXPECT_FALSE(slot.holds());
    EXPECT_FALSE(slot.acquire(0, 16));
    EXPECT_FALSE(slot.holds());
    // Failed attempts leave no record in the pool.
    EXPECT_EQ(zt::pipeline::sharedTargetCount(), before);
}

}  // namespace
