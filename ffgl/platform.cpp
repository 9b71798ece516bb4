#include "ffgl/platform.h"

#include <cstdio>
#include <iostream>
#include <vector>

#include "ffgl/gl.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <OpenGL/OpenGL.h>
#else
#include <EGL/egl.h>
#include <GL/glx.h>
#endif

namespace zt::ffgl {

void* currentGLContext() {
#if defined(_WIN32)
    return reinterpret_cast<void*>(wglGetCurrentContext());
#elif defined(__APPLE__)
    return reinterpret_cast<void*>(CGLGetCurrentContext());
#else
    // A host may run on EGL or on GLX; whichever has a context current wins.
    EGLContext egl = eglGetCurrentContext();
    if (egl != EGL_NO_CONTEXT) return reinterpret_cast<void*>(egl);
    return reinterpret_cast<void*>(glXGetCurrentContext());
#endif
}

void debuggerOutput(const std::string& message) {
#if defined(_WIN32)
    OutputDebugStringA(message.c_str());
#else
    std::fputs(message.c_str(), stderr);
#endif
}

namespace {
void (*gHostLog)(char*) = nullptr;
}  // namespace

void setHostLog(void (*log)(char* message)) { gHostLog = log; }

void logMessage(const std::string& message) {
    debuggerOutput(message + "\n");
    std::cout << message << std::endl;
    if (gHostLog != nullptr) {
        // The callback takes a mutable, terminated text; hand it a copy.
        std::vector<char> text(message.begin(), message.end());
        text.push_back('\0');
        gHostLog(text.data());
    }
}

namespace {
enum class LoaderState { NotTried, Loaded, Failed };
LoaderState gLoaderState = LoaderState::NotTried;
}  // namespace

bool ensureGLLoaded() {
    if (gLoaderState == LoaderState::NotTried) {
        glewExperimental = GL_TRUE;
        GLenum result = glewInit();
        bool ok = result == GLEW_OK;
#if !defined(_WIN32) && !defined(__APPLE__)
        // Without an X display GLEW reports that it found no GLX display,
        // after it has loaded every core entry point; that is success for us.
        if (result == GLEW_ERROR_NO_GLX_DISPLAY) ok = GLEW_VERSION_4_1;
#endif
        ok = ok && GLEW_VERSION_4_1;
        gLoaderState = ok ? LoaderState::Loaded : LoaderState::Failed;
    }
    return gLoaderState == LoaderState::Loaded;
}

}  // namespace zt::ffgl
