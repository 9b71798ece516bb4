/*
 * Counts GL work by placing wrappers in GLEW's table that add to one shared set of totals and then
 * forward to the saved pointers. glGenTextures adds to the same totals through an exported
 * definition, which counts whether or not the wrappers are installed. The loader must have filled
 * the table before installGLCallCounter runs, since the wrappers forward to what was found there.
 */
#include "gl_call_counter.h"

#include <dlfcn.h>

namespace zt::bench {
namespace {

GLCallCounts gCounts;

PFNGLCOMPILESHADERPROC realCompileShader;
PFNGLGENBUFFERSPROC realGenBuffers;
PFNGLGENFRAMEBUFFERSPROC realGenFramebuffers;
PFNGLGENRENDERBUFFERSPROC realGenRenderbuffers;
PFNGLGENVERTEXARRAYSPROC realGenVertexArrays;
PFNGLGENQUERIESPROC realGenQueries;
PFNGLCREATEPROGRAMPROC realCreateProgram;
PFNGLCREATESHADERPROC realCreateShader;

void GLAPIENTRY countCompileShader(GLuint s) {
    ++gCounts.compiles;
    realCompileShader(s);
}
void GLAPIENTRY countGenBuffers(GLsizei n, GLuint* b) {
    // Adds the number of names requested, so one call for 3 buffers counts 3; deletions are not
    // subtracted.
    gCounts.objects += n;
    realGenBuffers(n, b);
}
void GLAPIENTRY countGenFramebuffers(GLsizei n, GLuint* f) {
    gCounts.objects += n;
    realGenFramebuffers(n, f);
}
void GLAPIENTRY countGenRenderbuffers(GLsizei n, GLuint* r) {
    gCounts.objects += n;
    realGenRenderbuffers(n, r);
}
void GLAPIENTRY countGenVertexArrays(GLsizei n, GLuint* v) {
    gCounts.objects += n;
    realGenVertexArrays(n, v);
}
void GLAPIENTRY countGenQueries(GLsizei n, GLuint* q) {
    gCounts.objects += n;
    realGenQueries(n, q);
}
GLuint GLAPIENTRY countCreateProgram() {
    ++gCounts.objects;
    return realCreateProgram();
}
GLuint GLAPIENTRY countCreateShader(GLenum type) {
    // Creating a shader counts as an object and compiling it as a compile: a program built from
    // two new shaders adds 3 objects and 2 compiles.
    ++gCounts.objects;
    return realCreateShader(type);
}

template <typename F>
void swap(F& slot, F& real, F wrapper) {
    // Keeps the saved pointer when the wrapper is already in place; overwriting it then would make
    // the wrapper forward to itself forever.
    if (slot != wrapper) real = slot;
    slot = wrapper;
}

}  // namespace

void installGLCallCounter() {
    swap(__glewCompileShader, realCompileShader, &countCompileShader);
    swap(__glewGenBuffers, realGenBuffers, &countGenBuffers);
    swap(__glewGenFramebuffers, realGenFramebuffers, &countGenFramebuffers);
    swap(__glewGenRenderbuffers, realGenRenderbuffers, &countGenRenderbuffers);
    swap(__glewGenVertexArrays, realGenVertexArrays, &countGenVertexArrays);
    swap(__glewGenQueries, realGenQueries, &countGenQueries);
    swap(__glewCreateProgram, realCreateProgram, &countCreateProgram);
    swap(__glewCreateShader, realCreateShader, &countCreateShader);
    gCounts = GLCallCounts();
}

GLCallCounts glCallCounts() { return gCounts; }

}  // namespace zt::bench

// glGenTextures is a GL 1.1 entry point, linked directly rather than through
// GLEW's table; the benchmark exports this definition, which a dlopen'ed
// plugin binds to before the GL library's own.
extern "C" __attribute__((visibility("default"))) void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures) {
    using Fn = void(GLAPIENTRY*)(GLsizei, GLuint*);
    // Looked up once, on the first call, past this definition to the next one in the search order.
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glGenTextures"));
    zt::bench::gCounts.objects += n;
    real(n, textures);
}
