// A headless OpenGL 4.1 core-profile context: Mesa's surfaceless EGL
// platform, no window and no default framebuffer, so everything is drawn into
// framebuffer objects. On Windows a WGL context on a hidden window of its own
// (gl_context_wgl.cpp). Several contexts may live at once; they share nothing.
#pragma once

#include <memory>
#include <string>

namespace zt::host {

class GLContext {
public:
    // Creates a context and makes it current. On failure returns null and
    // says why in `error`.
    static std::unique_ptr<GLContext> create(std::string& error);
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool makeCurrent() const;
    bool isCurrent() const;
    // Leaves no context current on this thread.
    static void releaseCurrent();

    // The EGLContext (on Windows the HGLRC).
    void* nativeHandle() const;

    // As reported by the context itself (GL_MAJOR_VERSION etc.).
    int majorVersion() const { return major_; }
    int minorVersion() const { return minor_; }
    bool isCoreProfile() const { return core_; }
    const std::string& renderer() const { return renderer_; }

private:
    struct Impl;
    explicit GLContext(std::unique_ptr<Impl> impl);

    // For the context just made current: loads the GL entry points and checks
    // for OpenGL 4.1; empty on success, else why not.
    static std::string loadEntryPoints();
    // Reads the version, profile and renderer of the current context.
    void describeCurrent();

    std::unique_ptr<Impl> impl_;
    int major_ = 0;
    int minor_ = 0;
    bool core_ = false;
    std::string renderer_;
};

}  // namespace zt::host
