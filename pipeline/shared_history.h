// A history a pass reads and writes anew every frame (the stabilised
// picture, the reveal's trail). An instance keeps only its latest entry; the
// entry a frame writes into is borrowed from spares shared by the instances
// of one GL context at that size and format, and the entry it replaces goes
// back once the frame is done with it. Instances are drawn one after another
// on the host's thread, so N instances hold N + 1 entries instead of 2N.
// A pass writes every pixel of its entry (the host hands blending off), so a
// spare's earlier content never shows.
#pragma once

#include <memory>

#include "pipeline/render_target.h"

namespace zt::pipeline {

struct HistorySpares;

class SharedHistory {
public:
    SharedHistory() = default;
    ~SharedHistory();
    SharedHistory(const SharedHistory&) = delete;
    SharedHistory& operator=(const SharedHistory&) = delete;

    // Releases, then makes the latest entry, cleared, and joins the spares
    // of this context, size and format; false (and released) on failure.
    bool recreate(int width, int height, GLenum format);
    void release();
    bool exists() const { return latest_ != nullptr; }

    const RenderTarget& latest() const { return *latest_; }
    // The entry this frame writes, borrowed from the spares (made when there
    // is none); null when none can be made.
    const RenderTarget* beginWrite();
    // What beginWrite() gave becomes the latest entry; the one before stays
    // readable as previous() until finish().
    void endWrite();
    const RenderTarget* previous() const { return previous_.get(); }
    // Gives the previous entry back to the spares.
    void finish();

    // Counts down after each write while positive: the history is real once
    // it reaches 0.
    int warmup = 0;
    float warm() const { return warmup <= 0 ? 1.0f : 0.0f; }

private:
    HistorySpares* spares_ = nullptr;
    std::unique_ptr<RenderTarget> latest_;
    std::unique_ptr<RenderTarget> writing_;
    std::unique_ptr<RenderTarget> previous_;
};

}  // namespace zt::pipeline
