#include "host/gl_objects.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace zt::host {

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

// Bytes a texel of a format takes as GL describes it; 0 for a format not
// listed, whose size then comes from its channels' bit counts.
uint64_t bytesPerTexel(GLint format) {
    switch (format) {
        case GL_R8: case GL_STENCIL_INDEX8: return 1;
        case GL_RG8: case GL_R16: case GL_R16F: case GL_DEPTH_COMPONENT16: return 2;
        case GL_RGB8: case GL_SRGB8: return 3;
        case GL_RGBA8: case GL_SRGB8_ALPHA8: case GL_RGB10_A2: case GL_R11F_G11F_B10F: case GL_RG16:
        case GL_RG16F: case GL_R32F: case GL_R32UI: case GL_RGBA8UI: case GL_DEPTH_COMPONENT24:
        case GL_DEPTH24_STENCIL8: case GL_DEPTH_COMPONENT32F: return 4;
        case GL_RGB16F: return 6;
        case GL_RGBA16: case GL_RGBA16F: case GL_RGBA16UI: case GL_RG32F: case GL_RG32UI:
        case GL_DEPTH32F_STENCIL8: return 8;
        case GL_RGB32F: return 12;
        case GL_RGBA32F: case GL_RGBA32UI: case GL_RGBA32I: return 16;
        default: return 0;
    }
}

// The sum of a format's channel sizes, in whole bytes, as the driver reports
// them through `query` for each of the six channel names.
template <typename Query>
uint64_t bytesFromChannels(Query query, const GLenum (&channels)[6]) {
    GLint bits = 0;
    for (GLenum c : channels) {
        GLint b = 0;
        query(c, &b);
        bits += b;
    }
    return static_cast<uint64_t>(bits + 7) / 8;
}

struct TextureKind {
    GLenum target;
    GLenum binding;
};

// Where a texture may be bound, the common kind first.
constexpr TextureKind kTextureKinds[] = {
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE},
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER},
};

// The bytes of one image of a bound texture (a level, or a cube face's).
uint64_t imageBytes(GLenum image, GLint level) {
    GLint width = 0, height = 0, depth = 0, samples = 0, compressed = GL_FALSE, format = 0;
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &width);
    if (width <= 0) return 0;
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_COMPRESSED, &compressed);
    if (compressed == GL_TRUE) {
        GLint size = 0;
        glGetTexLevelParameteriv(image, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        return static_cast<uint64_t>(std::max(size, 0));
    }
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_DEPTH, &depth);
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_SAMPLES, &samples);
    glGetTexLevelParameteriv(image, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
    uint64_t texel = bytesPerTexel(format);
    if (texel == 0) {
        static const GLenum channels[6] = {GL_TEXTURE_RED_SIZE,   GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                           GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_DEPTH_SIZE, GL_TEXTURE_STENCIL_SIZE};
        texel = bytesFromChannels([&](GLenum c, GLint* v) { glGetTexLevelParameteriv(image, level, c, v); }, channels);
    }
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(std::max(height, 1)) *
           static_cast<uint64_t>(std::max(depth, 1)) * static_cast<uint64_t>(std::max(samples, 1)) * texel;
}

// How many levels a texture of the kind may have: asking past them is an
// error.
int levelCount(GLenum target) {
    if (target == GL_TEXTURE_RECTANGLE || target == GL_TEXTURE_2D_MULTISAMPLE ||
        target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
        return 1;
    }
    GLint maxSize = 1;
    glGetIntegerv(target == GL_TEXTURE_3D ? GL_MAX_3D_TEXTURE_SIZE
                  : target == GL_TEXTURE_CUBE_MAP || target == GL_TEXTURE_CUBE_MAP_ARRAY ? GL_MAX_CUBE_MAP_TEXTURE_SIZE
                                                                                         : GL_MAX_TEXTURE_SIZE,
                  &maxSize);
    int levels = 1;
    while ((maxSize >>= 1) > 0) ++levels;
    return levels;
}

// Binds a live texture on the active unit to the kind it was made as and
// adds up every level; the unit's bindings are left as found.
uint64_t textureBytes(GLuint texture) {
    for (const TextureKind& kind : kTextureKinds) {
        GLint previous = 0;
        glGetIntegerv(kind.binding, &previous);
        glBindTexture(kind.target, texture);
        GLint bound = 0;
        glGetIntegerv(kind.binding, &bound);
        if (static_cast<GLuint>(bound) != texture) {
            glGetError();  // the refused binding's own error
            continue;
        }
        uint64_t bytes = 0;
        // A buffer texture's storage is its buffer's, counted with the buffers.
        if (kind.target != GL_TEXTURE_BUFFER) {
            const int levels = levelCount(kind.target);
            const bool cube = kind.target == GL_TEXTURE_CUBE_MAP;
            for (int level = 0; level < levels; ++level) {
                for (int face = 0; face < (cube ? 6 : 1); ++face) {
                    bytes += imageBytes(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : kind.target, level);
                }
            }
        }
        glBindTexture(kind.target, static_cast<GLuint>(previous));
        return bytes;
    }
    return 0;
}

