// Owning handle for one GL object name. GL names belong to the context that
// made them, so the handle remembers that context and deletes the name there
// even when another context is current at destruction time.
#pragma once

#include <cstdint>
#include <functional>

namespace zt::host::detail {

// Runs fn with `owner` (an EGLContext or HGLRC) current, then makes the
// previously current context current again. Returns false without running fn
// when the owner context no longer exists (its objects went with it).
bool runWithContext(void* owner, const std::function<void()>& fn);

// The EGLContext (HGLRC) current on this thread, or null.
void* currentContext();

class GLName {
public:
    using Deleter = void (*)(uint32_t name);

    GLName() = default;
    // Takes ownership of `name`, created in the context current now.
    GLName(uint32_t name, Deleter deleter);
    ~GLName();

    GLName(GLName&& other) noexcept;
    GLName& operator=(GLName&& other) noexcept;
    GLName(const GLName&) = delete;
    GLName& operator=(const GLName&) = delete;

    uint32_t get() const { return name_; }
    void reset();

private:
    uint32_t name_ = 0;
    Deleter deleter_ = nullptr;
    void* owner_ = nullptr;
};

}  // namespace zt::host::detail
