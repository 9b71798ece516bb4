// One FFGL plugin driven the way a VJ application drives it: a GL context,
// the library loaded and checked, one instance at the output size, an 8-bit
// input texture refilled each frame and an 8-bit target read back.
// The GL contract is checked around every processFrame call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tools/zt/frame.h"
#include "tools/zt/parameters.h"

namespace zt::cli {

// Milliseconds one frame spent where. The plugin's figure is `callMs` plus
// `finishMs`; the rest is this tool's own work.
struct FrameTimes {
    double uploadMs = 0.0;    // input picture into its texture
    double callMs = 0.0;      // the processFrame call, wall clock
    double callCpuMs = 0.0;   // CPU time of this thread inside that call
    double finishMs = 0.0;    // glFinish after the call: drawing still queued
    double readbackMs = 0.0;  // output picture back into memory
    double checkMs = 0.0;     // default state before, contract check after
};

class PluginHost {
public:
    // Creates the GL context and loads the library; refuses anything that is
    // not an FFGL 2.x effect or source. Throws a CliError.
    explicit PluginHost(const std::string& libraryPath);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const host::PluginLibrary& plugin() const { return *plugin_; }
    const std::string& renderer() const { return context_->renderer(); }
    // The name in the plugin's info record.
    std::string name() const;

    // Initialises the plugin (once) and makes the instance, replacing the
    // previous one. Throws a CliError.
    void start(int width, int height);
    void* instance() const { return instance_; }
    const host::ParameterTable& parameters() const { return parameters_; }

    // Host time and tempo for the coming frame; bar phase 0 to 1.
    void setClock(double seconds, float bpm, float barPhase);
    // One frame at the instance's size (the input is not used by a source).
    // Throws a CliError when the plugin reports failure.
    Frame process(const Frame& input, FrameTimes* times = nullptr);

    // Every way the plugin left the GL context changed, once each.
    std::vector<std::string> contractViolations() const;

private:
    std::unique_ptr<host::GLContext> context_;
    std::unique_ptr<host::PluginLibrary> plugin_;
    std::unique_ptr<host::Session> session_;
    host::detail::GLName input_;
    host::detail::GLName output_;
    host::detail::GLName framebuffer_;
    void* instance_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool takesInput_ = true;
    bool initialised_ = false;
    host::ParameterTable parameters_;
    std::vector<std::string> violations_;
};

}  // namespace zt::cli
