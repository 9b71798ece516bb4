// Times every draw and blit the plugin makes on the CPU, with glFinish around it, and
// books it to a stage named by the bench's classifier (a software GPU gives
// no usable timer queries). The bench exports glDrawArrays (ENABLE_EXPORTS),
// so the plugin's draws come here first.
#pragma once

#include <map>
#include <string>

namespace zt::bench {

using StageClassifier = std::string (*)();

// Draws are booked into `into` (milliseconds per stage) while it is set;
// nullptr stops booking.
void timeDraws(StageClassifier classify, std::map<std::string, double>* into);

// What a classifier usually looks at: the current program's uniforms and the
// viewport of the draw.
bool currentProgramHas(const char* uniform);
// The call being booked is a blit, not a draw: the plugin blits only to copy
// the debris canvas to the output.
bool blitting();
void currentViewport(int& width, int& height);

}  // namespace zt::bench
