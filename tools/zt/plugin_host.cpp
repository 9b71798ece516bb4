/*
 * Loads one FFGL plugin in an OpenGL context of its own and drives it frame by frame, timing the
 * parts of each frame. After construction, start must run before any frame: it initialises the
 * plugin once, makes an instance, reads its parameters and builds the textures and framebuffer.
 * process and processPicture both draw through runFrame and differ in how they read the
 * framebuffer back. Instances are released before the framebuffer is replaced by a new start.
 * Contract violations gather over the frames until they are cleared.
 */
#include "tools/zt/plugin_host.h"

#include <GL/glew.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "tools/zt/cli_error.h"
#include "tools/zt/stage_clock.h"

namespace zt::cli {
namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time cannot distort a span.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Counts processor time of the calling thread alone. Time it spends blocked, or work done by other
// threads, is missing here but shows in the wall-clock figure.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A texture of the size and format, linear and clamped, left unbound.
host::detail::GLName makeTexture(int width, int height, GLenum internalFormat) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    host::detail::GLName name(texture, [](uint32_t n) { glDeleteTextures(1, &n); });
    glBindTexture(GL_TEXTURE_2D, texture);
    // This storage is immutable, so a new size needs a new texture; makeTargets makes both afresh.
    // One level is enough because the filters below use no mipmaps.
    glTexStorage2D(GL_TEXTURE_2D, 1, internalFormat, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

PluginHost::PluginHost(const std::string& libraryPath) {
    std::string error;
    context_ = host::GLContext::create(error);
    if (!context_) {
        throw failure("no usable OpenGL here: " + error +
                      "; FFGL 2.x plugins need OpenGL 4.1 core, so update the graphics driver or use a GPU that has it");
    }
    // The loader's own message for a missing file reads as if the file were
    // there but no plugin.
    std::error_code ec;
    // This overload does not throw; a path that cannot be queried gives false and is reported as
    // missing too.
    if (!std::filesystem::exists(std::filesystem::u8path(libraryPath), ec)) {
        throw failure("cannot load " + libraryPath + ": no such file");
    }
    plugin_ = host::PluginLibrary::open(libraryPath, error);
    if (!plugin_) throw failure("not an FFGL plugin library: " + error);
    prepareStageTiming(*plugin_);
    const ffgl::PluginInfoRecord* info = plugin_->info();
    if (info == nullptr) throw failure("not an FFGL plugin library: " + libraryPath + " answers no info record");
    if (info->apiMajor != 2) {
        throw failure(libraryPath + " speaks FFGL " + std::to_string(info->apiMajor) + "." +
                      std::to_string(info->apiMinor) + "; this host needs FFGL 2.x");
    }
    // runFrame hands over one input at most, which cannot serve a mixer.
    if (info->pluginType == ffgl::kMixer) throw failure(name() + " is a mixer; zt renders effects and sources");
    // Decides whether runFrame uploads the input frame and whether the plugin is told of one.
    takesInput_ = info->pluginType != ffgl::kSource;
    session_ = std::make_unique<host::Session>(*context_, *plugin_);
}

// If the context cannot be made current the instances are not released here, since the plugin's GL
// calls would have no context to act on.
PluginHost::~PluginHost() {
    // Before the targets go: the session binds the output framebuffer around
    // the call.
    if (context_->makeCurrent()) deinstantiateAll();
}

// Emptying the list and the pointer makes a second call do nothing, and leaves no released
// instance behind if start throws later.
void PluginHost::deinstantiateAll() {
    for (void* i : earlier_) session_->deinstantiate(i);
    earlier_.clear();
    if (instance_ != nullptr) session_->deinstantiate(instance_);
    instance_ = nullptr;
}

// Returns the instance without storing it, so when this throws in addInstance the current one
// stays in place. The context must be current.
void* PluginHost::instantiate(int width, int height) {
    const ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    const Clock::time_point start = Clock::now();
    void* instance = session_->instantiate(viewport);
    instantiateMs_ = msSince(start);
    if (instance == nullptr) throw failure(name() + " could not make an instance at " + sizeText(width, height));
    return instance;
}

std::string PluginHost::name() const {
    const ffgl::PluginInfoRecord* info = plugin_->info();
    if (info == nullptr) return plugin_->path();
    // The name field has a fixed size and may fill it without a terminating zero, so the length is
    // bounded.
    return std::string(info->name, strnlen(info->name, sizeof info->name));
}

std::string PluginHost::version() const {
    const ffgl::ExtendedInfoRecord* extended = plugin_->extendedInfo();
    if (extended == nullptr) return std::string();
    return std::to_string(extended->pluginMajor) + "." + std::to_string(extended->pluginMinor);
}

// May be called again for another size or format: the plugin stays initialised while the instance,
// parameter table and targets are replaced.
void PluginHost::start(int width, int height, OutputFormat format) {
    context_->makeCurrent();
    if (!initialised_) {
        if (session_->initialise() != ffgl::kSuccess) throw failure(name() + " failed to initialise");
        plugin_->setHostInfo("zt", "1.0");
        // Set after success, so a failed attempt is tried again by the next start.
        initialised_ = true;
    }
    // The old instances go first, while the framebuffer the session binds
    // around the call still exists.
    deinstantiateAll();
    // Must come before makeTargets, which picks the output texture's format from it.
    format_ = format;
    instance_ = instantiate(width, height);
    parameters_ = host::ParameterTable::read(*plugin_, instance_);
    makeTargets(width, height);
}

// Needs an earlier start for the size. The new instance becomes the one runFrame draws with; the
// former stays alive in earlier_ until the next start or the destructor.
void PluginHost::addInstance() {
    context_->makeCurrent();
    void* added = instantiate(width_, height_);
    earlier_.push_back(instance_);
    instance_ = added;
}

host::GLObjectCounts PluginHost::pluginObjects() const {
    context_->makeCurrent();
    host::GLObjectNames own;
    own.textures = {input_.get(), output_.get()};
    own.framebuffers = {framebuffer_.get()};
    return host::countGLObjects(own);
}

void PluginHost::resize(int width, int height) {
    context_->makeCurrent();
    const ffgl::ViewportRecord viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    // The plugin is asked first, so a refusal throws while the old size and targets are still in
    // place.
    if (session_->resize(instance_, viewport) != ffgl::kSuccess) {
        throw failure(name() + " refused the resize to " + sizeText(width, height));
    }
    makeTargets(width, height);
}

void PluginHost::makeTargets(int width, int height) {
    width_ = width;
    height_ = height;
    framebuffer_.reset();
    input_ = makeTexture(width, height, GL_RGBA8);
    // The float format keeps values outside 0 to 1 and finer steps than 8 bits. The input above
    // stays 8-bit because a Frame holds bytes.
    output_ = makeTexture(width, height, format_ == OutputFormat::Bytes ? GL_RGBA8 : GL_RGBA32F);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    framebuffer_ = host::detail::GLName(framebuffer, [](uint32_t n) { glDeleteFramebuffers(1, &n); });
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output_.get(), 0);
    // The check applies to the bound framebuffer, so it comes before unbinding; the throw waits
    // until after, so that an error leaves none bound.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) throw failure("no " + sizeText(width, height) + " output framebuffer here");
    // The session binds the same framebuffer and viewport around its calls.
    session_->setBinding(host::HostBinding{framebuffer, {0, 0, static_cast<uint32_t>(width),
                                                         static_cast<uint32_t>(height)}});
}

// Both calls go to the current instance, so set the clock after start or addInstance and before
// the frame it is for.
void PluginHost::setClock(double seconds, float bpm, float barPhase) {
    plugin_->setTime(instance_, seconds);
    plugin_->setBeatInfo(instance_, bpm, barPhase);
}

// Draws one frame and leaves it in framebuffer_ for the caller to read back.
void PluginHost::runFrame(const Frame& input, FrameTimes& t) {
    context_->makeCurrent();

    Clock::time_point start = Clock::now();
    if (takesInput_) {
        glBindTexture(GL_TEXTURE_2D, input_.get());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Reads width_ * height_ * 4 bytes, so the input must have the size of the targets.
        // Four-byte pixels need no row padding at alignment 4.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, input.rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.get());
    // Areas the plugin does not draw come out transparent instead of showing the previous frame.
    glClearBufferfv(GL_COLOR, 0, transparent);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    t.uploadMs = msSince(start);

    // Session::process would fold the state set-up and the contract check
    // into the call; done by hand so the plugin's own time stands alone.
    start = Clock::now();
    const host::HostBinding binding{framebuffer_.get(),
                                    {0, 0, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)}};
    host::enterDefaultState(binding);
    // Raised on purpose just before the call, so the plugin meets a GL error it did not cause;
    // checkContract is given the same code afterwards.
    if (hostError_ != 0) host::raiseGLError(hostError_);
    t.checkMs = msSince(start);

    // The picture fills the whole texture, so both pairs of sizes are the same.
    ffgl::TextureRecord texture{static_cast<uint32_t>(width_), static_cast<uint32_t>(height_),
                                static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), input_.get()};
    ffgl::TextureRecord* inputs[1] = {&texture};
    const ffgl::ProcessRecord record{takesInput_ ? 1u : 0u, takesInput_ ? inputs : nullptr, binding.framebuffer};
    start = Clock::now();
    const double cpuStart = threadCpuMs();
    const uint32_t result = plugin_->process(instance_, &record);
    t.callCpuMs = threadCpuMs() - cpuStart;
    t.callMs = msSince(start);
    start = Clock::now();
    // Waits for the GPU, so that drawing still queued after the call is counted here and not in
    // the readback time.
    glFinish();
    t.finishMs = msSince(start);

