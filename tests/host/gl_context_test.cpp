/*
 * Checks the test context against the window system and OpenGL itself, then shows that two
 * contexts keep their objects apart. The second test rests on its order: it makes equal texture
 * names in both contexts, drops one texture while the other context is current, and then looks in
 * each context for what survived.
 */
#include <GL/glew.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <EGL/egl.h>
#endif
#include <gtest/gtest.h>

#include "gl_test.h"
#include "host/host.h"

using namespace zt::host;
using namespace zt::media;

namespace {

// The window system's own answer, not the host's.
void* systemCurrentContext() {
#if defined(_WIN32)
    return static_cast<void*>(wglGetCurrentContext());
#else
    return static_cast<void*>(eglGetCurrentContext());
#endif
}

}  // namespace

TEST_F(GLTest, ContextIsCurrentOpenGL41CoreProfile) {
    EXPECT_TRUE(context->isCurrent());
    EXPECT_EQ(context->nativeHandle(), systemCurrentContext());

    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Joins the version into one number: 4.1 gives 41 and passes, 3.3 gives 33 and fails.
    EXPECT_GE(major * 10 + minor, 41) << major << "." << minor << " on " << context->renderer();
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_FALSE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
    EXPECT_EQ(context->majorVersion(), major);
    EXPECT_EQ(context->minorVersion(), minor);
    EXPECT_TRUE(context->isCoreProfile());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Two contexts share no objects, and a texture dropped while the other
// context is current is deleted in its own context, not in the current one
// (where the same number names a different texture).
TEST(GLContexts, AreSeparateAndObjectsDieInTheirOwnContext) {
    std::string error;
    auto first = GLContext::create(error);
    ASSERT_TRUE(first) << error;
    auto second = GLContext::create(error);
    ASSERT_TRUE(second) << error;
    // Creating a context makes it current in place of the one before.
    EXPECT_TRUE(second->isCurrent());
    EXPECT_FALSE(first->isCurrent());
    EXPECT_NE(first->nativeHandle(), second->nativeHandle());

    auto inSecond = std::make_unique<Texture>(uploadPicture(testPattern(2, 2)));
    const uint32_t secondName = inSecond->name();

    ASSERT_TRUE(first->makeCurrent());
    EXPECT_FALSE(second->isCurrent());
    EXPECT_FALSE(glIsTexture(secondName));
    Texture inFirst = uploadPicture(testPattern(2, 2));
    // Without equal names, a deletion in the wrong context would hit nothing and go unnoticed
    // below.
    ASSERT_EQ(inFirst.name(), secondName) << "both contexts should hand out the same first name";

    inSecond.reset();
    EXPECT_TRUE(first->isCurrent());
    EXPECT_TRUE(glIsTexture(inFirst.name()));

    ASSERT_TRUE(second->makeCurrent());
    // Shows that the deletion did take place in the second context and was not merely skipped.
    EXPECT_FALSE(glIsTexture(secondName));
    // Locals are destroyed in reverse order, so inFirst goes before both contexts, with its own
    // one current.
    ASSERT_TRUE(first->makeCurrent());
}
