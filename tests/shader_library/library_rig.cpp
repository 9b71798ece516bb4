/*
 * Evaluates GLSL by drawing one small float image in which each case owns a pixel. A run assembles
 * and links the program, uploads the arguments as three RGBA32F textures, draws a quad over a
 * target of the same size and turns the pixels back into a list in case order. Upload, shader
 * fetch and readback share one mapping from case to pixel, so a change to it must reach all three.
 * Both public ways to build a program go through one link helper that reports failure as program 0
 * plus a log. A GL context has to be current throughout.
 */
#include "library_rig.h"

#include <GL/glew.h>

#include <algorithm>

#include "shaders/assembly.h"
#include "shaders/library.h"
#include "shaders/safe_math.h"

namespace zt::ztlib {
namespace {

// The FFGL fragment header of an effect, then the parameter uniforms the
// library reads (maskAt, inertiaP).
const char kHeader[] =
    "\n\t\t#version 410 core\n\t\tout vec4 fragColor;\n\t\tuniform vec2 resolution;\n\t\tuniform float time;\n"
    "\t\tuniform float deltaTime;\n\t\tuniform int frame;\n\t\tuniform float bpm;\n\t\tuniform float phase;\n\t"
    "\n\t\tin vec2 i_uv;\n\t\tuniform sampler2D inputTexture;\n\t"
    "uniform float Scope;\nuniform float Mask_Source;\nuniform float Luma_Key;\nuniform float Inertia;\n";

// The test body lands between this and the tail in a block of its own, so it may declare a name
// such as `cell` again without a clash. R starts at zero, so components the body leaves alone read
// back as 0.
const char kMainHead[] =
    "\nuniform sampler2D zArg0;\nuniform sampler2D zArg1;\nuniform sampler2D zArg2;\n"
    "void main()\n{\n"
    "    ivec2 cell = ivec2( gl_FragCoord.xy );\n"
    "    vec4 A = texelFetch( zArg0, cell, 0 );\n"
    "    vec4 B = texelFetch( zArg1, cell, 0 );\n"
    "    vec4 C = texelFetch( zArg2, cell, 0 );\n"
    "    vec4 R = vec4( 0.0 );\n"
    "    {\n";
const char kMainTail[] = "\n    }\n    fragColor = R;\n}\n";

// A full-screen quad from the vertex index, so no vertex buffer is needed.
const char kVertex[] =
    "#version 410 core\n"
    "uniform vec2 maxUV;\n"
    "out vec2 i_uv;\n"
    "void main()\n"
    "{\n"
    "    vec2 p = vec2( float( gl_VertexID & 1 ), float( gl_VertexID >> 1 ) );\n"
    "    gl_Position = vec4( p * 2.0 - 1.0, 0.0, 1.0 );\n"
    "    i_uv = p * maxUV;\n"
    "}\n";

// Input, mask, argument and empty units must stay distinct, or one sampler would read another's
// texture. All lie below 16, the least number of units GL grants a fragment stage.
constexpr GLint kInputUnit = 0;
constexpr GLint kMaskUnit = 1;
constexpr GLint kArgUnits[3] = {2, 7, 13};
// Nothing is bound here: samplers the test does not feed read as empty
// instead of aliasing the input on unit 0.
constexpr GLint kEmptyUnit = 14;

// The length is 0 when there is no log; the minimum of 1 still gives GL a real buffer to point at.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log;
}

// Returns a shader the caller must delete, or 0 with a log prefixed by its stage. The log is
// fetched before the delete because it goes away with the shader object.
GLuint compileStage(GLenum stage, const std::string& text, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = (stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Linked program or 0 with the log in `error`.
GLuint linkProgram(const std::string& vertex, const std::string& fragment, std::string& error) {
    // `error` is written only on failure. From here on each early return has to delete what was
    // already created, as with the vertex shader when the fragment stage fails.
    GLuint vs = compileStage(GL_VERTEX_SHADER, vertex, error);
    if (vs == 0) return 0;
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragment, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // After linking, the program keeps its own executable, so the shaders can go whether or not
    // the link worked. Detaching first lets the deletes take effect at once instead of waiting for
    // the program.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "link: " + programLog(program);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Acts on the program in use, so glUseProgram must come first. A name the linker dropped as
// unused, or that does not exist, is skipped silently, as is a value without 1 to 4 components.
// Only float uniforms fit: GL rejects these calls for an int such as `frame`.
void setUniform(GLuint program, const std::string& name, const std::vector<float>& v) {
    const GLint loc = glGetUniformLocation(program, name.c_str());
    if (loc < 0) return;
    switch (v.size()) {
        case 1:
            glUniform1f(loc, v[0]);
            break;
        case 2:
            glUniform2f(loc, v[0], v[1]);
            break;
        case 3:
            glUniform3f(loc, v[0], v[1], v[2]);
            break;
        case 4:
            glUniform4f(loc, v[0], v[1], v[2], v[3]);
            break;
        default:
            break;
    }
}

}  // namespace

// The header comes first because #version must precede all other code. The prelude precedes the
// library and the main, since GLSL needs a function declared before it is called, and it is itself
// added without rewriting.
std::string LibraryRig::fragmentSource(const std::string& body, bool rewriteMain) {
    const std::string main = kMainHead + body + kMainTail;
    std::string source = kHeader;
    source += zt::shaders::definitionsBlock({true, true, true, false});
    source += zt::shaders::safeMathPrelude();
    source += zt::shaders::rewriteSafeMath(zt::shaders::commonLibraryText());
    source += rewriteMain ? zt::shaders::rewriteSafeMath(main) : main;
    return source;
}

// An empty string means success, so a failure without any log needs a text of its own.
std::string compileAndLink(const std::string& vertex, const std::string& fragment) {
    std::string error;
    GLuint program = linkProgram(vertex, fragment, error);
    if (program == 0) return error.empty() ? "failed without a log" : error;
    glDeleteProgram(program);
    return {};
}

std::optional<std::vector<Vec4>> LibraryRig::run(const std::string& body, const std::vector<Args>& cases,
                                                 const RunOptions& options, std::string& error) {
    // 600 cases at a row length of 256 give width 256 and height (600 + 255) / 256 = 3, with 88
    // cases in the last row. No cases still give a 1 by 1 image, and the result is then an empty
    // list.
    const int count = static_cast<int>(cases.size());
    const int width = std::max(1, std::min(count, options.rowLength));
    const int height = std::max(1, (count + width - 1) / width);

    GLuint program = linkProgram(kVertex, fragmentSource(body, options.rewriteMain), error);
    if (program == 0) return std::nullopt;

    // One float texture per argument slot, one texel per case.
    std::vector<zt::host::Texture> args;
    // Case i goes to column i % width, row i / width: at width 256, case 300 sits at (44, 1). The
    // shader fetches at its own pixel, so it sees the three arguments of exactly that case.
    for (int slot = 0; slot < 3; ++slot) {
        zt::media::Picture p(width, height);
        for (int i = 0; i < count; ++i) {
            const Vec4& v = cases[static_cast<size_t>(i)][static_cast<size_t>(slot)];
            p.set(i % width, i / width, {v.x, v.y, v.z, v.w});
        }
        args.push_back(zt::host::uploadPicture(p, zt::host::TextureFormat::RGBA32F));
    }
    std::optional<zt::host::Texture> input;
    if (options.input) {
        input = zt::host::uploadPicture(*options.input, zt::host::TextureFormat::RGBA32F, options.inputHardwareWidth,
                                        options.inputHardwareHeight);
    }
    std::optional<zt::host::Texture> mask;
    if (options.maskField) mask = zt::host::uploadPicture(*options.maskField, zt::host::TextureFormat::RGBA32F);

    zt::host::RenderTarget target(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // A pixel the draw failed to cover would read back as -7 rather than as a plausible 0.
    target.clear({-7.0f, -7.0f, -7.0f, -7.0f});

    glUseProgram(program);
    // Every sampler first points at the empty unit; the fed ones are set below.
    GLint uniforms = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        if (type == GL_SAMPLER_2D) glUniform1i(glGetUniformLocation(program, name), kEmptyUnit);
    }
    // GL ignores location -1, so a body that uses neither sampler needs no check here.
    glUniform1i(glGetUniformLocation(program, "inputTexture"), kInputUnit);
    glUniform1i(glGetUniformLocation(program, "maskField"), kMaskUnit);
    for (int slot = 0; slot < 3; ++slot) {
        const std::string name = "zArg" + std::to_string(slot);
        glUniform1i(glGetUniformLocation(program, name.c_str()), kArgUnits[slot]);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(kArgUnits[slot]));
        glBindTexture(GL_TEXTURE_2D, args[static_cast<size_t>(slot)].name());
    }
    glActiveTexture(GL_TEXTURE0 + kEmptyUnit);
    glBindTexture(GL_TEXTURE_2D, 0);

    setUniform(program, "resolution", {static_cast<float>(width), static_cast<float>(height)});
    setUniform(program, "maxUV", {1.0f, 1.0f});
    if (input) {
        glActiveTexture(GL_TEXTURE0 + kInputUnit);
        glBindTexture(GL_TEXTURE_2D, input->name());
        // Replaces the 1, 1 set above: a picture 100 wide in a texture 128 wide gives 0.78125, the
        // share of the texture that holds the picture.
        setUniform(program, "maxUV",
                   {static_cast<float>(input->width()) / static_cast<float>(input->hardwareWidth()),
                    static_cast<float>(input->height()) / static_cast<float>(input->hardwareHeight())});
    }
    if (mask) {
        glActiveTexture(GL_TEXTURE0 + kMaskUnit);
        glBindTexture(GL_TEXTURE_2D, mask->name());
        setUniform(program, "fieldTexel",
                   {1.0f / static_cast<float>(mask->width()), 1.0f / static_cast<float>(mask->height())});
    }
    // Comes after the derived values so that a caller's own maxUV, fieldTexel or resolution wins.
    for (const auto& [name, value] : options.uniforms) setUniform(program, name, value);

    // The quad has no attributes, but a core profile still refuses to draw without a bound vertex
    // array.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glViewport(0, 0, width, height);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glUseProgram(0);
    glDeleteProgram(program);
    // Leaves the units used here empty and unit 0 active, so the next run on this context does not
    // sample these textures.
    for (GLint unit : {kInputUnit, kMaskUnit, kArgUnits[0], kArgUnits[1], kArgUnits[2]}) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);

    const zt::media::Picture out = target.read();
    std::vector<Vec4> results;
    // Stops at count, which drops the unused pixels at the end of the last row.
    for (int i = 0; i < count; ++i) {
        const zt::media::RGBA c = out.at(i % width, i / width);
        results.push_back({c.r, c.g, c.b, c.a});
    }
    return results;
}

}  // namespace zt::ztlib
