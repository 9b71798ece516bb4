#include "pipeline/target_pool.h"

#include <algorithm>
#include <vector>

#include "ffgl/platform.h"

namespace zt::pipeline {

struct SharedTarget {
    void* context;
    int width;
    int height;
    GLenum format;
    int references;
    RenderTarget target;
};

namespace {

// No lock: every call comes from the host's render thread. Records live only
// while held, so the list is empty whenever no instance has GL.
std::vector<SharedTarget*>& pool() {
    static std::vector<SharedTarget*> p;
    return p;
}

bool matches(const SharedTarget& s, void* context, int width, int height) {
    return s.context == context && s.width == width && s.height == height && s.format == GL_RGBA8 &&
           s.target.exists();
}

}  // namespace

SharedTargetSlot::~SharedTargetSlot() {
    // A held canvas needs GL to be given back; owners release in their GL
    // clean-up, so this only matters for an owner that never had GL.
    if (shared_ != nullptr) release();
}

bool SharedTargetSlot::acquire(int width, int height) {
    void* context = ffgl::currentGLContext();
    if (shared_ != nullptr && matches(*shared_, context, width, height)) return true;
    release();
    for (SharedTarget* s : pool()) {
        if (matches(*s, context, width, height)) {
            ++s->references;
            shared_ = s;
            return true;
        }
    }
    auto* s = new SharedTarget{context, width, height, GL_RGBA8, 1, {}};
    if (!s->target.create(width, height, GL_RGBA8)) {
        delete s;
        return false;
    }
    pool().push_back(s);
    shared_ = s;
    return true;
}

void SharedTargetSlot::release() {
    SharedTarget* s = shared_;
    if (s == nullptr) return;
    shared_ = nullptr;
    if (s->references-- > 1) return;
    std::vector<SharedTarget*>& p = pool();
    p.erase(std::remove(p.begin(), p.end(), s), p.end());
    s->target.release();
    delete s;
}

RenderTarget* SharedTargetSlot::target() const { return shared_ ? &shared_->target : nullptr; }

int SharedTargetSlot::referenceCount() const { return shared_ ? shared_->references : 0; }

int sharedTargetCount() { return static_cast<int>(pool().size()); }

}  // namespace zt::pipeline
