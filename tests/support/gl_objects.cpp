#include "tests/support/gl_objects.h"

#include <GL/glew.h>

#include <algorithm>
#include <iterator>

namespace zt::testing {

bool GLObjectCounts::operator==(const GLObjectCounts& o) const {
    return textures == o.textures && framebuffers == o.framebuffers && renderbuffers == o.renderbuffers &&
           programs == o.programs && shaders == o.shaders && buffers == o.buffers && vertexArrays == o.vertexArrays &&
           queries == o.queries;
}

int GLObjectCounts::total() const {
    return textures + framebuffers + renderbuffers + programs + shaders + buffers + vertexArrays + queries;
}

namespace {

// The next name the driver hands out in each namespace, taken and given
// straight back: a name only generated is no object, so nothing is left.
GLuint nextFreeName() {
    GLuint names[5] = {0, 0, 0, 0, 0};
    glGenTextures(1, &names[0]);
    glDeleteTextures(1, &names[0]);
    glGenFramebuffers(1, &names[1]);
    glDeleteFramebuffers(1, &names[1]);
    glGenRenderbuffers(1, &names[2]);
    glDeleteRenderbuffers(1, &names[2]);
    glGenBuffers(1, &names[3]);
    glDeleteBuffers(1, &names[3]);
    glGenVertexArrays(1, &names[4]);
    glDeleteVertexArrays(1, &names[4]);
    GLuint top = *std::max_element(std::begin(names), std::end(names));
    // Programs and shaders share one namespace, queries have their own.
    const GLuint program = glCreateProgram();
    glDeleteProgram(program);
    GLuint query = 0;
    glGenQueries(1, &query);
    glDeleteQueries(1, &query);
    return std::max({top, program, query});
}

}  // namespace

GLObjectCounts countGLObjects() {
    // Drivers that reuse names hand out the lowest free one, which may lie
    // below live ones: a margin above it covers what a test creates at once.
    const GLuint maxName = nextFreeName() + 4096;
    GLObjectCounts c;
    struct Kind {
        GLboolean (*is)(GLuint);
        int GLObjectCounts::*count;
    };
    // GLEW's entry points are variables filled at load time: read them now.
    const Kind kinds[] = {
        {glIsTexture, &GLObjectCounts::textures},        {glIsFramebuffer, &GLObjectCounts::framebuffers},
        {glIsRenderbuffer, &GLObjectCounts::renderbuffers}, {glIsProgram, &GLObjectCounts::programs},
        {glIsShader, &GLObjectCounts::shaders},          {glIsBuffer, &GLObjectCounts::buffers},
        {glIsVertexArray, &GLObjectCounts::vertexArrays}, {glIsQuery, &GLObjectCounts::queries},
    };
    for (const Kind& k : kinds) {
        for (GLuint n = 1; n <= maxName; ++n) {
            if (k.is(n) == GL_TRUE) {
                ++(c.*k.count);
                c.highestName = std::max<uint32_t>(c.highestName, n);
            }
        }
    }
    return c;
}

std::string describe(const GLObjectCounts& c) {
    return "textures " + std::to_string(c.textures) + ", framebuffers " + std::to_string(c.framebuffers) +
           ", renderbuffers " + std::to_string(c.renderbuffers) + ", programs " + std::to_string(c.programs) +
           ", shaders " + std::to_string(c.shaders) + ", buffers " + std::to_string(c.buffers) + ", vertex arrays " +
           std::to_string(c.vertexArrays) + ", queries " + std::to_string(c.queries);
}

}  // namespace zt::testing
