/*
 * Supplies the two lists a check works through: a fixed table of picture cases, and build steps
 * derived from whatever parameters the plugin reports. Both write a setting as Name=value text, so
 * a number taken from a parameter must survive the trip through text and back. The case table is
 * built on first use and then shared by reference, while the steps are computed afresh on each
 * call.
 */
#include "tools/zt/check_cases.h"

#include <cstdio>
#include <cstdlib>

namespace zt::cli {
namespace {

using media::Background;

// The shortest text that reads back as `v`: 0.99, not 0.99000001.
std::string number(float v) {
    char text[32];
    // Nine significant digits are enough to identify any finite float, so the last round is exact
    // even if no earlier one was. 0.99 stops at six digits; one third fails as 0.333333 and
    // 0.3333333 and stops at 0.33333334.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) break;
    }
    return text;
}

}  // namespace

const Tolerance kPictureTolerance{3, 0.02, 24, 0.005, 2.0, 1.0};
const PieceTolerance kPieceTolerance{1.5, 0.002, 0.015};

const std::vector<PictureCase>& pictureCases() {
    static const std::vector<PictureCase> cases = [] {
        std::vector<PictureCase> c = {
            {"look-default", "the look at its defaults", {}, Background::Textured, 1, {}},
            {"look-tinted", "the look with its own parameters turned",
             {"Shift=1", "Haze=1", "Hue_Top=0.3", "Hue_Bottom=0.75", "Mix=0.8"}, Background::Textured, 1, {}},
            {"person", "the look on the subject only, from the picture's alpha", {"Scope=Person"},
             Background::Transparent, 5, {}},
            {"luma-key", "the look on the subject only, from a luma key",
             {"Scope=Person", "Mask_Source=Luma Key", "Luma_Key=0.3"}, Background::Textured, 5, {}},
            {"studio-3d", "Studio 3D on the subject", {"Scope=Person", "Studio_3D=1"}, Background::Transparent, 3, {}},
            {"volume-3d", "Volume 3D relief", {"Volume_3D=1"}, Background::Textured, 1, {}},
            {"motion", "Motion Mode on the walking figure", {"Motion_Mode=Motion"}, Background::Textured, 12, {}},
            {"render-scale-50", "Render Scale 50 %", {"Render_Scale=50%"}, Background::Textured, 1, {}},
            {"inertia", "the inertia wobble on the walking figure", {"Scope=Person", "Inertia=2"},
             Background::Transparent, 10, {}},
        };
        // Pieces break off the walking figure's outline: the subject must be
        // the figure, with the picture's alpha around it.
        for (const char* material : {"Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light",
                                     "Sparks", "Sand Dust", "Digital"}) {
            // The name is also a file name, so "Leaf Paper" becomes "debris-leaf-paper"; the
            // Material setting below keeps the original spelling.
            std::string name = "debris-";
            for (const char* m = material; *m != '\0'; ++m) {
                name += *m == ' ' ? '-' : static_cast<char>(*m >= 'A' && *m <= 'Z' ? *m - 'A' + 'a' : *m);
            }
            // Material and Debris stay out of `sets`, because `sets` alone is the picture the
            // pieces are measured against.
            c.push_back({name, std::string("debris of ") + material, {"Scope=Person"}, Background::Transparent, 12,
                         {std::string("Material=") + material, "Debris=1"}});
        }
        return c;
    }();
    return cases;
}

std::vector<BuildStep> buildSteps(const host::ParameterTable& parameters) {
    std::vector<BuildStep> steps{{"defaults", {}}};
    for (const host::Parameter& p : parameters) {
        if (p.isText()) continue;
        std::vector<std::string> values;
        for (const host::OptionLabel& o : p.options) {
            // The default is already covered by the first step, so an option parameter with three
            // labels, one of them the default, adds two steps.
            if (o.value != p.defaultValue) values.push_back(o.label);
        }
        if (p.options.empty() && p.range && p.range->max != p.defaultValue) values.push_back(number(p.range->max));
        for (const std::string& v : values) steps.push_back({p.name + "=" + v, {p.name + "=" + v}});
    }
    return steps;
}

}  // namespace zt::cli
