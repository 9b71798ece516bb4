// Every program the plugin assembles or carries, checked by the reference
// GLSL compiler (glslangValidator) and compiled and linked by the driver.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "effects/tintel/viza_tintel.h"
#include "debris/programs.h"
#include "pipeline/stages/programs.h"
#include "shaders/library.h"
#include "host/host.h"
#include "library_rig.h"
#include "framework/fx_base.h"

namespace {

// An effect with the pre pass and the state memory, so those programs exist.
const char kPreStateText[] = R"(
vec4 fxPre( vec2 uv ) { return vec4( pow( srcRGB( uv ), vec3( 2.2 ) ), 1.0 ); }
vec4 fxState( vec2 uv ) { return stateAt( uv ) * 0.9 + vec4( sqrt( luma( srcRGB( uv ) ) ) ); }
void main()
{
    vec2 uv = i_uv / maxUV;
    fragColor = safePM( preAt( uv ) + stateCell( uv ) * 0.1 );
}
)";

class PreStateEffect : public zt::framework::FXBase {
public:
    PreStateEffect() {
        EnablePre(0.5f, 1036800.0, 0, 0);
        EnableState(1.0f, 1);
        setupFramework(kPreStateText, true, 0, 2);
    }
};

struct Program {
    std::string name;
    std::string vertex;
    std::string fragment;
};

// The framework's stand-alone pass programs.
std::vector<std::pair<std::string, const char*>> passFragments() {
    std::vector<std::pair<std::string, const char*>> passes;
    for (const auto& [name, text] : zt::stages::passPrograms()) passes.emplace_back(name, text);
    for (const auto& [name, text] : zt::debris::passPrograms()) passes.emplace_back(name, text);
    return passes;
}

std::vector<Program> allPrograms() {
    std::vector<Program> programs;
    const zt::tintel::VIZA_Tintel tintel;
    programs.push_back({"Tintel main", zt::framework::FXBase::vertexShaderCode(), tintel.buildFragmentSource(tintel.mainSource())});
    const PreStateEffect prestate;
    programs.push_back(
        {"test effect main", zt::framework::FXBase::vertexShaderCode(), prestate.buildFragmentSource(prestate.mainSource())});
    programs.push_back(
        {"test effect pre", zt::framework::FXBase::vertexShaderCode(), prestate.buildFragmentSource(prestate.preSource())});
    programs.push_back(
        {"test effect state", zt::framework::FXBase::vertexShaderCode(), prestate.buildFragmentSource(prestate.stateSource())});
    for (const auto& [name, text] : zt::stages::passPrograms()) {
        programs.push_back({name, zt::shaders::passthroughVertex(), text});
    }
    for (const auto& [name, text] : zt::debris::passPrograms()) programs.push_back({name, zt::debris::vertexOf(name), text});
    return programs;
}

TEST(AssembledPrograms, TestEffectHasPreAndStatePrograms) {
    // Guards the programs below against checking empty texts.
    const PreStateEffect e;
    EXPECT_NE(e.preSource().find("fxPre( i_uv / maxUV )"), std::string::npos);
    EXPECT_NE(e.stateSource().find("fxState( i_uv / maxUV )"), std::string::npos);
}

TEST(AssembledPrograms, EveryStandAloneProgramTextIsChecked) {
    // A new pass program must join the table above, or it goes unchecked.
    // The vertex programs: the pass-through, and the debris tiles' and render's.
    std::set<std::string> listed = {"passthrough_vertex", "debris_tiles_vertex", "debris_render_vertex"};
    for (const auto& p : passFragments()) listed.insert(p.first);
    for (const char* dir : {ZT_GLSL_DIRS}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".glsl") continue;
            std::ifstream in(entry.path());
            std::string first;
            std::getline(in, first);
            if (first.rfind("#version", 0) != 0) continue;  // pieces of the assembled programs
            EXPECT_TRUE(listed.count(entry.path().stem().string()))
                << entry.path().filename() << " is a program of its own but is not compiled by these tests";
        }
    }
}

std::string writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

// Runs the command; its output and exit status.
std::pair<std::string, int> runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {"popen failed", -1};
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Numbers every line, so the validator's line references can be read.
std::string numbered(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) out << n << ": " << line << "\n";
    return out.str();
}

TEST(AssembledPrograms, PassTheReferenceCompiler) {
    const std::string validator = ZT_GLSLANG_VALIDATOR;
    // The install step provides it; its absence is a broken machine, not a skip.
    ASSERT_FALSE(validator.empty()) << "glslangValidator was not found when the build was configured "
                                       "(Debian package glslang-tools)";
    ASSERT_TRUE(std::filesystem::exists(validator)) << validator << " is gone";

    const std::string dir = ::testing::TempDir();
    int index = 0;
    for (const Program& p : allPrograms()) {
        const std::string stem = dir + "/zt_program_" + std::to_string(getpid()) + "_" + std::to_string(index++);
        const std::string vert = writeFile(stem + ".vert", p.vertex);
        const std::string frag = writeFile(stem + ".frag", p.fragment);
        // -l: both stages as one program (the driver below also links them).
        const auto [output, status] = runCommand("'" + validator + "' -l '" + vert + "' '" + frag + "'");
        EXPECT_EQ(status, 0) << p.name << ":\n"
                             << output << "\n---- fragment ----\n"
                             << (status == 0 ? std::string() : numbered(p.fragment));
        std::filesystem::remove(vert);
        std::filesystem::remove(frag);
    }
}

TEST(AssembledPrograms, CompileAndLinkOnTheDriver) {
    std::string error;
    auto context = zt::host::GLContext::create(error);
    ASSERT_TRUE(context) << error;
    for (const Program& p : allPrograms()) {
        EXPECT_EQ(zt::ztlib::compileAndLink(p.vertex, p.fragment), "") << p.name;
    }
}

}  // namespace
