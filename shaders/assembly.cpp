/*
 * Joins GLSL by plain string work, without parsing, so that a generated main() takes the place of
 * the effect's own. Each program starts with definitions and the prelude, followed by the library,
 * the effect and the closing main(). The main program still runs the effect's renamed main; the
 * pre and state programs leave theirs uncalled.
 */
#include "shaders/assembly.h"

#include "shaders/library.h"
#include "shaders/safe_math.h"

namespace zt::shaders {

namespace {

const char kPreHeader[] = "#define FX_PRE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
const char kStateHeader[] = "#define FX_STATE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
const char kPreMain[] =
    "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), vec4( 65000.0 ) ); }\n";
// State is cut at 0 where the pre pass keeps negatives, so a signed quantity has to be stored with
// an offset.
const char kStateMain[] =
    "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), vec4( 65000.0 ) ); }\n";

const char* flag(bool on) { return on ? "1" : "0"; }

std::string assembleSecondary(const char* header, const std::string& effectText, const char* mainLine) {
    std::string copy = replaceFirst(effectText, "void main()", "void fxUnusedMainZent()");
    // The prelude stays outside the rewrite: a guarded form calling its own built-in would
    // otherwise become a call of itself.
    return header + std::string(safeMathPrelude()) + rewriteSafeMath(commonLibraryText() + copy + mainLine);
}

}  // namespace

bool usesGenericInertia(const std::string& effectText) {
    // Case matters: "fxInertiaPre" alone leaves the result true, "inertiaField" makes it false.
    return effectText.find("bodyVel") == std::string::npos && effectText.find("inertia") == std::string::npos;
}

std::string definitionsBlock(const AssemblyFlags& flags) {
    std::string block;
    block += "#define FX_GENERIC_INERTIA ";
    block += flag(flags.genericInertia);
    block += "\n#define FX_MAKE_3D ";
    block += flag(flags.make3D);
    block += "\n#define FX_MOTION_REVEAL ";
    block += flag(flags.motionReveal);
    block += "\n#define FX_BRAND ";
    block += flag(flags.brand);
    block += "\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\nuniform sampler2D inertiaField;\n"
             "uniform float fxInertiaPre;\n";
    return block;
}

std::string assembleMainSource(const std::string& effectText, const AssemblyFlags& flags) {
    std::string working = replaceFirst(effectText, "void main()", "void fxMainZent()");
    // Substrings count, so i_uvScale becomes fxUVScale too. Done before the joining, it leaves
    // i_uv in the library and wrapper alone.
    working = replaceAll(std::move(working), "i_uv", "fxUV");
    return definitionsBlock(flags) + safeMathPrelude() +
           rewriteSafeMath(commonLibraryText() + working + compositionWrapper());
}

std::string assemblePreSource(const std::string& effectText) {
    return assembleSecondary(kPreHeader, effectText, kPreMain);
}

std::string assembleStateSource(const std::string& effectText) {
    return assembleSecondary(kStateHeader, effectText, kStateMain);
}

std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    size_t pos = text.find(from);
    if (pos != std::string::npos) text.replace(pos, from.size(), to);
    return text;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    size_t pos = text.find(from);
    while (pos != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Resuming after the inserted text lets "a" to "aa" end: "aa" becomes "aaaa".
        pos = text.find(from, pos + to.size());
    }
    return text;
}

}  // namespace zt::shaders