uint64_t renderbufferBytes(GLuint renderbuffer) {
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint width = 0, height = 0, samples = 0, format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    uint64_t texel = bytesPerTexel(format);
    if (texel == 0) {
        static const GLenum channels[6] = {GL_RENDERBUFFER_RED_SIZE,   GL_RENDERBUFFER_GREEN_SIZE,
                                           GL_RENDERBUFFER_BLUE_SIZE,  GL_RENDERBUFFER_ALPHA_SIZE,
                                           GL_RENDERBUFFER_DEPTH_SIZE, GL_RENDERBUFFER_STENCIL_SIZE};
        texel = bytesFromChannels(
            [](GLenum c, GLint* v) { glGetRenderbufferParameteriv(GL_RENDERBUFFER, c, v); }, channels);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) *
           static_cast<uint64_t>(std::max(samples, 1)) * texel;
}

// Any buffer may be bound to any binding point; the copy source is one no
// drawing state depends on.
uint64_t bufferBytes(GLuint buffer) {
    GLint previous = 0;
    glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &previous);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    GLint64 size = 0;
    glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(previous));
    return static_cast<uint64_t>(std::max<GLint64>(size, 0));
}

bool listed(const std::vector<uint32_t>& names, GLuint n) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

const std::vector<uint32_t> kNone;

}  // namespace

GLObjectCounts countGLObjects(const GLObjectNames& leaveOut) {
    // Drivers that reuse names hand out the lowest free one, which may lie
    // below live ones: a margin above it covers what a test creates at once.
    const GLuint maxName = nextFreeName() + 4096;
    GLObjectCounts c;
    struct Kind {
        GLboolean (*is)(GLuint);
        int GLObjectCounts::*count;
        const std::vector<uint32_t>& leftOut;
        uint64_t (*bytes)(GLuint);
        uint64_t GLObjectCounts::*byteCount;
    };
    // GLEW's entry points are variables filled at load time: read them now.
    const Kind kinds[] = {
        {glIsTexture, &GLObjectCounts::textures, leaveOut.textures, textureBytes, &GLObjectCounts::textureBytes},
        {glIsFramebuffer, &GLObjectCounts::framebuffers, leaveOut.framebuffers, nullptr, nullptr},
        {glIsRenderbuffer, &GLObjectCounts::renderbuffers, leaveOut.renderbuffers, renderbufferBytes,
         &GLObjectCounts::renderbufferBytes},
        {glIsProgram, &GLObjectCounts::programs, kNone, nullptr, nullptr},
        {glIsShader, &GLObjectCounts::shaders, kNone, nullptr, nullptr},
        {glIsBuffer, &GLObjectCounts::buffers, leaveOut.buffers, bufferBytes, &GLObjectCounts::bufferBytes},
        {glIsVertexArray, &GLObjectCounts::vertexArrays, kNone, nullptr, nullptr},
        {glIsQuery, &GLObjectCounts::queries, kNone, nullptr, nullptr},
    };
    for (const Kind& k : kinds) {
        for (GLuint n = 1; n <= maxName; ++n) {
            if (k.is(n) != GL_TRUE || listed(k.leftOut, n)) continue;
            ++(c.*k.count);
            c.highestName = std::max<uint32_t>(c.highestName, n);
            if (k.bytes != nullptr) c.*k.byteCount += k.bytes(n);
        }
    }
    return c;
}

std::string describe(const GLObjectCounts& c) {
    char megabytes[64];
    std::snprintf(megabytes, sizeof megabytes, "%.2f MB (%llu bytes)", static_cast<double>(c.bytes()) / 1e6,
                  static_cast<unsigned long long>(c.bytes()));
    return "textures " + std::to_string(c.textures) + ", framebuffers " + std::to_string(c.framebuffers) +
           ", renderbuffers " + std::to_string(c.renderbuffers) + ", programs " + std::to_string(c.programs) +
           ", shaders " + std::to_string(c.shaders) + ", buffers " + std::to_string(c.buffers) + ", vertex arrays " +
           std::to_string(c.vertexArrays) + ", queries " + std::to_string(c.queries) + "; " + megabytes;
}

}  // namespace zt::host
