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
    // says why in `error`, one clause a person can act on: when the driver
    // made a context of another kind, what it offers instead.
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
    const std::string& vendor() const { return vendor_; }
    const std::string& renderer() const { return renderer_; }
    const std::string& versionText() const { return versionText_; }  // GL_VERSION
    const std::string& glslVersion() const { return glslVersion_; }  // GL_SHADING_LANGUAGE_VERSION

private:
    struct Impl;
    explicit GLContext(std::unique_ptr<Impl> impl);

    // For the context just made current: loads the GL entry points and checks
    // for OpenGL 4.1; empty on success, else why not.
    static std::string loadEntryPoints();
    // Reads the version, profile and strings of the current context.
    void describeCurrent();
    // For a driver that refused the 4.1 core context: what the context it
    // does make offers, made current only for the question, as
    // "OpenGL 3.3 (softpipe, 3.3 (Core Profile) Mesa 22.3.6)"; empty when
    // it makes none. Needs that context current.
    static std::string describeOffered();

    std::unique_ptr<Impl> impl_;
    int major_ = 0;
    int minor_ = 0;
    bool core_ = false;
    std::string vendor_;
    std::string renderer_;
    std::string versionText_;
    std::string glslVersion_;
};

}  // namespace zt::host
