// zt check as a user runs it: it holds on this driver with the references in
// the tree, fails naming the case when the plugin draws otherwise, and says
// in one sentence why a driver without OpenGL 4.1 core cannot run it. The
// references themselves must be what the plugin draws now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "media/png_io.h"
#include "tools/zt/cli_error.h"

namespace {

namespace fs = std::filesystem;
using zt::clitest::ScratchFolder;

// The cost row at a size too small to take time; it is measured, not judged.
const std::vector<std::string> kQuickCost = {"--size", "16x16", "--frames", "1", "--warmup", "0", "--quiet"};

std::vector<std::string> checkArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "check");
    args.insert(args.end(), kQuickCost.begin(), kQuickCost.end());
    return args;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the plugin with one text of it replaced by another of the same
// length: the GLSL it carries, changed as a developer might change it.
std::string plantedCopy(const ScratchFolder& folder, const std::string& text, const std::string& replacement) {
    std::string bytes = readText(ZT_PLUGIN_PATH);
    const size_t at = bytes.find(text);
    EXPECT_NE(at, std::string::npos) << "the plugin no longer holds " << text;
    EXPECT_EQ(bytes.find(text, at + 1), std::string::npos) << text << " is in the plugin more than once";
    EXPECT_EQ(text.size(), replacement.size());
    if (at != std::string::npos) bytes.replace(at, text.size(), replacement);
    const std::string path = folder / "planted.so";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The result word of a case's line in the table of picture cases.
std::string caseResult(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, second;
        if (words >> first >> second && first == name) return second;
    }
    return "(not listed)";
}

TEST(Check, HoldsHereAndReportsWhatItChecked) {
    ScratchFolder folder;
    // An earlier report in the folder, of a case that differed then.
    fs::create_directory(folder / "report");
    for (const char* earlier : {"check.txt", "motion.result.png", "motion.difference.png"}) {
        std::ofstream(folder / ("report/" + std::string(earlier))) << "earlier\n";
    }
    const auto r = zt::clitest::runTool(checkArgs({"--json", folder / "check.json", "--report", folder / "report"}));
    ASSERT_EQ(r.status, zt::cli::kExitSuccess) << r.out << r.err;
    for (const char* said : {"renderer    llvmpipe", "GLSL        4.", "builds on this driver  ok",
                             "same pictures as here  ok", "host contract          ok", "cost on this GPU       ok",
                             "every check holds"}) {
        EXPECT_NE(r.out.find(said), std::string::npos) << said << " not in\n" << r.out;
    }
    // Every case is listed, and none differs.
    for (const char* c : {"look-default", "motion", "inertia", "debris-sparks", "debris-digital"}) {
        EXPECT_EQ(caseResult(r.out, c), "ok") << r.out;
    }
    EXPECT_EQ(r.out.find("DIFFERS"), std::string::npos) << r.out;

    const std::string json = readText(folder / "check.json");
    EXPECT_NE(json.find("\"ok\": true"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"ok\": false"), std::string::npos) << json;
    // The cost row names the GPU memory the plugin holds at each size.
    const size_t costRow = r.out.find("cost on this GPU");
    ASSERT_NE(costRow, std::string::npos) << r.out;
    const std::string costLine = r.out.substr(costRow, r.out.find('\n', costRow) - costRow);
    EXPECT_NE(costLine.find(" MB"), std::string::npos) << costLine;
    // The cost as zt bench gives it: the memory held and the start-up.
    for (const char* key : {"\"gpu_memory_mb\"", "\"startup\"", "\"second_first_frame_ms\""}) {
        EXPECT_NE(json.find(key), std::string::npos) << key << " not in\n" << json;
    }
    // A report of a check that holds has nothing to show but the table; it
    // replaced the earlier one whole.
    EXPECT_EQ(folder.contents(), (std::set<std::string>{"check.json", "report", "report/check.txt",
                                                        "report/check.json", "report/plugin-log.txt"}));
    EXPECT_EQ(readText(folder / "report/check.txt"), r.out.substr(0, r.out.rfind("report written")));
}

struct PlantedFault {
    const char* what;
    const char* text;
    const char* replacement;
    std::vector<std::string> cases;   // checked
    std::vector<std::string> differ;  // of those, expected to differ
};