    start = Clock::now();
    for (const std::string& v : host::checkContract(binding, hostError_)) {
        const std::string line = "process: " + v;
        // A violation repeated in every frame is listed once.
        if (std::find(violations_.begin(), violations_.end(), line) == violations_.end()) violations_.push_back(line);
    }
    // Adds to the state set-up time stored before the call.
    t.checkMs += msSince(start);
    // Thrown last, so a failed frame still leaves its times and violations behind.
    if (result != ffgl::kSuccess) throw failure(name() + " reported failure for a frame");
}

Frame PluginHost::process(const Frame& input, FrameTimes* times) {
    FrameTimes local;
    FrameTimes& t = times != nullptr ? *times : local;
    runFrame(input, t);
    const Clock::time_point start = Clock::now();
    Frame output(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.get());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Values are converted to bytes, so a float output is clamped to 0 to 1 here.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, output.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    t.readbackMs = msSince(start);
    return output;
}

media::Picture PluginHost::processPicture(const Frame& input) {
    FrameTimes t;
    runFrame(input, t);
    return host::readFramebuffer(framebuffer_.get(), 0, 0, width_, height_);
}

// Stored twice because runFrame calls the plugin without going through the session. Zero means no
// error is raised in runFrame.
void PluginHost::setPendingHostError(uint32_t error) {
    hostError_ = error;
    session_->setPendingHostError(error);
}

// Joins the violations runFrame found with those the session found in its own calls, leaving out
// repeats.
std::vector<std::string> PluginHost::contractViolations() const {
    std::vector<std::string> all = violations_;
    for (const std::string& v : session_->contractViolations()) {
        if (std::find(all.begin(), all.end(), v) == all.end()) all.push_back(v);
    }
    return all;
}

// Both lists must go, or contractViolations would bring the session's entries back.
void PluginHost::clearContractViolations() {
    violations_.clear();
    session_->clearContractViolations();
}

}  // namespace zt::cli
