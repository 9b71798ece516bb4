// The Windows GLContext: WGL needs a device context, so each GL context gets
// a hidden window of its own (never shown, never painted) whose pixel format
// it is made current with. Everything is still drawn into framebuffer
// objects.
#include "host/gl_context.h"

#include <GL/glew.h>
#include <GL/wglew.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "host/gl_object.h"

namespace zt::host {
namespace {

constexpr char kWindowClass[] = "ZentiTintelHeadlessHost";

std::string winErrorText(const char* what) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s failed (Windows error %lu)", what, static_cast<unsigned long>(GetLastError()));
    return buf;
}

bool registerWindowClass(std::string& error) {
    static std::once_flag once;
    static bool registered = false;
    static std::string failure;
    std::call_once(once, [] {
        WNDCLASSA windowClass = {};
        // One device context per window for its whole life, so the pixel
        // format set on it stays.
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        registered = RegisterClassA(&windowClass) != 0;
        if (!registered) failure = winErrorText("RegisterClassA");
    });
    if (!registered) error = failure;
    return registered;
}

// The device context each live GL context is made current with, so an
// object can be deleted in its own context while another one is current.
// A context missing here has been destroyed.
std::mutex& liveMutex() {
    static std::mutex m;
    return m;
}

std::map<HGLRC, HDC>& liveContexts() {
    static std::map<HGLRC, HDC> contexts;
    return contexts;
}

HDC deviceContextOf(HGLRC context) {
    std::lock_guard<std::mutex> lock(liveMutex());
    auto found = liveContexts().find(context);
    return found == liveContexts().end() ? nullptr : found->second;
}

}  // namespace

struct GLContext::Impl {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;

    ~Impl() {
        if (context != nullptr) {
            {
                std::lock_guard<std::mutex> lock(liveMutex());
                liveContexts().erase(context);
            }
            if (wglGetCurrentContext() == context) wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context);
        }
        if (dc != nullptr) ReleaseDC(window, dc);
        if (window != nullptr) DestroyWindow(window);
    }
};

std::unique_ptr<GLContext> GLContext::create(std::string& error) {
    if (!registerWindowClass(error)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->window = CreateWindowExA(0, kWindowClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    if (impl->window == nullptr) {
        error = winErrorText("CreateWindowExA (is there a display?)");
        return nullptr;
    }
    impl->dc = GetDC(impl->window);
    if (impl->dc == nullptr) {
        error = winErrorText("GetDC");
        return nullptr;
    }

    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int formatIndex = ChoosePixelFormat(impl->dc, &format);
    if (formatIndex == 0 || !SetPixelFormat(impl->dc, formatIndex, &format)) {
        error = winErrorText("ChoosePixelFormat/SetPixelFormat");
        return nullptr;
    }

    // A core profile can only be asked for through an extension function,
    // and extension functions only exist with a context current: a legacy
    // context is made for the look-up and deleted straight after.
    HGLRC legacy = wglCreateContext(impl->dc);
    if (legacy == nullptr || !wglMakeCurrent(impl->dc, legacy)) {
        error = winErrorText("wglCreateContext/wglMakeCurrent (legacy)");
        if (legacy != nullptr) wglDeleteContext(legacy);
        return nullptr;
    }
    auto createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    if (createContextAttribs != nullptr) {
        const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                               4,
                               WGL_CONTEXT_MINOR_VERSION_ARB,
                               1,
                               WGL_CONTEXT_PROFILE_MASK_ARB,
                               WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                               0};
        impl->context = createContextAttribs(impl->dc, nullptr, attribs);
    }
    // Said when the driver refuses 4.1 core: the legacy context shows what it has.
    const std::string offered = impl->context == nullptr ? describeOffered() : std::string();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (createContextAttribs == nullptr) {
        error = offered.empty() ? std::string("wglCreateContextAttribsARB is not available")
                                : "the driver makes no OpenGL 4.1 core context; it offers " + offered;
        return nullptr;
    }
    if (impl->context == nullptr) {
        error = offered.empty() ? winErrorText("wglCreateContextAttribsARB(OpenGL 4.1 core)")
                                : "the driver makes no OpenGL 4.1 core context; it offers " + offered;
        return nullptr;
    }
    if (!wglMakeCurrent(impl->dc, impl->context)) {
        error = winErrorText("wglMakeCurrent");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(liveMutex());
        liveContexts()[impl->context] = impl->dc;
    }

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
    return wglMakeCurrent(impl_->dc, impl_->context) != FALSE;
}

bool GLContext::isCurrent() const { return wglGetCurrentContext() == impl_->context; }

void GLContext::releaseCurrent() { wglMakeCurrent(nullptr, nullptr); }

void* GLContext::nativeHandle() const { return impl_->context; }

namespace detail {

void* currentContext() { return wglGetCurrentContext(); }

bool runWithContext(void* owner, const std::function<void()>& fn) {
    HGLRC previous = wglGetCurrentContext();
    if (owner == previous) {
        if (owner == nullptr) return false;
        fn();
        return true;
    }
    HDC ownerDc = owner == nullptr ? nullptr : deviceContextOf(static_cast<HGLRC>(owner));
    if (ownerDc == nullptr) return false;
    HDC previousDc = wglGetCurrentDC();
    if (!wglMakeCurrent(ownerDc, static_cast<HGLRC>(owner))) return false;
    fn();
    if (previous == nullptr) {
        wglMakeCurrent(nullptr, nullptr);
    } else {
        wglMakeCurrent(previousDc, previous);
    }
    return true;
}

}  // namespace detail
}  // namespace zt::host
