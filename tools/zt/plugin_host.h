// One FFGL plugin driven the way a VJ application drives it: a GL context,
// the library loaded and checked, one instance at the output size, an 8-bit
// input texture refilled each frame and an 8-bit target read back (or a
// float one, where values outside 0..1 and NaN must show).
// The GL contract is checked around every call that may touch GL.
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

// What the plugin draws into: 8-bit, as a VJ application's own layers, or
// 32-bit float, so that nothing the plugin writes is clamped away.
enum class OutputFormat { Bytes, Floats };

class PluginHost {
public:
    // Creates the GL context and loads the library; refuses anything that is
    // not an FFGL 2.x effect or source. Throws a CliError.
    explicit PluginHost(const std::string& libraryPath);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const host::PluginLibrary& plugin() const { return *plugin_; }
    const host::GLContext& context() const { return *context_; }
    const std::string& renderer() const { return context_->renderer(); }
    // The name in the plugin's info record.
    std::string name() const;
    // "major.minor" from its extended info record; empty when it gives none.
    std::string version() const;

    // Initialises the plugin (once) and makes the instance, replacing the
    // previous ones. Throws a CliError.
    void start(int width, int height, OutputFormat format = OutputFormat::Bytes);
    // Makes another instance of the same size beside the current one, as a
    // host does for a second layer with the effect; frames go to the new one
    // and the earlier one lives until the next start(). Throws a CliError.
    void addInstance();
    // The wall-clock time of the last instantiate call, in ms.
    double instantiateMs() const { return instantiateMs_; }
    // The GL objects alive in the context that this tool did not make: the
    // plugin's, with the bytes they hold.
    host::GLObjectCounts pluginObjects() const;
    // Tells the instance its viewport changed, as a host does when its
    // composition is resized, and makes the textures of the new size.
    // Throws a CliError when the plugin refuses.
    void resize(int width, int height);
    void* instance() const { return instance_; }
    const host::ParameterTable& parameters() const { return parameters_; }

    // Host time and tempo for the coming frame; bar phase 0 to 1.
    void setClock(double seconds, float bpm, float barPhase);
    // One frame at the instance's size (the input is not used by a source).
    // Throws a CliError when the plugin reports failure.
    Frame process(const Frame& input, FrameTimes* times = nullptr);
    // The same, read back as floats: with OutputFormat::Floats exactly what
    // the plugin wrote.
    media::Picture processPicture(const Frame& input);

    // From now on each call starts with `error` pending, as a host whose own
    // drawing failed leaves it, and must end with it still pending (0: none).
    void setPendingHostError(uint32_t error);

    // Every way the plugin left the GL context changed, once each, since the
    // last clear.
    std::vector<std::string> contractViolations() const;
    void clearContractViolations();

private:
    // Makes the input and output textures and the framebuffer of the size.
    void makeTargets(int width, int height);
    // Instantiates at the size, timed; throws a CliError on failure.
    void* instantiate(int width, int height);
    void deinstantiateAll();
    // Runs the processFrame call; the result stays in the output texture.
    void runFrame(const Frame& input, FrameTimes& times);

    std::unique_ptr<host::GLContext> context_;
    std::unique_ptr<host::PluginLibrary> plugin_;
    std::unique_ptr<host::Session> session_;
    host::detail::GLName input_;
    host::detail::GLName output_;
    host::detail::GLName framebuffer_;
    void* instance_ = nullptr;
    std::vector<void*> earlier_;  // instances beside the current one
    double instantiateMs_ = 0.0;
    int width_ = 0;
    int height_ = 0;
    OutputFormat format_ = OutputFormat::Bytes;
    uint32_t hostError_ = 0;
    bool takesInput_ = true;
    bool initialised_ = false;
    host::ParameterTable parameters_;
    std::vector<std::string> violations_;
};

}  // namespace zt::cli
