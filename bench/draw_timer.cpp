/*
 * Puts a timed wrapper in front of three GL calls: two by swapping pointers in GLEW's table,
 * glDrawArrays by exporting a definition that is found before the GL library's. timeDraws sets the
 * classifier and the map that the wrappers share; while either is null they only forward.
 * Otherwise a wrapper waits for the GPU, makes the call, waits again and adds the milliseconds
 * under the name the classifier returns. The classifier gets no arguments, so it judges by the GL
 * state still set after the call.
 */
#include "draw_timer.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <chrono>

namespace zt::bench {
namespace {

StageClassifier gClassify = nullptr;
// Not owned: the caller's map must stay alive until timeDraws is called with another map or
// nullptr.
std::map<std::string, double>* gInto = nullptr;

// Instanced draws come through the loader's entry point, not an exported
// symbol: the pointer is swapped for a timed call once the loader has it.
PFNGLDRAWARRAYSINSTANCEDPROC gRealDrawArraysInstanced = nullptr;
PFNGLBLITFRAMEBUFFERPROC gRealBlitFramebuffer = nullptr;
bool gBlitting = false;

void GLAPIENTRY timedDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
    using Clock = std::chrono::steady_clock;
    if (gInto == nullptr || gClassify == nullptr) {
        gRealDrawArraysInstanced(mode, first, count, instances);
        return;
    }
    // Drains work queued earlier, which would otherwise be charged to this draw.
    glFinish();
    const Clock::time_point start = Clock::now();
    gRealDrawArraysInstanced(mode, first, count, instances);
    // Waits for the draw itself. In C++17 the right side of += is evaluated first, so the
    // classifier's own GL queries stay out of the time.
    glFinish();
    (*gInto)[gClassify()] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Blits too: the debris stage copies its canvas to the output with one.
void GLAPIENTRY timedBlitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint u0, GLint v0, GLint u1, GLint v1,
                                     GLbitfield mask, GLenum filter) {
    using Clock = std::chrono::steady_clock;
    if (gInto == nullptr || gClassify == nullptr) {
        gRealBlitFramebuffer(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter);
        return;
    }
    glFinish();
    const Clock::time_point start = Clock::now();
    gRealBlitFramebuffer(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter);
    glFinish();
    // Raised only around the classifier call: a blit uses no program, so the uniforms of the one
    // still bound say nothing about it.
    gBlitting = true;
    (*gInto)[gClassify()] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    gBlitting = false;
}

}  // namespace

void timeDraws(StageClassifier classify, std::map<std::string, double>* into) {
    gClassify = classify;
    gInto = into;
    // Null means the loader has not run yet. Saving the wrapper as the real call would make it
    // call itself without end, so a repeated call changes nothing unless the loader has rewritten
    // the pointer.
    if (__glewDrawArraysInstanced != nullptr && __glewDrawArraysInstanced != &timedDrawArraysInstanced) {
        gRealDrawArraysInstanced = __glewDrawArraysInstanced;
        __glewDrawArraysInstanced = &timedDrawArraysInstanced;
    }
    if (__glewBlitFramebuffer != nullptr && __glewBlitFramebuffer != &timedBlitFramebuffer) {
        gRealBlitFramebuffer = __glewBlitFramebuffer;
        __glewBlitFramebuffer = &timedBlitFramebuffer;
    }
}

bool currentProgramHas(const char* uniform) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The location is -1 for a uniform the linker dropped as unused, so only active ones count.
    return program != 0 && glGetUniformLocation(static_cast<GLuint>(program), uniform) >= 0;
}

bool blitting() { return gBlitting; }

void currentViewport(int& width, int& height) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    width = viewport[2];
    height = viewport[3];
}

}  // namespace zt::bench

extern "C" __attribute__((visibility("default"))) void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    using Fn = void(GLAPIENTRY*)(GLenum, GLint, GLsizei);
    using Clock = std::chrono::steady_clock;
    // RTLD_NEXT skips this definition and finds the library's; calling glDrawArrays by name would
    // re-enter here.
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glDrawArrays"));
    if (zt::bench::gInto == nullptr || zt::bench::gClassify == nullptr) {
        real(mode, first, count);
        return;
    }
    glFinish();
    const Clock::time_point start = Clock::now();
    real(mode, first, count);
    glFinish();
    (*zt::bench::gInto)[zt::bench::gClassify()] +=
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
