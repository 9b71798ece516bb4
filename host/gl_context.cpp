/*
 * Creates headless OpenGL 4.1 core contexts through EGL, with no surface behind them, and runs
 * functions under a chosen context. Creation goes in a fixed order: shared display, bound API,
 * config, context, making it current, loading entry points, describing it. A step that fails
 * returns null with a reason in error, and the Impl destructor gives back what was already made.
 * On success the new context stays current on the calling thread. The functions in detail work on
 * raw context handles and find the display through the process-wide instance.
 */
#include "host/gl_context.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>
#include <sstream>
#include <utility>

#include "host/gl_object.h"

namespace zt::host {
namespace {

// eglGetError reports the thread's most recent EGL call and resets the code, so this has to run
// straight after the call that failed.
std::string eglErrorText(const char* what) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
    return buf;
}

// Extension strings are space-separated tokens; a substring match would take
// EGL_KHR_foo_bar for EGL_KHR_foo.
bool hasExtension(const char* list, const std::string& name) {
    // eglQueryString returns null when it fails, which counts here as having no extensions.
    if (list == nullptr) return false;
    std::istringstream tokens(list);
    std::string token;
    while (tokens >> token) {
        if (token == name) return true;
    }
    return false;
}

// One display for the whole process, initialised on first use and never
// terminated: eglTerminate unloads the driver, so every later context would
// load it again, and whatever the driver still held in its globals would turn
// into leak reports under LeakSanitizer. All contexts hang off this display.
class Display {
public:
    // The display, initialising it on first use; null with a reason on failure.
    static Display* acquire(std::string& error) {
        std::lock_guard<std::mutex> lock(mutex());
        // The lock spans both the test and the store, so two threads cannot initialise the display
        // twice. A failed create leaves the pointer null, and the next acquire tries again.
        if (instance() == nullptr) instance() = create(error);
        return instance();
    }

    // The display if some context has initialised it.
    static Display* existing() {
        // Unlike acquire, this never initialises anything; runWithContext takes null to mean that
        // there is no context to switch to.
        std::lock_guard<std::mutex> lock(mutex());
        return instance();
    }

    EGLDisplay handle() const { return handle_; }
    bool noConfigContext() const { return noConfigContext_; }

private:
    static Display* create(std::string& error) {
        // Client extensions can be queried before any display exists. The display's own list is
        // only available after eglInitialize, hence the second query below.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless missing)";
            return nullptr;
        }
        // eglGetProcAddress may return a non-null pointer even for a function that is not
        // supported, so the extension check above is needed as well as the null test.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr) {
            error = "eglGetPlatformDisplayEXT is not available";
            return nullptr;
        }
        EGLDisplay handle = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (handle == EGL_NO_DISPLAY) {
            error = eglErrorText("eglGetPlatformDisplayEXT(surfaceless)");
            return nullptr;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(handle, &major, &minor)) {
            error = eglErrorText("eglInitialize");
            return nullptr;
        }
        const char* extensions = eglQueryString(handle, EGL_EXTENSIONS);
        if (!hasExtension(extensions, "EGL_KHR_create_context") ||
            !hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
            error = "EGL display lacks EGL_KHR_create_context or EGL_KHR_surfaceless_context";
            // Terminating is possible here because the display has not been published yet and no
            // context from this code hangs off it.
            eglTerminate(handle);
            return nullptr;
        }
        // Never deleted: the static pointer keeps it for the life of the process, so the raw
        // pointers held by each Impl stay valid.
        auto* display = new Display();
        display->handle_ = handle;
        display->noConfigContext_ = hasExtension(extensions, "EGL_KHR_no_config_context");
        return display;
    }

    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    // Returned by reference so that acquire can store into it; read or write it only while holding
    // mutex().
    static Display*& instance() {
        static Display* d = nullptr;
        return d;
    }

    EGLDisplay handle_ = EGL_NO_DISPLAY;
    bool noConfigContext_ = false;
};

}  // namespace

// Owns the context but only borrows the display, which outlives it.
struct GLContext::Impl {
    Display* display = nullptr;
    EGLContext context = EGL_NO_CONTEXT;

