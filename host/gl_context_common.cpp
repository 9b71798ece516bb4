// What the EGL and the WGL GLContext share once their context is current.
#include <GL/glew.h>

#include "host/gl_context.h"

namespace zt::host {

std::string GLContext::loadEntryPoints() {
    // GLEW resolves core entry points only when told to.
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    bool loaded = glew == GLEW_OK;
#if !defined(_WIN32)
    // Without an X display GLEW loads every entry point and then reports that
    // GLX is missing, which is fine here because we never use GLX.
    loaded = loaded || (glew == GLEW_ERROR_NO_GLX_DISPLAY && GLEW_VERSION_4_1);
#endif
    if (!loaded) return std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
    if (!GLEW_VERSION_4_1) return "the context does not provide OpenGL 4.1";
    // Older GLEW probes with queries a core context rejects; start clean.
    while (glGetError() != GL_NO_ERROR) {
    }
    return std::string();
}

namespace {

// glGetString is OpenGL 1.1: callable before any entry point is loaded.
std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

void GLContext::describeCurrent() {
    glGetIntegerv(GL_MAJOR_VERSION, &major_);
    glGetIntegerv(GL_MINOR_VERSION, &minor_);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    core_ = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    vendor_ = glText(GL_VENDOR);
    renderer_ = glText(GL_RENDERER);
    versionText_ = glText(GL_VERSION);
    glslVersion_ = glText(GL_SHADING_LANGUAGE_VERSION);
}

std::string GLContext::describeOffered() {
    const std::string version = glText(GL_VERSION);
    if (version.empty()) return std::string();
    // The text starts "major.minor", whatever the vendor appends.
    const std::string number = version.substr(0, version.find(' '));
    return "OpenGL " + number + " (" + glText(GL_RENDERER) + ", " + version + ")";
}

}  // namespace zt::host
