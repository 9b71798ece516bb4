// The host's count of live GL objects, which the soak relies on: it must see
// every kind of object, also after the driver has handed out and taken back
// many names (freed names are not necessarily reused, so live ones climb),
// and the bytes zt bench reports.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/gl_context.h"
#include "host/gl_objects.h"

namespace {

// Each round takes a baseline count, makes one object of each of the eight kinds, counts again,
// then deletes them and counts a third time. The second count must differ from the baseline by one
// per kind and the third must equal it, so objects the context already holds do not matter.
TEST(GLObjectCount, SeesEveryKindAlsoPastManyFreedNames) {
    std::string error;
    const std::unique_ptr<zt::host::GLContext> context = zt::host::GLContext::create(error);
    ASSERT_TRUE(context) << error;
    // Round 0 runs on a fresh context; the second round first makes and frees 40000 textures and
    // 40000 framebuffers in that same context.
    for (int churn : {0, 40000}) {
        SCOPED_TRACE(::testing::Message() << churn << " names freed first");
        // Objects made and deleted, as a long show's render targets are.
        std::vector<GLuint> names(static_cast<size_t>(churn));
        // Generating only reserves a name. The texture object comes into being at its first bind,
        // so without the bind the churn would free bare names and no objects.
        for (GLuint& n : names) {
            glGenTextures(1, &n);
            glBindTexture(GL_TEXTURE_2D, n);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        // At churn 0 the vector is empty and there is nothing to delete.
        if (!names.empty()) glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
        // The vector is reused: textures and framebuffers have separate name spaces, so the old
        // values are simply overwritten.
        for (GLuint& n : names) {
            glGenFramebuffers(1, &n);
            glBindFramebuffer(GL_FRAMEBUFFER, n);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!names.empty()) glDeleteFramebuffers(static_cast<GLsizei>(names.size()), names.data());

        // Taken after the churn, so anything the freed objects might leave behind falls into the
        // baseline and not into the difference.
        const zt::host::GLObjectCounts before = zt::host::countGLObjects();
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
        // A query name becomes an object when the query first begins, so the empty begin and end
        // pair does here what binding does for the others.
        glBeginQuery(GL_TIME_ELAPSED, query);
        glEndQuery(GL_TIME_ELAPSED);
        // Programs and shaders exist from the moment they are created and need no bind.
        const GLuint program = glCreateProgram();
        const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        const zt::host::GLObjectCounts during = zt::host::countGLObjects();

        // Starts from the baseline with its byte totals, which stay put because none of these
        // objects is given storage.
        zt::host::GLObjectCounts expected = before;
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
        // The program is not in use and the shader is attached to nothing, so both go at once.
        // Otherwise GL would only mark them for deletion and the last count would still see them.
        glDeleteProgram(program);
        glDeleteShader(shader);
        EXPECT_EQ(zt::host::countGLObjects(), before);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The bytes zt bench reports as a plugin's GPU memory: each object's storage
// from its size and format, whatever kind of texture holds it, with the
// bindings and the error flag left as they were.
TEST(GLObjectCount, AddsUpTheBytesOfEveryLevelFaceAndSample) {
    std::string error;
    const std::unique_ptr<zt::host::GLContext> context = zt::host::GLContext::create(error);
    ASSERT_TRUE(context) << error;
    struct Case {
        const char* what;
        GLenum target;
        GLenum format;
        int width, height, depth, levels;  // levels: samples for a multisample texture
        uint64_t bytes;  // worked out by hand from the sizes and formats
    };
    // The second row, for example, is 64 * 32 * 8 = 16384 bytes for level 0 plus 32 * 16 * 8 =
    // 4096 for level 1, 20480 in all.
    const Case cases[] = {
        {"RGBA8 target", GL_TEXTURE_2D, GL_RGBA8, 40, 30, 1, 1, 40 * 30 * 4},
        {"RGBA16F with two mip levels", GL_TEXTURE_2D, GL_RGBA16F, 64, 32, 1, 2, 64 * 32 * 8 + 32 * 16 * 8},
        {"RGBA16 target", GL_TEXTURE_2D, GL_RGBA16, 10, 10, 1, 1, 10 * 10 * 8},
        {"RGBA32F target", GL_TEXTURE_2D, GL_RGBA32F, 7, 3, 1, 1, 7 * 3 * 16},
        {"RGBA32UI bit sets", GL_TEXTURE_2D, GL_RGBA32UI, 5, 4, 1, 1, 5 * 4 * 16},
        {"R8 array of 3 layers", GL_TEXTURE_2D_ARRAY, GL_R8, 16, 8, 3, 1, 16 * 8 * 3},
        {"RG16F volume", GL_TEXTURE_3D, GL_RG16F, 4, 4, 4, 1, 4 * 4 * 4 * 4},
        {"RGBA8 cube map", GL_TEXTURE_CUBE_MAP, GL_RGBA8, 8, 8, 1, 1, 6 * 8 * 8 * 4},
        {"RGBA8 of 4 samples", GL_TEXTURE_2D_MULTISAMPLE, GL_RGBA8, 6, 5, 1, 4, 6 * 5 * 4 * 4},
    };
    // The baseline for the whole test. It stays valid after the loop because each case deletes its
    // texture before the next begins.
    const zt::host::GLObjectCounts empty = zt::host::countGLObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(c.target, texture);
        if (c.target == GL_TEXTURE_2D_MULTISAMPLE) {
            glTexImage2DMultisample(c.target, c.levels, c.format, c.width, c.height, GL_TRUE);
        } else if (c.target == GL_TEXTURE_2D || c.target == GL_TEXTURE_CUBE_MAP) {
            // For a cube map this one call allocates all six faces, hence the factor 6 in that
            // row.
            glTexStorage2D(c.target, c.levels, c.format, c.width, c.height);
        } else {
            // Depth means layers for the array and slices for the volume.
            glTexStorage3D(c.target, c.levels, c.format, c.width, c.height, c.depth);
        }
        // Unbound before counting, so the count has to find the texture without the help of a
        // binding.
        glBindTexture(c.target, 0);
        // Stops here if the driver refused the storage, and leaves the error flag clear, so an
        // error seen after the count comes from the count.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const zt::host::GLObjectCounts counts = zt::host::countGLObjects();
        EXPECT_EQ(counts.textures, empty.textures + 1);
        EXPECT_EQ(counts.textureBytes - empty.textureBytes, c.bytes);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Left out by name, as zt bench leaves out its own.
        zt::host::GLObjectNames own;
        // With its name passed in, the live texture must add nothing, which brings the bytes back
        // to the baseline.
        own.textures.push_back(texture);
        EXPECT_EQ(zt::host::countGLObjects(own).textureBytes, empty.textureBytes);
        glDeleteTextures(1, &texture);
    }

    GLuint renderbuffers[2] = {0, 0};
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA16F, 20, 10);
    // The second renderbuffer stays bound on purpose: the binding check below expects to find it.
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 3, 5);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Null data reserves the 1000 bytes without filling them; the size alone is what counts.
    glBufferData(GL_ARRAY_BUFFER, 1000, nullptr, GL_STATIC_DRAW);
    // The host's own bindings, which the count must leave in place.
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    const zt::host::GLObjectCounts counts = zt::host::countGLObjects();
    // 20 * 10 pixels of 8 bytes make 1600, and 3 * 5 pixels of 24 depth plus 8 stencil bits, 4
    // bytes each, make 60: 1660 together.
    EXPECT_EQ(counts.renderbufferBytes - empty.renderbufferBytes, 20u * 10 * 8 + 3 * 5 * 4);
    EXPECT_EQ(counts.bufferBytes - empty.bufferBytes, 1000u);
    // Reads back the three binding points set above; a count that binds objects to query them has
    // to restore each one.
    GLint texture = 0, renderbuffer = 0, arrayBuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    EXPECT_EQ(static_cast<GLuint>(texture), bound);
    EXPECT_EQ(static_cast<GLuint>(renderbuffer), renderbuffers[1]);
    EXPECT_EQ(static_cast<GLuint>(arrayBuffer), buffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteTextures(1, &bound);
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteBuffers(1, &buffer);
}

}  // namespace
