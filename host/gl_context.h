// A headless OpenGL 4.1 core-profile context: Mesa's surfaceless EGL
// platform, no window and no default framebuffer, so everything is drawn into
// framebuffer objects. Several contexts may live at once; they share nothing.
#pragma once

#include <memory>
#include <string>

namespace zthost {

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

    // The EGLContext.
    void* nativeHandle() const;

    // As reported by the context itself (GL_MAJOR_VERSION etc.).
    int majorVersion() const { return major_; }
    int minorVersion() const { return minor_; }
    bool isCoreProfile() const { return core_; }
    const std::string& renderer() const { return renderer_; }

private:
    struct Impl;
    explicit GLContext(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
    int major_ = 0;
    int minor_ = 0;
    bool core_ = false;
    std::string renderer_;
};

}  // namespace zthost
