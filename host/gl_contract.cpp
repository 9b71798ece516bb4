/*
 * Puts the current OpenGL context into a fixed default state and later compares the context with
 * that state, giving one line of text per difference. enterDefaultState writes the state, and
 * checkContract reads it back through small check functions that share one Report. An empty result
 * means no difference was found. Both need a current context with its entry points loaded and
 * should get the same HostBinding, since the framebuffer and viewport are checked against it.
 * raiseGLError can leave an error pending on purpose, and its code is then passed to checkContract
 * as hostError. A state added to the reset needs its counterpart in the check, and the reverse.
 */
#include "host/gl_contract.h"

#include <GL/glew.h>

#include <cstdio>
#include <iterator>
#include <map>

namespace zt::host {
namespace {

// Pairs a GL constant with its spelling for messages. The names are string literals, so the
// pointers stay valid for the life of the program.
struct Named {
    GLenum value;
    const char* name;
};

// The # operator takes the argument as written, before expansion, so ZT_NAMED(GL_MIN) gives the
// number and the text "GL_MIN". Passing a constant through another macro first would turn the name
// into digits.
#define ZT_NAMED(e) \
    Named { e, #e }

// Texture targets with the query naming what is bound to each on a unit.
constexpr Named kTextureTargets[] = {
    ZT_NAMED(GL_TEXTURE_1D),
    ZT_NAMED(GL_TEXTURE_2D),
    ZT_NAMED(GL_TEXTURE_3D),
    ZT_NAMED(GL_TEXTURE_1D_ARRAY),
    ZT_NAMED(GL_TEXTURE_2D_ARRAY),
    ZT_NAMED(GL_TEXTURE_RECTANGLE),
    ZT_NAMED(GL_TEXTURE_CUBE_MAP),
    ZT_NAMED(GL_TEXTURE_CUBE_MAP_ARRAY),
    ZT_NAMED(GL_TEXTURE_BUFFER),
    ZT_NAMED(GL_TEXTURE_2D_MULTISAMPLE),
    ZT_NAMED(GL_TEXTURE_2D_MULTISAMPLE_ARRAY),
};
// Read by checkTextureUnits, while enterDefaultState binds zero to the targets above. No code
// pairs the two lists by index, but both must cover the same targets, or a binding would be
// checked without being reset.
constexpr Named kTextureBindingQueries[] = {
    ZT_NAMED(GL_TEXTURE_BINDING_1D),
    ZT_NAMED(GL_TEXTURE_BINDING_2D),
    ZT_NAMED(GL_TEXTURE_BINDING_3D),
    ZT_NAMED(GL_TEXTURE_BINDING_1D_ARRAY),
    ZT_NAMED(GL_TEXTURE_BINDING_2D_ARRAY),
    ZT_NAMED(GL_TEXTURE_BINDING_RECTANGLE),
    ZT_NAMED(GL_TEXTURE_BINDING_CUBE_MAP),
    ZT_NAMED(GL_TEXTURE_BINDING_CUBE_MAP_ARRAY),
    ZT_NAMED(GL_TEXTURE_BINDING_BUFFER),
    ZT_NAMED(GL_TEXTURE_BINDING_2D_MULTISAMPLE),
    ZT_NAMED(GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY),
};
// Catches an entry added to one list only. It compares lengths, so a wrong query in a list of the
// right length still compiles.
static_assert(std::size(kTextureTargets) == std::size(kTextureBindingQueries));

// Generic buffer binding points; the element array binding is left out
// because it belongs to the bound vertex array.
struct BufferPoint {
    // The target goes to glBindBuffer and the query to glGetIntegerv. They are kept apart because
    // most binding points use a different constant for each.
    GLenum target;
    Named query;
};
// For the copy read, copy write and texture entries, one constant serves as both target and query.
const BufferPoint kBufferPoints[] = {
    {GL_ARRAY_BUFFER, ZT_NAMED(GL_ARRAY_BUFFER_BINDING)},
    {GL_UNIFORM_BUFFER, ZT_NAMED(GL_UNIFORM_BUFFER_BINDING)},
    {GL_PIXEL_PACK_BUFFER, ZT_NAMED(GL_PIXEL_PACK_BUFFER_BINDING)},
    {GL_PIXEL_UNPACK_BUFFER, ZT_NAMED(GL_PIXEL_UNPACK_BUFFER_BINDING)},
    {GL_DRAW_INDIRECT_BUFFER, ZT_NAMED(GL_DRAW_INDIRECT_BUFFER_BINDING)},
    {GL_COPY_READ_BUFFER, ZT_NAMED(GL_COPY_READ_BUFFER)},
    {GL_COPY_WRITE_BUFFER, ZT_NAMED(GL_COPY_WRITE_BUFFER)},
    {GL_TEXTURE_BUFFER, ZT_NAMED(GL_TEXTURE_BUFFER)},
    {GL_TRANSFORM_FEEDBACK_BUFFER, ZT_NAMED(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING)},
};

// Searched from the top by enumName. GL reuses small numbers, so 0 prints as GL_ZERO and 1 as
// GL_ONE; pass only values that really are enums, not counts or object names.
constexpr Named kEnumNames[] = {
    ZT_NAMED(GL_FUNC_ADD),
    ZT_NAMED(GL_FUNC_SUBTRACT),
    ZT_NAMED(GL_FUNC_REVERSE_SUBTRACT),
    ZT_NAMED(GL_MIN),
    ZT_NAMED(GL_MAX),
    ZT_NAMED(GL_ZERO),
    ZT_NAMED(GL_ONE),
    ZT_NAMED(GL_SRC_COLOR),
    ZT_NAMED(GL_ONE_MINUS_SRC_COLOR),
    ZT_NAMED(GL_SRC_ALPHA),
    ZT_NAMED(GL_ONE_MINUS_SRC_ALPHA),
    ZT_NAMED(GL_DST_ALPHA),
    ZT_NAMED(GL_ONE_MINUS_DST_ALPHA),
    ZT_NAMED(GL_DST_COLOR),
    ZT_NAMED(GL_ONE_MINUS_DST_COLOR),
    ZT_NAMED(GL_CONSTANT_COLOR),
    ZT_NAMED(GL_CONSTANT_ALPHA),
    ZT_NAMED(GL_CW),
    ZT_NAMED(GL_CCW),
    ZT_NAMED(GL_POINT),
    ZT_NAMED(GL_LINE),
    ZT_NAMED(GL_FILL),
    ZT_NAMED(GL_INVALID_ENUM),
    ZT_NAMED(GL_INVALID_VALUE),
    ZT_NAMED(GL_INVALID_OPERATION),
    ZT_NAMED(GL_INVALID_FRAMEBUFFER_OPERATION),
    ZT_NAMED(GL_OUT_OF_MEMORY),
    ZT_NAMED(GL_STACK_OVERFLOW),
    ZT_NAMED(GL_STACK_UNDERFLOW),
};

#undef ZT_NAMED

std::string enumName(GLint value) {
    for (const Named& n : kEnumNames) {
        if (static_cast<GLint>(n.value) == value) return n.name;
    }
    // Values outside the table are printed as hex with at least four digits: GL_COPY becomes
    // "0x1503". A full 32-bit value takes 10 characters and the terminator, which fits in 16.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(value));
    return buf;
}

// For queries that return a single value; one that writes more, such as GL_VIEWPORT, would overrun
// v. A rejected query leaves v at 0 and an error pending, which the last drain in checkContract
// reports.
GLint getInt(GLenum pname) {
    GLint v = 0;
    glGetIntegerv(pname, &v);
    return v;
}

std::string onOff(bool on) { return on ? "on" : "off"; }

// GL keeps reporting errors until every flag is read; bounded in case a lost
// context reports forever.
std::vector<GLenum> drainErrors() {
    // Kept in the order GL returns them, because checkContract looks for the host's own error at
    // the front.
    std::vector<GLenum> errors;
    for (int i = 0; i < 32; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        errors.push_back(e);
    }
    return errors;
}

// Collects the lines of one check. The expect methods add a line only when the value differs, so a
// context in the default state leaves the list empty.
class Report {
public:
    void mismatch(const std::string& what, const std::string& got, const std::string& expected) {
        lines_.push_back(what + " is " + got + ", expected " + expected);
    }
    void expectInt(const char* name, GLint got, GLint expected) {
        if (got != expected) mismatch(name, std::to_string(got), std::to_string(expected));
    }
    void expectEnum(const char* name, GLint got, GLenum expected) {
        if (got != static_cast<GLint>(expected)) mismatch(name, enumName(got), enumName(static_cast<GLint>(expected)));
    }
    void expectOff(GLenum cap, const char* name) {
        if (glIsEnabled(cap)) mismatch(name, "on", "off");
    }
    void add(std::string line) { lines_.push_back(std::move(line)); }

    // State that exists once per draw buffer: one line per distinct wrong
    // value, listing the draw buffers that hold it.
    template <typename Get>
    void perDrawBuffer(const char* name, GLint drawBuffers, const std::string& expected, Get get) {
        // Maps each wrong value to the draw buffers that hold it. With blending on in buffers 0
        // and 2, wrong["on"] becomes "0,2" and the line reads "GL_BLEND (draw buffers 0,2) is on,
        // expected off". Values are compared as text, so get must format them exactly like
        // expected.
        std::map<std::string, std::string> wrong;
        for (GLint i = 0; i < drawBuffers; ++i) {
            const std::string got = get(static_cast<GLuint>(i));
            if (got == expected) continue;
            std::string& buffers = wrong[got];
            buffers += (buffers.empty() ? "" : ",") + std::to_string(i);
        }
        for (const auto& [got, buffers] : wrong) {
            mismatch(std::string(name) + " (draw buffers " + buffers + ")", got, expected);
        }
    }

    // Moves the lines out, so call it last.
    std::vector<std::string> take() { return std::move(lines_); }

private:
    std::vector<std::string> lines_;
};

void checkTextureUnits(Report& report) {
    // Read before the loop below changes the active unit. If unit 3 was left active, the line says
    // GL_TEXTURE3, expected GL_TEXTURE0.
    const GLint active = getInt(GL_ACTIVE_TEXTURE);
    if (active != GL_TEXTURE0) {
        report.mismatch("GL_ACTIVE_TEXTURE", "GL_TEXTURE" + std::to_string(active - GL_TEXTURE0), "GL_TEXTURE0");
    }

    const GLint units = getInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint unit = 0; unit < units; ++unit) {
        // The texture binding queries answer for the active unit only, so each unit has to be made
        // active in turn.
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        const std::string prefix = "texture unit " + std::to_string(unit) + ": ";
        for (const Named& query : kTextureBindingQueries) {
            const GLint bound = getInt(query.value);
            if (bound != 0) report.mismatch(prefix + query.name, std::to_string(bound), "0");
        }
        GLint sampler = 0;
        glGetIntegeri_v(GL_SAMPLER_BINDING, static_cast<GLuint>(unit), &sampler);
        if (sampler != 0) report.mismatch(prefix + "GL_SAMPLER_BINDING", std::to_string(sampler), "0");
    }
    // Puts back the unit that was active on entry, so the check leaves this state as it found it.
    glActiveTexture(static_cast<GLenum>(active));
}

void checkBuffers(Report& report) {
    for (const BufferPoint& point : kBufferPoints) report.expectInt(point.query.name, getInt(point.query.value), 0);

    const GLint vertexArray = getInt(GL_VERTEX_ARRAY_BINDING);
    report.expectInt("GL_VERTEX_ARRAY_BINDING", vertexArray, 0);
    // With a plugin's vertex array still bound, the element binding is that
    // array's own business; the line above already reports it.
    if (vertexArray == 0) {
        report.expectInt("GL_ELEMENT_ARRAY_BUFFER_BINDING", getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    }

    // The indexed uniform slots are separate from the generic GL_UNIFORM_BUFFER binding checked
    // above: binding 0 to the generic point leaves them filled.
    const GLint uniformSlots = getInt(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    for (GLint i = 0; i < uniformSlots; ++i) {
        GLint bound = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(i), &bound);
        if (bound != 0) {
            report.mismatch("GL_UNIFORM_BUFFER_BINDING[" + std::to_string(i) + "]", std::to_string(bound), "0");
        }
    }
    report.expectInt("GL_TRANSFORM_FEEDBACK_BINDING", getInt(GL_TRANSFORM_FEEDBACK_BINDING), 0);
}

void checkRasterState(Report& report) {
    const GLint drawBuffers = getInt(GL_MAX_DRAW_BUFFERS);
    report.perDrawBuffer("GL_BLEND", drawBuffers, "off", [](GLuint i) { return onOff(glIsEnabledi(GL_BLEND, i)); });
    const Named blendQueries[] = {{GL_BLEND_EQUATION_RGB, "GL_BLEND_EQUATION_RGB"},
                                  {GL_BLEND_EQUATION_ALPHA, "GL_BLEND_EQUATION_ALPHA"},
                                  {GL_BLEND_SRC_RGB, "GL_BLEND_SRC_RGB"},
                                  {GL_BLEND_SRC_ALPHA, "GL_BLEND_SRC_ALPHA"},
                                  {GL_BLEND_DST_RGB, "GL_BLEND_DST_RGB"},
                                  {GL_BLEND_DST_ALPHA, "GL_BLEND_DST_ALPHA"}};
    // Matched to blendQueries by index, so keep the order. The values are those set by
    // glBlendEquation and glBlendFunc in enterDefaultState: add, with source ONE and destination
    // ZERO.
    const GLenum blendExpected[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ZERO, GL_ZERO};
    for (size_t q = 0; q < std::size(blendQueries); ++q) {
        const GLenum pname = blendQueries[q].value;
        report.perDrawBuffer(blendQueries[q].name, drawBuffers, enumName(static_cast<GLint>(blendExpected[q])),
                             [pname](GLuint i) {
                                 GLint v = 0;
                                 glGetIntegeri_v(pname, i, &v);
                                 return enumName(v);
                             });
    }
    report.perDrawBuffer("GL_COLOR_WRITEMASK", drawBuffers, "(1, 1, 1, 1)", [](GLuint i) {
        // Starts at the expected value, so a rejected query adds no false mismatch here and shows
        // up as an error in the last drain instead. The polygon mode and depth mask below do the
        // same.
        GLboolean m[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleani_v(GL_COLOR_WRITEMASK, i, m);
        char buf[32];
        std::snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", m[0] ? 1 : 0, m[1] ? 1 : 0, m[2] ? 1 : 0, m[3] ? 1 : 0);
        return std::string(buf);
    });

    report.expectOff(GL_CULL_FACE, "GL_CULL_FACE");
    report.expectEnum("GL_FRONT_FACE", getInt(GL_FRONT_FACE), GL_CCW);
    // Core profiles answer front and back alike; read both to be safe.
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    report.expectEnum("GL_POLYGON_MODE", polygonMode[0], GL_FILL);
    report.expectOff(GL_DEPTH_TEST, "GL_DEPTH_TEST");
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    if (!depthMask) report.mismatch("GL_DEPTH_WRITEMASK", "GL_FALSE", "GL_TRUE");
    report.expectOff(GL_SCISSOR_TEST, "GL_SCISSOR_TEST");
    report.expectOff(GL_COLOR_LOGIC_OP, "GL_COLOR_LOGIC_OP");
    report.expectEnum("GL_LOGIC_OP_MODE", getInt(GL_LOGIC_OP_MODE), GL_COPY);
}

void checkHostBinding(Report& report, const HostBinding& binding) {
    // Both bindings are compared with the one framebuffer, because enterDefaultState binds it to
    // GL_FRAMEBUFFER, which sets draw and read together.
    const auto fbo = static_cast<GLint>(binding.framebuffer);
    report.expectInt("GL_DRAW_FRAMEBUFFER_BINDING", getInt(GL_DRAW_FRAMEBUFFER_BINDING), fbo);
    report.expectInt("GL_READ_FRAMEBUFFER_BINDING", getInt(GL_READ_FRAMEBUFFER_BINDING), fbo);
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    const ffgl::ViewportRecord& e = binding.viewport;
    // Uses the same casts to GLint as the glViewport call, so the comparison is with the numbers
    // GL was given.
    if (v[0] != static_cast<GLint>(e.x) || v[1] != static_cast<GLint>(e.y) ||
        v[2] != static_cast<GLint>(e.width) || v[3] != static_cast<GLint>(e.height)) {
        auto text = [](long x, long y, long w, long h) {
            // Four longs of up to 20 characters, 8 of punctuation and the terminator make 89,
            // within the 96.
            char buf[96];
            std::snprintf(buf, sizeof buf, "(%ld, %ld, %ld, %ld)", x, y, w, h);
            return std::string(buf);
        };
        report.mismatch("GL_VIEWPORT", text(v[0], v[1], v[2], v[3]), text(e.x, e.y, e.width, e.height));
    }
}

}  // namespace

void enterDefaultState(const HostBinding& binding) {
    glUseProgram(0);
    glBindProgramPipeline(0);

    const GLint units = getInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint unit = 0; unit < units; ++unit) {
        // glBindTexture acts on the active unit, whereas glBindSampler takes the unit number. The
        // loop ends on the last unit, so unit 0 is selected again afterwards.
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        for (const Named& target : kTextureTargets) glBindTexture(target.value, 0);
        glBindSampler(static_cast<GLuint>(unit), 0);
    }
    glActiveTexture(GL_TEXTURE0);

    glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    // Must come before the element buffer is unbound: that binding is stored in the bound vertex
    // array, and the call would otherwise alter whichever array was still bound.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (const BufferPoint& point : kBufferPoints) glBindBuffer(point.target, 0);
    const GLint uniformSlots = getInt(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    for (GLint i = 0; i < uniformSlots; ++i) glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);

    // The calls without an index set blending and the color mask for all draw buffers at once,
    // which is what the check reads back one by one.
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_COPY);

