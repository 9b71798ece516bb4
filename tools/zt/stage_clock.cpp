#include "tools/zt/stage_clock.h"

#include <GL/glew.h>

#include <chrono>

#include "diagnostics/pass_stages.h"

namespace zt::cli {
namespace {

using Clock = std::chrono::steady_clock;

struct OpenStage {
    GLuint query = 0;
    Clock::time_point start;
    double wallMs = 0.0;
};

std::vector<OpenStage>* gStages = nullptr;
PFNGLBEGINQUERYPROC gRealBegin = nullptr;
PFNGLENDQUERYPROC gRealEnd = nullptr;

void GLAPIENTRY timedBegin(GLenum target, GLuint query) {
    if (target == GL_TIME_ELAPSED && gStages != nullptr) {
        glFinish();
        gStages->push_back(OpenStage{query, Clock::now(), 0.0});
    }
    gRealBegin(target, query);
}

void GLAPIENTRY timedEnd(GLenum target) {
    gRealEnd(target);
    if (target == GL_TIME_ELAPSED && gStages != nullptr && !gStages->empty()) {
        glFinish();
        OpenStage& s = gStages->back();
        s.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - s.start).count();
    }
}

template <typename F>
void wrap(F& slot, F& real, F wrapper) {
    if (slot != wrapper) real = slot;
    slot = wrapper;
}

template <typename F>
void unwrap(F& slot, F real, F wrapper) {
    if (slot == wrapper) slot = real;
}

std::vector<OpenStage> gCollected;

}  // namespace

StageClock::~StageClock() {
    gStages = nullptr;
    unwrap(__glewBeginQuery, gRealBegin, &timedBegin);
    unwrap(__glewEndQuery, gRealEnd, &timedEnd);
}

void StageClock::begin() {
    wrap(__glewBeginQuery, gRealBegin, &timedBegin);
    wrap(__glewEndQuery, gRealEnd, &timedEnd);
    gCollected.clear();
    gStages = &gCollected;
}

std::vector<StageTime> StageClock::end() {
    gStages = nullptr;
    std::vector<StageTime> out;
    // Only a frame that opened every stage can be named by position.
    const bool named = gCollected.size() == diagnostics::kPassStages;
    for (size_t i = 0; i < gCollected.size(); ++i) {
        GLuint64 ns = 0;
        glGetQueryObjectui64v(gCollected[i].query, GL_QUERY_RESULT, &ns);
        out.push_back(StageTime{named ? std::string(diagnostics::kPassStageNames[i]) : "query " + std::to_string(i),
                                static_cast<double>(ns) / 1e6, gCollected[i].wallMs});
    }
    return out;
}

}  // namespace zt::cli
