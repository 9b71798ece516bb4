// What zt check draws: the settings that make the plugin build its programs,
// taken from its own parameter table, and the fixed picture cases compared
// with the references shipped in the package.
#pragma once

#include <string>
#include <vector>

#include "host/parameter_table.h"
#include "media/footage.h"
#include "tools/zt/picture_compare.h"

namespace zt::cli {

// Every picture case is drawn at this size from the built-in footage, its
// frames kCheckFps apart, the last at host time kCheckSeconds.
constexpr int kCheckWidth = 384;
constexpr int kCheckHeight = 216;
constexpr double kCheckFps = 25.0;
constexpr double kCheckSeconds = 1.0;

struct PictureCase {
    std::string name;  // also the reference's file name, without ".png"
    std::string what;
    std::vector<std::string> sets;  // --set arguments
    media::Background background;
    int frames;
    // Non-empty for debris: the case is `sets` plus these, compared by its
    // pieces against `sets` alone drawn here.
    std::vector<std::string> pieceSets;
};

const std::vector<PictureCase>& pictureCases();
// Every case's, and the debris cases' for their pieces (docs/check.md says
// how they were chosen).
extern const Tolerance kPictureTolerance;
extern const PieceTolerance kPieceTolerance;

// One setting at a time, the rest at their defaults: every label of every
// option parameter, every other parameter at its maximum; the first step is
// all defaults.
struct BuildStep {
    std::string name;  // "defaults", "Material=Sparks", ...
    std::vector<std::string> sets;
};
std::vector<BuildStep> buildSteps(const host::ParameterTable& parameters);

}  // namespace zt::cli
