// Per-stage GPU times of the frame, averaged over 30 frames and printed to
// standard error, for developers. Switched by FX_PASS_TIMES as it was when
// the library was loaded; off, every call is one test of a flag.
#pragma once

#include <cstdio>

#include "diagnostics/pass_stages.h"
#include "ffgl/gl.h"

namespace zt::diagnostics {

// The GPU side: one time-elapsed query per stage. Kept apart so the
// averaging can be checked against known times.
class ElapsedQueries {
public:
    virtual ~ElapsedQueries() = default;
    virtual void create(GLuint* names, int count) = 0;
    virtual void begin(GLuint name) = 0;
    virtual void end() = 0;
    // Waits until the GPU has finished what the query measured.
    virtual GLuint64 resultNs(GLuint name) = 0;
};

class PassTiming {
public:
    static constexpr int kStages = static_cast<int>(kPassStages);
    static constexpr int kFramesPerLine = 30;

    // Lines go to `out`, or to standard error when it is null.
    PassTiming(bool enabled, ElapsedQueries& gpu, std::FILE* out);
    PassTiming(const PassTiming&) = delete;
    PassTiming& operator=(const PassTiming&) = delete;

    // Ends the open stage's query and begins this one's; only one
    // time-elapsed query can run at a time.
    void open(PassStage stage);
    // Ends the frame: reads every stage opened since the last report, and
    // every 30th frame prints the means and starts over.
    void report();

    bool enabled() const { return enabled_; }

private:
    bool enabled_;
    ElapsedQueries* gpu_;
    std::FILE* out_;
    // Created in the context current at the first stage opened and kept for
    // the life of the process.
    bool queriesCreated_ = false;
    GLuint queries_[kStages] = {};
    bool used_[kStages] = {};
    double accumulatedMs_[kStages] = {};
    int openStage_ = -1;
    int frameCount_ = 0;  // frames since the last line
};

// The process's pass timing, shared by every instance: a line covers the
// frames of all of them. Render calls PassPoint at the start of each stage
// and PassReport after the last one.
void passPoint(PassStage stage);
void passReport();

}  // namespace zt::diagnostics
