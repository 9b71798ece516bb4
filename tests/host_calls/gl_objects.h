// Counts the GL objects alive in the current context by probing names, so a
// test can see that a call left nothing behind.
#pragma once

#include <GL/glew.h>

struct GLObjectCounts {
    int textures = 0, buffers = 0, framebuffers = 0, vertexArrays = 0, programs = 0, shaders = 0;
    bool operator==(const GLObjectCounts& o) const {
        return textures == o.textures && buffers == o.buffers && framebuffers == o.framebuffers &&
               vertexArrays == o.vertexArrays && programs == o.programs && shaders == o.shaders;
    }
};

inline GLObjectCounts countGLObjects(GLuint maxName = 4096) {
    GLObjectCounts c;
    for (GLuint n = 1; n <= maxName; ++n) {
        c.textures += glIsTexture(n) == GL_TRUE;
        c.buffers += glIsBuffer(n) == GL_TRUE;
        c.framebuffers += glIsFramebuffer(n) == GL_TRUE;
        c.vertexArrays += glIsVertexArray(n) == GL_TRUE;
        c.programs += glIsProgram(n) == GL_TRUE;
        c.shaders += glIsShader(n) == GL_TRUE;
    }
    return c;
}