TEST(Check, FailsNamingTheCaseWhereThePluginDrawsOtherwise) {
    const std::vector<PlantedFault> faults = {
        {"a constant of the look: less haze", "Haze * 0.22", "Haze * 0.12", {"look-default", "person"},
         {"look-default", "person"}},
        {"a material's colour: sparks cool to blue, not red", "vec3( 1.0, 0.35, 0.08 )", "vec3( 0.1, 0.35, 0.95 )",
         {"debris-sparks", "debris-light"}, {"debris-sparks"}},
    };
    for (const PlantedFault& f : faults) {
        SCOPED_TRACE(f.what);
        ScratchFolder folder;
        std::vector<std::string> args = {"--plugin", plantedCopy(folder, f.text, f.replacement), "--references",
                                         fs::path(ZT_PLUGIN_PATH).parent_path() / "references", "--report",
                                         folder / "report"};
        for (const std::string& c : f.cases) args.insert(args.end(), {"--case", c});
        const auto r = zt::clitest::runTool(checkArgs(args));
        EXPECT_EQ(r.status, zt::cli::kExitFailure) << r.out << r.err;
        EXPECT_NE(r.err.find("1 check failed: same pictures as here"), std::string::npos) << r.err;
        const std::set<std::string> report = folder.contents();
        for (const std::string& c : f.cases) {
            const bool differs = std::find(f.differ.begin(), f.differ.end(), c) != f.differ.end();
            EXPECT_EQ(caseResult(r.out, c), differs ? "DIFFERS" : "ok") << r.out;
            for (const char* picture : {".result.png", ".reference.png", ".difference.png"}) {
                EXPECT_EQ(report.count("report/" + c + picture), differs ? 1u : 0u) << c << picture;
            }
        }
    }
}

// Another FFGL plugin: the cases that need parameters it lacks are not drawn
// and say why; the rest are drawn and compared; the checks all run.
TEST(Check, CasesAPluginCannotDrawFailAloneAndTheOthersRun) {
    ScratchFolder folder;
    const auto r = zt::clitest::runTool(checkArgs({"--plugin", ZT_PASSTHROUGH_PATH, "--references",
                                                   fs::path(ZT_PLUGIN_PATH).parent_path() / "references", "--case",
                                                   "look-default", "--case", "person"}));
    EXPECT_EQ(r.status, zt::cli::kExitFailure) << r.out << r.err;
    EXPECT_EQ(caseResult(r.out, "look-default"), "DIFFERS") << r.out;
    EXPECT_EQ(caseResult(r.out, "person"), "DIFFERS") << r.out;
    EXPECT_NE(r.out.find("person             DIFFERS not drawn: the plugin has no parameter \"Scope\""), std::string::npos)
        << r.out;
    for (const char* said : {"builds on this driver  ok", "host contract          ok", "cost on this GPU       ok"}) {
        EXPECT_NE(r.out.find(said), std::string::npos) << said << " not in\n" << r.out;
    }
}

// Plugins that break what the shipped one keeps: a program that does not
// compile, a texture left bound and NaN drawn. Each row names what it saw.
TEST(Check, NamesWhatABrokenOrCarelessPluginDoes) {
    struct Plugin {
        const char* what;
        const char* path;
        std::string failed;              // the summary on standard error
        std::vector<std::string> said;   // in the table and the problem lists
    };
    const std::vector<Plugin> plugins = {
        {"a program that does not compile", ZT_BROKEN_PATH,
         "4 checks failed: builds on this driver, same pictures as here, host contract, cost on this GPU",
         {"builds on this driver  FAILED  ZT Broken could not make an instance",
          "instantiate: Fragment Shader error: ", "host contract          not run"}},
        {"a texture left bound and NaN drawn", ZT_CARELESS_PATH,
         "2 checks failed: same pictures as here, host contract",
         {"builds on this driver  ok", "defaults: pixel (0, 0) = (-nan", "is not finite premultiplied colour",
          "defaults: process: texture unit 0: GL_TEXTURE_BINDING_2D is"}},
    };
    for (const Plugin& p : plugins) {
        SCOPED_TRACE(p.what);
        ScratchFolder folder;
        const auto r = zt::clitest::runTool(checkArgs({"--plugin", p.path, "--case", "look-default", "--report",
                                                       folder / "report"}));
        EXPECT_EQ(r.status, zt::cli::kExitFailure);
        EXPECT_NE(r.err.find(p.failed), std::string::npos) << r.err;
        for (const std::string& s : p.said) EXPECT_NE(r.out.find(s), std::string::npos) << s << " not in\n" << r.out;
    }
}

