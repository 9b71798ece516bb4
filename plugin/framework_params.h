// The parameters every effect of the family gets from the framework, in the
// order the host sees them after the effect's own.
#pragma once

#include <memory>
#include <vector>

#include "ffgl/params.h"

namespace zt {

using ParamPtr = std::shared_ptr<ffglqs::Param>;

std::vector<ParamPtr> motionParams();
ParamPtr studio3DParam();
// Debris through Render_Scale; scopeKind picks the Scope and Mask_Source
// defaults (2: whole frame from alpha, 1: person by luma key, else person
// by alpha).
std::vector<ParamPtr> commonParams(int scopeKind);

}  // namespace zt
