/*
 * Times each GL_TIME_ELAPSED query the plugin opens, by the query's own result and by the CPU
 * clock. begin() installs the wrappers and points gStages at an emptied gCollected; while the
 * frame renders, the wrappers add an entry per query and fill in its wall time; end() clears the
 * pointer and turns the entries into StageTimes. With gStages null the wrappers just forward the
 * calls.
 */
#include "tools/zt/stage_clock.h"

#include <GL/glew.h>

#include <chrono>

#include "diagnostics/pass_stages.h"
#include "host/plugin_library.h"
#include "tools/zt/stage_hook.h"

namespace zt::cli {
namespace {

using Clock = std::chrono::steady_clock;

struct OpenStage {
    GLuint query = 0;
    Clock::time_point start;
    double wallMs = 0.0;
};

std::vector<OpenStage>* gStages = nullptr;
std::vector<OpenStage> gCollected;

}  // namespace

namespace stage_hook {

PFNGLBEGINQUERYPROC realBeginQuery = nullptr;
PFNGLENDQUERYPROC realEndQuery = nullptr;

void GLAPIENTRY timedBeginQuery(GLenum target, GLuint query) {
    if (target == GL_TIME_ELAPSED && gStages != nullptr) {
        // Finishes work queued earlier, so that it does not count towards this stage.
        glFinish();
        gStages->push_back(OpenStage{query, Clock::now(), 0.0});
    }
    realBeginQuery(target, query);
}

void GLAPIENTRY timedEndQuery(GLenum target) {
    realEndQuery(target);
    if (target == GL_TIME_ELAPSED && gStages != nullptr && !gStages->empty()) {
        // Waits for the stage's own commands; without this the clock would stop once they were
        // submitted, not done.
        glFinish();
        OpenStage& s = gStages->back();
        s.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - s.start).count();
    }
}

}  // namespace stage_hook

void prepareStageTiming(const host::PluginLibrary& library) { stage_hook::routeLibrary(library.nativeHandle()); }

StageClock::~StageClock() {
    gStages = nullptr;
    stage_hook::uninstall();
}

void StageClock::begin() {
    stage_hook::install();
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
        // Waits until the result is available; it is in nanoseconds, so 2,500,000 becomes 2.5 ms.
        glGetQueryObjectui64v(gCollected[i].query, GL_QUERY_RESULT, &ns);
        out.push_back(StageTime{named ? std::string(diagnostics::kPassStageNames[i]) : "query " + std::to_string(i),
                                static_cast<double>(ns) / 1e6, gCollected[i].wallMs});
    }
    return out;
}

}  // namespace zt::cli
