/*
 * Turns stage marks into GPU times: opening a stage closes the query of the one before it, so a
 * stage lasts until the next mark or the report. The report reads the queries used in the frame,
 * adds their milliseconds to running sums and prints the means on the 30th call. passPoint and
 * passReport drive one process-wide object and need the GL context current.
 */
#include "diagnostics/pass_timing.h"

#include <cstdlib>

namespace zt::diagnostics {

namespace {

class GLQueries final : public ElapsedQueries {
public:
    void create(GLuint* names, int count) override { glGenQueries(count, names); }
    void begin(GLuint name) override { glBeginQuery(GL_TIME_ELAPSED, name); }
    void end() override { glEndQuery(GL_TIME_ELAPSED); }
    GLuint64 resultNs(GLuint name) override {
        GLuint64 ns = 0;
        glGetQueryObjectui64v(name, GL_QUERY_RESULT, &ns);
        return ns;
    }
};

GLQueries gGLQueries;

// Read while the library loads: setting the variable later changes nothing.
PassTiming gProcessTiming(std::getenv("FX_PASS_TIMES") != nullptr, gGLQueries, nullptr);

}  // namespace

PassTiming::PassTiming(bool enabled, ElapsedQueries& gpu, std::FILE* out) : enabled_(enabled), gpu_(&gpu), out_(out) {}

void PassTiming::open(PassStage stage) {
    if (!enabled_) return;
    const int k = static_cast<int>(stage);
    if (!queriesCreated_) {
        gpu_->create(queries_, kStages);
        queriesCreated_ = true;
    }
    if (openStage_ >= 0) {
        gpu_->end();
        openStage_ = -1;
    }
    gpu_->begin(queries_[k]);
    // A stage is expected once per frame: beginning its query again replaces the earlier result.
    used_[k] = true;
    openStage_ = k;
}

void PassTiming::report() {
    if (!enabled_) return;
    if (openStage_ >= 0) {
        gpu_->end();
        openStage_ = -1;
    }
    for (int k = 0; k < kStages; ++k) {
        if (!used_[k]) continue;
        // Reading right after the frame blocks on the GPU, so the measurement itself slows the
        // host down. 2500000 ns adds 2.5.
        accumulatedMs_[k] += static_cast<double>(gpu_->resultNs(queries_[k])) / 1000000.0;
        used_[k] = false;
    }
    // Counted within the line only, so a host that runs for years never
    // overflows it.
    if (++frameCount_ < kFramesPerLine) return;
    frameCount_ = 0;
    std::FILE* out = out_ != nullptr ? out_ : stderr;
    std::fputs("passes ms:", out);
    for (int k = 0; k < kStages; ++k) {
        // Divided by 30 even if the stage ran less often: 3 ms in 10 of the frames prints 1.000.
        std::fprintf(out, " %s %.3f", kPassStageNames[k], accumulatedMs_[k] / kFramesPerLine);
        accumulatedMs_[k] = 0.0;
    }
    std::fputc('\n', out);
}

void passPoint(PassStage stage) {
    if (gProcessTiming.enabled()) gProcessTiming.open(stage);
}

void passReport() {
    if (gProcessTiming.enabled()) gProcessTiming.report();
}

}  // namespace zt::diagnostics
