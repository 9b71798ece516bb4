#include "diagnostics/pass_timing.h"

#include <cstdlib>

namespace zt {

namespace {

class GLQueries final : public ElapsedQueries {
public:
    void Create(GLuint* names, int count) override { glGenQueries(count, names); }
    void Begin(GLuint name) override { glBeginQuery(GL_TIME_ELAPSED, name); }
    void End() override { glEndQuery(GL_TIME_ELAPSED); }
    GLuint64 ResultNs(GLuint name) override {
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

void PassTiming::Open(PassStage stage) {
    if (!enabled_) return;
    const int k = static_cast<int>(stage);
    if (!queriesCreated_) {
        gpu_->Create(queries_, kStages);
        queriesCreated_ = true;
    }
    if (openStage_ >= 0) {
        gpu_->End();
        openStage_ = -1;
    }
    gpu_->Begin(queries_[k]);
    used_[k] = true;
    openStage_ = k;
}

void PassTiming::Report() {
    if (!enabled_) return;
    if (openStage_ >= 0) {
        gpu_->End();
        openStage_ = -1;
    }
    for (int k = 0; k < kStages; ++k) {
        if (!used_[k]) continue;
        accumulatedMs_[k] += static_cast<double>(gpu_->ResultNs(queries_[k])) / 1000000.0;
        used_[k] = false;
    }
    // Counted within the line only, so a host that runs for years never
    // overflows it.
    if (++frameCount_ < kFramesPerLine) return;
    frameCount_ = 0;
    double mean[kStages];
    for (int k = 0; k < kStages; ++k) {
        mean[k] = accumulatedMs_[k] / kFramesPerLine;
        accumulatedMs_[k] = 0.0;
    }
    std::fprintf(out_ != nullptr ? out_ : stderr,
                 "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
                 mean[0], mean[1], mean[2], mean[3], mean[4], mean[5], mean[6], mean[7]);
}

void PassPoint(PassStage stage) {
    if (gProcessTiming.enabled()) gProcessTiming.Open(stage);
}

void PassReport() {
    if (gProcessTiming.enabled()) gProcessTiming.Report();
}

}  // namespace zt