    // Asks a driver that refused OpenGL 4.1 core for the best context it does
    // make, newest core profile first, then whatever it makes by default, and
    // describes it; empty when it makes none. Leaves no context current.
    static std::string describeOffered(EGLDisplay display, EGLConfig config) {
        const std::pair<EGLint, EGLint> versions[] = {{4, 0}, {3, 3}, {3, 2}};
        std::string offered;
        auto tryContext = [&](const EGLint* attributes) {
            EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
            if (context == EGL_NO_CONTEXT) return;
            if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                // Qualified because Impl's function of the same name would hide it. It is called
                // while the trial context is current, and an empty result sends the loop on to the
                // next version.
                offered = GLContext::describeOffered();
                // EGL puts off destroying a context that is still current, so it is released
                // before eglDestroyContext.
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroyContext(display, context);
        };
        for (const auto& [major, minor] : versions) {
            const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,       major,
                                         EGL_CONTEXT_MINOR_VERSION,       minor,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
            tryContext(attributes);
            if (!offered.empty()) return offered;
        }
        const EGLint byDefault[] = {EGL_NONE};
        tryContext(byDefault);
        return offered;
    }

    ~Impl() {
        // Creation may have stopped before a context was made; then there is nothing to give back.
        if (context == EGL_NO_CONTEXT) return;
        // Only this context is released, so destroying one object leaves a different context
        // current on the thread undisturbed.
        if (eglGetCurrentContext() == context) {
            eglMakeCurrent(display->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display->handle(), context);
    }
};

std::unique_ptr<GLContext> GLContext::create(std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->display = Display::acquire(error);
    if (!impl->display) return nullptr;
    EGLDisplay display = impl->display->handle();

    // The bound API is per-thread state and starts as OpenGL ES; without this call
    // eglCreateContext would not make a desktop OpenGL context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = eglErrorText("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }

    // With EGL_KHR_no_config_context this value goes straight to eglCreateContext; otherwise a
    // real config must replace it.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!impl->display->noConfigContext()) {
        // The surface type is named because EGL's default asks for window configs, although no
        // pbuffer is ever created here.
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                        EGL_NONE};
        EGLint count = 0;
        // eglChooseConfig can succeed with no match, so count is tested as well as the result.
        if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
            error = eglErrorText("eglChooseConfig");
            return nullptr;
        }
    }

    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     4,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     1,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    impl->context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (impl->context == EGL_NO_CONTEXT) {
        // The error text is taken first, because the trial contexts below make EGL calls that
        // overwrite the code. It is replaced only when the driver offers something else.
        error = eglErrorText("eglCreateContext(OpenGL 4.1 core)");
        const std::string offered = Impl::describeOffered(display, config);
        if (!offered.empty()) error = "the driver makes no OpenGL 4.1 core context; it offers " + offered;
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->context)) {
        error = eglErrorText("eglMakeCurrent(surfaceless)");
        return nullptr;
    }

    // Runs after eglMakeCurrent because loading needs a current context; an empty text means
    // success.
    const std::string notLoaded = loadEntryPoints();
    if (!notLoaded.empty()) {
        error = notLoaded;
        return nullptr;
    }

    auto context = std::unique_ptr<GLContext>(new GLContext(std::move(impl)));
    context->describeCurrent();
    return context;
}

GLContext::GLContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GLContext::~GLContext() = default;

bool GLContext::makeCurrent() const {
    if (isCurrent()) return true;
    return eglMakeCurrent(impl_->display->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context) == EGL_TRUE;
}

bool GLContext::isCurrent() const { return eglGetCurrentContext() == impl_->context; }

// Acts on whatever context the calling thread has current, whether or not a GLContext made it;
// with none current it does nothing.
void GLContext::releaseCurrent() {
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void* GLContext::nativeHandle() const { return impl_->context; }

namespace detail {

void* currentContext() { return eglGetCurrentContext(); }

// Returns true only if fn ran. Afterwards the thread has its earlier context, display and surfaces
// back, so callers need not save them.
bool runWithContext(void* owner, const std::function<void()>& fn) {
    EGLContext previous = eglGetCurrentContext();
    // If owner is already current no switch is needed. Two null handles also compare equal, and
    // that case is refused because fn would have no context.
    if (owner == previous) {
        if (owner == EGL_NO_CONTEXT) return false;
        fn();
        return true;
    }
    Display* display = Display::existing();
    if (display == nullptr || owner == EGL_NO_CONTEXT) return false;
    // The earlier context may belong to another display and have surfaces, so all of these are
    // read before the switch replaces them.
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
    // Fails (EGL_BAD_CONTEXT) once the owner has been destroyed.
    if (!eglMakeCurrent(display->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(owner))) {
        return false;
    }
    fn();
    // With no earlier context, eglGetCurrentDisplay gave EGL_NO_DISPLAY, which cannot be used to
    // restore; the release goes through the shared display instead.
    if (previous == EGL_NO_CONTEXT) {
        eglMakeCurrent(display->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    } else {
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previous);
    }
    return true;
}

}  // namespace detail
}  // namespace zt::host