TEST(Check, RefusesADriverWithoutOpenGL41CoreInOneSentence) {
    struct Driver {
        const char* what;
        std::string environment;
        std::vector<std::string> said;
    };
    const std::vector<Driver> drivers = {
        {"Mesa's softpipe: OpenGL 3.3", "GALLIUM_DRIVER=softpipe", {"offers OpenGL 3.3 (softpipe", "OpenGL 4.1 core"}},
        {"no GL driver at all", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json",
         {"no usable OpenGL here", "OpenGL 4.1 core"}},
    };
    for (const Driver& d : drivers) {
        SCOPED_TRACE(d.what);
        const auto r = zt::clitest::runToolWith({d.environment}, checkArgs({}));
        EXPECT_EQ(r.status, zt::cli::kExitFailure);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const std::string& s : d.said) EXPECT_NE(r.err.find(s), std::string::npos) << s << " not in " << r.err;
    }
}

TEST(Check, UsageErrorsAreRefused) {
    const auto unknown = zt::clitest::runTool(checkArgs({"--case", "debris-sprks"}));
    EXPECT_EQ(unknown.status, zt::cli::kExitUsage);
    EXPECT_NE(unknown.err.find("did you mean \"debris-sparks\""), std::string::npos) << unknown.err;
    ScratchFolder folder;
    const auto partial = zt::clitest::runTool({"check", "--write-references", folder / "r", "--case", "motion"});
    EXPECT_EQ(partial.status, zt::cli::kExitUsage) << partial.err;
    EXPECT_TRUE(folder.contents().empty());
    // A report goes into a folder of its own, or one an earlier report made.
    std::ofstream(folder / "notes.txt") << "mine\n";
    const auto foreign = zt::clitest::runTool(checkArgs({"--report", folder.path().string()}));
    EXPECT_EQ(foreign.status, zt::cli::kExitUsage);
    EXPECT_NE(foreign.err.find("it holds notes.txt"), std::string::npos) << foreign.err;
    EXPECT_EQ(foreign.out, "");
    EXPECT_EQ(folder.contents(), std::set<std::string>{"notes.txt"});
}

// The references in the tree are what the plugin draws: a change to the
// look needs new ones, made by the command below and committed with it.
TEST(Check, CommittedReferencesAreWhatThePluginDrawsNow) {
    ScratchFolder folder;
    const auto r = zt::clitest::runTool({"check", "--write-references", folder / "fresh", "--quiet"});
    ASSERT_EQ(r.status, zt::cli::kExitSuccess) << r.err;
    std::set<std::string> committed;
    for (const auto& e : fs::directory_iterator(ZT_COMMITTED_REFERENCES)) committed.insert(e.path().filename());
    std::set<std::string> fresh;
    for (const auto& e : fs::directory_iterator(folder / "fresh")) fresh.insert(e.path().filename());
    EXPECT_EQ(fresh, committed);
    const std::string remedy = "; if the change is meant, run zt check --write-references packaging/references "
                               "from the build and commit the pictures";
    for (const std::string& name : committed) {
        if (fs::path(name).extension() != ".png") continue;
        zt::media::Picture made, kept;
        std::string error;
        ASSERT_TRUE(zt::media::readPng(folder / ("fresh/" + name), &made, &error)) << error;
        ASSERT_TRUE(zt::media::readPng(std::string(ZT_COMMITTED_REFERENCES) + "/" + name, &kept, &error)) << error;
        EXPECT_LE(zt::media::maxDifference(made, kept), 1.0f / 255.0f + 1e-6f)
            << name << " is not what the plugin draws now: " << zt::media::firstDifference(made, kept, 1.0f / 255.0f)
            << remedy;
    }
}

}  // namespace
