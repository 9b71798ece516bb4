// Renders the built-in footage through a plugin at a few settings and writes
// the frames and a labelled before/after contact sheet, so a user sees what
// the effect does without a VJ application.
//
//   zt-showcase [--plugin PATH] OUT_DIR [WIDTH HEIGHT]
//   zt-showcase [--plugin PATH] --parameters OUT_DIR
//   zt-showcase --help | --version
//
// The second form writes the pictures of the parameter guide: one strip per
// parameter (docs/parameters/ is made with it, by hand).
//
// Without --plugin it loads the Zenti Tintel shipped with it (next to the
// program, else in ../lib/zenti-tintel/).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "media/contact_sheet.h"
#include "media/footage.h"
#include "media/picture.h"
#include "media/png_io.h"
#include "tools/showcase/moments.h"
#include "tools/showcase/parameter_strips.h"
#include "tools/showcase/progress_line.h"

namespace zt::showcase {
namespace {

struct Row {
    const char* label;
    std::vector<std::pair<const char*, float>> settings;  // by parameter name
    // The figure alone with its matte shows what the mask-driven features
    // do; over its textured backdrop it shows the look on a full picture.
    media::Background background = media::Background::Textured;
    bool source = false;  // the footage itself
};

const std::vector<Row>& lookRows() {
    static const std::vector<Row> r = {
        {"Source", {}, media::Background::Textured, true},
        {"Default", {}},
        {"Haze 1, Shift 1", {{"Haze", 1.0f}, {"Shift", 1.0f}}},
        {"Hues 0.1 / 0.7", {{"Hue_Top", 0.1f}, {"Hue_Bottom", 0.7f}}},
        {"Mix 0.5", {{"Mix", 0.5f}}},
        {"Motion reveal", {{"Motion_Mode", 1.0f}}},
        {"Source matte", {}, media::Background::Transparent, true},
        {"Volume 3D 1", {{"Volume_3D", 1.0f}, {"Scope", 1.0f}}, media::Background::Transparent},
        {"Studio 3D 1", {{"Studio_3D", 1.0f}, {"Scope", 1.0f}}, media::Background::Transparent},
        {"Inertia 2", {{"Inertia", 2.0f}, {"Scope", 1.0f}}, media::Background::Transparent},
    };
    return r;
}

// Pieces break off the moving edges of the figure, so the figure is keyed
// by its matte.
const std::vector<Row>& materialRows() {
    static const std::vector<Row> r = [] {
        const char* names[] = {"Fragment", "Solid", "Leaf Paper", "Water", "Viscous",
                               "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"};
        std::vector<Row> rows;
        for (int i = 0; i < 10; ++i) {
            rows.push_back(Row{names[i],
                               {{"Material", static_cast<float>(i + 2)}, {"Debris", 1.0f}, {"Scope", 1.0f}},
                               media::Background::Transparent});
        }
        return rows;
    }();
    return r;
}

struct Sheet {
    const char* file;
    const std::vector<Row>& rows;
};

const std::vector<double> kColumnTimes = {0.5, 1.0, 1.5, 2.0};

std::string fileSafe(std::string s) {
    for (char& c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return s;
}

// Renders every row of a sheet over the same clip and writes the frames and
// the labelled sheet.
bool renderSheet(host::Session& session, const host::PluginLibrary& plugin, const host::ParameterTable& parameters,
                 const Sheet& sheet, int width, int height, const std::filesystem::path& outDir,
                 ProgressLine& progress) {
    std::string error;
    std::vector<std::vector<media::Picture>> cellsByRow;
    std::vector<std::string> rowLabels;
    for (const Row& row : sheet.rows) {
        progress.step(row.label);
        ParameterValues values;
        for (const auto& [name, value] : row.settings) {
            const std::optional<uint32_t> index = parameters.indexOf(name);
            if (!index) {
                std::fprintf(stderr, "the plugin has no parameter %s\n", name);
                return false;
            }
            values.emplace_back(*index, value);
        }
        std::vector<media::Picture> cells =
            renderMoments(session, plugin, values, row.background, width, height, kColumnTimes, row.source, error);
        if (cells.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        for (size_t column = 0; column < cells.size(); ++column) {
            char name[128];
            std::snprintf(name, sizeof name, "%s_%.1fs.png", fileSafe(row.label).c_str(), kColumnTimes[column]);
            if (!media::writePng((outDir / "frames" / name).string(), cells[column], &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return false;
            }
        }
        cellsByRow.push_back(std::move(cells));
        rowLabels.emplace_back(row.label);
    }

    std::vector<std::string> columnLabels;
    for (double t : kColumnTimes) {
        char label[16];
        std::snprintf(label, sizeof label, "t = %.1f s", t);
        columnLabels.emplace_back(label);
    }
    media::ContactSheetStyle style;
    style.textScale = 2;
    const std::filesystem::path sheetPath = outDir / sheet.file;
    if (!media::writePng(sheetPath.string(), media::contactSheet(cellsByRow, rowLabels, columnLabels, style), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

const char* const kUsage =
    "usage: zt-showcase [--plugin PATH] OUT_DIR [WIDTH HEIGHT]\n"
    "       zt-showcase [--plugin PATH] --parameters OUT_DIR\n"
    "       zt-showcase --help | --version\n";

const char* const kHelp =
    "\n"
    "Renders the built-in footage through the plugin at a few settings and writes\n"
    "OUT_DIR/contact_sheet.png, OUT_DIR/materials_sheet.png and their frames in\n"
    "OUT_DIR/frames/, WIDTH x HEIGHT each (default 320 180, at least 16 16).\n"
    "With --parameters, one strip a parameter at a few values: OUT_DIR/NAME.png.\n"
    "\n"
    "  --plugin PATH   the FFGL 2.x plugin library; default " ZT_PLUGIN_FILE " next to\n"
    "                  this program, else in ../lib/zenti-tintel/\n"
    "  --help          this help\n"
    "  --version       the version of zt-showcase and of its Zenti Tintel\n"
    "\n"
    "On a terminal a progress bar on standard error shows the row under way and\n"
    "the time left.\n";

int run(int argc, char** argv) {
    // [--plugin PATH] OUT_DIR [WIDTH HEIGHT] | [--plugin PATH] --parameters OUT_DIR
    std::string pluginPath;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        }
        if (a == "--version") {
            std::printf("zt-showcase %s\n", ZT_VERSION);
            return 0;
        }
    }
    if (args.size() >= 2 && args[0] == "--plugin") {
        pluginPath = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool strips = !args.empty() && args[0] == "--parameters";
    if (strips) args.erase(args.begin());
    // An option mistyped is no folder to write into.
    for (const std::string& a : args) {
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "zt-showcase: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (args.size() != 1 && (strips || args.size() != 3)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const std::filesystem::path outDir = args[0];
    const int width = args.size() == 3 ? std::atoi(args[1].c_str()) : 320;
    const int height = args.size() == 3 ? std::atoi(args[2].c_str()) : 180;
    if (width < 16 || height < 16) {
        std::fprintf(stderr, "the picture must be at least 16x16\n");
        return 2;
    }
    if (pluginPath.empty()) {
        // The plugin shipped with this program, found as zt finds it.
        const auto found = host::findShippedPlugin(ZT_PLUGIN_FILE, host::runningProgramFolder());
        if (!found) {
            std::fprintf(stderr, "no %s next to this program or in ../%s/; name it with --plugin\n", ZT_PLUGIN_FILE,
                         host::kShippedPluginFolder);
            return 1;
        }
        pluginPath = found->string();
    }
    std::error_code ec;
    std::filesystem::create_directories(strips ? outDir : outDir / "frames", ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }

    std::string error;
    auto context = host::GLContext::create(error);
    auto plugin = context ? host::PluginLibrary::open(pluginPath, error) : nullptr;
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    host::Session session(*context, *plugin);

    if (strips) {
        // Display names need an instance to ask.
        const ffgl::ViewportRecord viewport{0, 0, 64, 36};
        void* instance = session.instantiate(viewport);
        const host::ParameterTable parameters = host::ParameterTable::read(*plugin, instance);
        if (instance != nullptr) session.deinstantiate(instance);
        session.setBinding(host::HostBinding{});
        ProgressLine progress(static_cast<int>(parameters.size()));
        const bool written = writeParameterStrips(session, *plugin, parameters, outDir, progress);
        progress.finish();
        for (const std::string& v : session.contractViolations()) std::fprintf(stderr, "GL contract: %s\n", v.c_str());
        return written && session.contractViolations().empty() ? 0 : 1;
    }
    const host::ParameterTable parameters = host::ParameterTable::read(*plugin);
    ProgressLine progress(static_cast<int>(lookRows().size() + materialRows().size()));
    for (const Sheet& sheet : {Sheet{"contact_sheet.png", lookRows()}, Sheet{"materials_sheet.png", materialRows()}}) {
        if (!renderSheet(session, *plugin, parameters, sheet, width, height, outDir, progress)) return 1;
    }
    progress.finish();
    for (const std::string& v : session.contractViolations()) std::fprintf(stderr, "GL contract: %s\n", v.c_str());
    std::printf("wrote %s, %s and the frames in %s\n", (outDir / "contact_sheet.png").c_str(),
                (outDir / "materials_sheet.png").c_str(), (outDir / "frames").c_str());
    return session.contractViolations().empty() ? 0 : 1;
}

}  // namespace
}  // namespace zt::showcase

int main(int argc, char** argv) { return zt::showcase::run(argc, argv); }
