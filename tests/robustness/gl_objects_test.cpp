// The host's count of live GL objects, which the soak relies on: it must see
// every kind of object, also after the driver has handed out and taken back
// many names (freed names are not necessarily reused, so live ones climb).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/gl_context.h"
#include "tests/support/gl_objects.h"

namespace {

TEST(GLObjectCount, SeesEveryKindAlsoPastManyFreedNames) {
    std::string error;
    const std::unique_ptr<zt::host::GLContext> context = zt::host::GLContext::create(error);
    ASSERT_TRUE(context) << error;
    for (int churn : {0, 40000}) {
        SCOPED_TRACE(::testing::Message() << churn << " names freed first");
        // Objects made and deleted, as a long show's render targets are.
        std::vector<GLuint> names(static_cast<size_t>(churn));
        for (GLuint& n : names) {
            glGenTextures(1, &n);
            glBindTexture(GL_TEXTURE_2D, n);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        for (GLuint& n : names) {
            glGenFramebuffers(1, &n);
            glBindFramebuffer(GL_FRAMEBUFFER, n);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!names.empty()) glDeleteFramebuffers(static_cast<GLsizei>(names.size()), names.data());

        const zt::testing::GLObjectCounts before = zt::testing::countGLObjects();
        GLuint texture = 0, framebuffer = 0, renderbuffer = 0, buffer = 0, vertexArray = 0, query = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glGenQueries(1, &query);
        glBeginQuery(GL_TIME_ELAPSED, query);
        glEndQuery(GL_TIME_ELAPSED);
        const GLuint program = glCreateProgram();
        const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        const zt::testing::GLObjectCounts during = zt::testing::countGLObjects();

        zt::testing::GLObjectCounts expected = before;
        ++expected.textures;
        ++expected.framebuffers;
        ++expected.renderbuffers;
        ++expected.buffers;
        ++expected.vertexArrays;
        ++expected.queries;
        ++expected.programs;
        ++expected.shaders;
        EXPECT_EQ(during, expected);

        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(0);
        glDeleteTextures(1, &texture);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteQueries(1, &query);
        glDeleteProgram(program);
        glDeleteShader(shader);
        EXPECT_EQ(zt::testing::countGLObjects(), before);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace
