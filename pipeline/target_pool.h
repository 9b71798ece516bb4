// Full-size 8-bit canvases shared by the instances of one GL context: each
// instance clears and finishes with a canvas within its own frame, so one
// texture per size and context serves them all.
#pragma once

#include "pipeline/render_target.h"

namespace zt::pipeline {

struct SharedTarget;

// An owner's hold on at most one shared canvas.
class SharedTargetSlot {
public:
    SharedTargetSlot() = default;
    ~SharedTargetSlot();
    SharedTargetSlot(const SharedTargetSlot&) = delete;
    SharedTargetSlot& operator=(const SharedTargetSlot&) = delete;

    // Holds a canvas of this size in the current context, sharing one that
    // exists; false (and empty) when none can be created.
    bool acquire(int width, int height);
    void release();

    bool holds() const { return shared_ != nullptr; }
    RenderTarget* target() const;
    int referenceCount() const;

private:
    SharedTarget* shared_ = nullptr;
};

// Number of canvases in the pool, for tests.
int sharedTargetCount();

}  // namespace zt::pipeline
