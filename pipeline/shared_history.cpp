#include "pipeline/shared_history.h"

#include <algorithm>
#include <vector>

#include "ffgl/platform.h"

namespace zt::pipeline {

struct HistorySpares {
    void* context;
    int width;
    int height;
    GLenum format;
    int users;
    std::vector<std::unique_ptr<RenderTarget>> spares;
};

namespace {

// No lock: every call comes from the host's render thread. A record lives
// while a history uses it, so the list is empty whenever no instance holds
// one, and its spares go with its last user.
std::vector<HistorySpares*>& records() {
    static std::vector<HistorySpares*> r;
    return r;
}

HistorySpares* join(int width, int height, GLenum format) {
    void* context = ffgl::currentGLContext();
    for (HistorySpares* r : records()) {
        if (r->context == context && r->width == width && r->height == height && r->format == format) {
            ++r->users;
            return r;
        }
    }
    auto* r = new HistorySpares{context, width, height, format, 1, {}};
    records().push_back(r);
    return r;
}

void leave(HistorySpares* r) {
    if (--r->users > 0) return;
    std::vector<HistorySpares*>& all = records();
    all.erase(std::remove(all.begin(), all.end(), r), all.end());
    delete r;  // and the spares with it
}

}  // namespace

SharedHistory::~SharedHistory() {
    // Owners release in their GL clean-up; this only matters for one that
    // never had GL.
    if (spares_ != nullptr) release();
}

bool SharedHistory::recreate(int width, int height, GLenum format) {
    release();
    latest_ = std::make_unique<RenderTarget>();
    if (!latest_->create(width, height, format)) {
        latest_.reset();
        return false;
    }
    latest_->clear();
    spares_ = join(width, height, format);
    return true;
}

void SharedHistory::release() {
    latest_.reset();
    writing_.reset();
    previous_.reset();
    if (spares_ != nullptr) leave(spares_);
    spares_ = nullptr;
}

const RenderTarget* SharedHistory::beginWrite() {
    if (spares_ == nullptr) return nullptr;
    if (writing_ == nullptr && !spares_->spares.empty()) {
        writing_ = std::move(spares_->spares.back());
        spares_->spares.pop_back();
    }
    if (writing_ == nullptr) {
        auto made = std::make_unique<RenderTarget>();
        if (!made->create(spares_->width, spares_->height, spares_->format)) return nullptr;
        writing_ = std::move(made);
    }
    return writing_.get();
}

void SharedHistory::endWrite() {
    if (writing_ == nullptr) return;
    finish();
    previous_ = std::move(latest_);
    latest_ = std::move(writing_);
    if (warmup > 0) --warmup;
}

void SharedHistory::finish() {
    if (previous_ != nullptr && spares_ != nullptr) spares_->spares.push_back(std::move(previous_));
    previous_.reset();
}

}  // namespace zt::pipeline