    glBindFramebuffer(GL_FRAMEBUFFER, binding.framebuffer);
    const ffgl::ViewportRecord& v = binding.viewport;
    glViewport(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
               static_cast<GLsizei>(v.height));
    // Drops errors left from earlier or raised by the reset itself, so that a later checkContract
    // does not report them.
    drainErrors();
}

// Leaves the given error pending by making a call that GL must reject. A rejected call changes
// nothing else, so the default state survives. For any other code it makes no GL call and returns
// false.
bool raiseGLError(uint32_t error) {
    switch (error) {
        case GL_INVALID_ENUM:
            glEnable(0);
            return true;
        case GL_INVALID_VALUE:
            // A negative size is an invalid value, and the current viewport stays as it was.
            glViewport(0, 0, -1, -1);
            return true;
        case GL_INVALID_OPERATION:
            glEndQuery(GL_TIME_ELAPSED);  // no query is running
            return true;
        default:
            return false;
    }
}

std::vector<std::string> checkContract(const HostBinding& binding, uint32_t hostError) {
    Report report;
    // Errors first: they belong to the plugin, and the queries below must not
    // be blamed for them or mask them. GL keeps the first error until it is
    // read, so the host's own comes first when it survived the call.
    std::vector<GLenum> errors = drainErrors();
    // Zero means the host left no error pending. Otherwise its error should still be first: with
    // GL_INVALID_VALUE planted and GL_INVALID_VALUE, GL_INVALID_ENUM drained, the first is removed
    // and only GL_INVALID_ENUM is reported. If the front is missing or different, the host's error
    // counts as cleared and whatever was drained is reported as well.
    if (hostError != 0) {
        if (errors.empty() || errors.front() != hostError) {
            report.add("the host's pending " + enumName(static_cast<GLint>(hostError)) + " was cleared");
        } else {
            // Removes one entry only, so a further error with the same code is still reported.
            errors.erase(errors.begin());
        }
    }
    for (GLenum e : errors) report.add("GL error pending: " + enumName(static_cast<GLint>(e)));

    report.expectInt("GL_CURRENT_PROGRAM", getInt(GL_CURRENT_PROGRAM), 0);
    report.expectInt("GL_PROGRAM_PIPELINE_BINDING", getInt(GL_PROGRAM_PIPELINE_BINDING), 0);
    checkTextureUnits(report);
    checkBuffers(report);
    checkRasterState(report);
    checkHostBinding(report, binding);

    for (GLenum e : drainErrors()) {
        report.add("contract check raised " + enumName(static_cast<GLint>(e)) + " itself (host bug)");
    }
    return report.take();
}

}  // namespace zt::host
