#include "tools/zt/live.h"

#include <GL/glew.h>
// GLFW after GLEW, which must come before any other GL header.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ffgl/abi.h"
#include "host/gl_context.h"
#include "tools/zt/cli_error.h"
#include "tools/zt/inputs.h"
#include "tools/zt/live_source.h"
#include "tools/zt/outputs.h"
#include "tools/zt/parameters.h"
#include "tools/zt/plugin_host.h"
#include "tools/zt/preset.h"
#include "tools/zt/progress.h"
#include "tools/zt/setting_hints.h"
#include "tools/zt/stage_clock.h"
#include "tools/zt/system.h"

namespace zt::cli {
namespace {

constexpr int kPanelWidth = 360;
constexpr int kStatusHeight = 24;

// Owns GLFW for the run: one init, one terminate.
struct GlfwScope {
    GlfwScope() {
        if (glfwInit() != GLFW_TRUE) throw failure("no window: GLFW found no display (is DISPLAY set?)");
    }
    ~GlfwScope() { glfwTerminate(); }
    GlfwScope(const GlfwScope&) = delete;
    GlfwScope& operator=(const GlfwScope&) = delete;
};

GLFWwindow* openWindow(int width, int height, const std::string& title) {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (window == nullptr) {
        throw failure("no window: the display makes no OpenGL 4.1 core context for it");
    }
    return window;
}

// A picture the window shows: the effect's or the source's frame, as the
// premultiplied bottom-up bytes the plugin host hands around.
class ShownTexture {
public:
    ShownTexture() { glGenTextures(1, &name_); }
    ~ShownTexture() { glDeleteTextures(1, &name_); }
    ShownTexture(const ShownTexture&) = delete;
    ShownTexture& operator=(const ShownTexture&) = delete;

    void upload(const Frame& frame) {
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (frame.width != width_ || frame.height != height_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         frame.rgba.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            width_ = frame.width;
            height_ = frame.height;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
                            frame.rgba.data());
        }
    }
    GLuint name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GLuint name_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Draws a texture into a rectangle of the window, over black: premultiplied
// colour is what the picture shows there.
class PictureDrawer {
public:
    PictureDrawer() {
        const char* vertex = R"(#version 410 core
uniform vec4 rect;  // x, y, width, height in clip space
out vec2 uv;
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    uv = corner;
    gl_Position = vec4(rect.xy + corner * rect.zw, 0.0, 1.0);
})";
        const char* fragment = R"(#version 410 core
uniform sampler2D picture;
in vec2 uv;
out vec4 colour;
void main() {
    vec4 c = texture(picture, uv);
    colour = vec4(c.rgb, 1.0);
})";
        program_ = glCreateProgram();
        attach(GL_VERTEX_SHADER, vertex);
        attach(GL_FRAGMENT_SHADER, fragment);
        glLinkProgram(program_);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) throw failure("the window's own drawing program does not link on this driver");
        rect_ = glGetUniformLocation(program_, "rect");
        glGenVertexArrays(1, &vertexArray_);
    }
    ~PictureDrawer() {
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteProgram(program_);
    }
    PictureDrawer(const PictureDrawer&) = delete;
    PictureDrawer& operator=(const PictureDrawer&) = delete;

    // `x`, `y` from the window's bottom left, in pixels; `nearest` for 1:1.
    void draw(const ShownTexture& texture, int x, int y, int width, int height, int windowWidth, int windowHeight,
              bool nearest) const {
        glUseProgram(program_);
        glBindVertexArray(vertexArray_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture.name());
        const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glUniform4f(rect_, 2.0f * x / windowWidth - 1.0f, 2.0f * y / windowHeight - 1.0f,
                    2.0f * width / windowWidth, 2.0f * height / windowHeight);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    void attach(GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program_, shader);
        glDeleteShader(shader);
    }

    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
    GLint rect_ = -1;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where a picture goes in an area: scaled to fit it whole, or pixel for
// pixel, centred either way.
Rect placed(int pictureWidth, int pictureHeight, const Rect& area, bool fit) {
    Rect r;
    if (fit) {
        const double scale = std::min(static_cast<double>(area.width) / pictureWidth,
                                      static_cast<double>(area.height) / pictureHeight);
        r.width = std::max(1, static_cast<int>(std::lround(pictureWidth * scale)));
        r.height = std::max(1, static_cast<int>(std::lround(pictureHeight * scale)));
    } else {
        r.width = pictureWidth;
        r.height = pictureHeight;
    }
    r.x = area.x + (area.width - r.width) / 2;
    r.y = area.y + (area.height - r.height) / 2;
    return r;
}

// Dear ImGui on the window, shut down however the run ends.
struct PanelScope {
    explicit PanelScope(GLFWwindow* window) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init("#version 410 core");
    }
    ~PanelScope() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
    PanelScope(const PanelScope&) = delete;
    PanelScope& operator=(const PanelScope&) = delete;
};

// The plugin's context (EGL) and the window's (GLX) take turns on this
// thread, and one must be let go before the other is made current: the GL
// dispatch refuses to switch between the two kinds directly.
void useWindowContext(GLFWwindow* window) {
    host::GLContext::releaseCurrent();
    glfwMakeContextCurrent(window);
}

// The window's objects are deleted with the window's context current.
struct WindowCurrentOnExit {
    GLFWwindow* window;
    ~WindowCurrentOnExit() { useWindowContext(window); }
};

enum class View { Effect, Source, Both };

View viewNamed(const std::string& name) {
    if (name == "effect") return View::Effect;
    if (name == "source") return View::Source;
    if (name == "both") return View::Both;
    throw usageError("--view " + name + ": effect, source or both");
}

// Key presses since the last frame, each once however short: a frame may
// take longer than a key is held. Set up before the panel, whose GLFW back
// end passes every key on to it.
class Keys {
public:
    explicit Keys(GLFWwindow* window) {
        glfwSetWindowUserPointer(window, this);
        glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int) {
            if (action == GLFW_PRESS) static_cast<Keys*>(glfwGetWindowUserPointer(w))->pressed_.push_back(key);
        });
    }
    // The keys pressed since the last call, unless the panel is taking text.
    std::vector<int> take() {
        std::vector<int> keys;
        keys.swap(pressed_);
        if (ImGui::GetIO().WantTextInput) keys.clear();
        return keys;
    }

private:
    std::vector<int> pressed_;
};

// A slider, list or box per parameter, as a host builds them from the
// plugin's table; values are read back from the plugin every frame. A
// double-click puts a parameter back to its default. Whether a value changed.
bool parameterPanel(const host::PluginLibrary& plugin, void* instance, const host::ParameterTable& table) {
    bool changed = false;
    for (const host::Parameter& p : table) {
        ImGui::PushID(static_cast<int>(p.index));
        const float value = plugin.getParameter(instance, p.index);
        float chosen = value;
        if (p.type == ffgl::kTypeEvent) {
            if (ImGui::Button(p.displayName.c_str())) plugin.setParameter(instance, p.index, 1.0f);
        } else if (p.isText()) {
            ImGui::TextDisabled("%s: %s", p.displayName.c_str(),
                                plugin.parameterDisplay(instance, p.index).value_or("").c_str());
        } else if (!p.options.empty()) {
            std::string current = plugin.parameterDisplay(instance, p.index).value_or("");
            for (const host::OptionLabel& o : p.options) {
                if (o.value == value) current = o.label;
            }
            if (ImGui::BeginCombo(p.displayName.c_str(), current.c_str())) {
                for (const host::OptionLabel& o : p.options) {
                    if (ImGui::Selectable(o.label.c_str(), o.value == value)) chosen = o.value;
                }
                ImGui::EndCombo();
            }
        } else if (p.type == ffgl::kTypeBoolean) {
            bool on = value >= 0.5f;
            if (ImGui::Checkbox(p.displayName.c_str(), &on)) chosen = on ? 1.0f : 0.0f;
        } else {
            const float low = p.range ? p.range->min : 0.0f;
            const float high = p.range ? p.range->max : 1.0f;
            ImGui::SliderFloat(p.displayName.c_str(), &chosen, low, high, "%.3f");
        }
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) chosen = p.defaultValue;
        if (chosen != value) {
            plugin.setParameter(instance, p.index, chosen);
            changed = true;
        }
        ImGui::PopID();
    }
    return changed;
}

// The window's picture as a frame: opaque, bottom-up, as read.
Frame windowPicture(int width, int height) {
    Frame frame(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    for (size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;
    return frame;
}

// Where frames come from: a file or the footage, paced by the window's clock
// (a clip loops), or a live stream on its own clock.
class LiveInput {
public:
    explicit LiveInput(const LiveOptions& o)
        : request_{o.input, o.width, o.height,
                   o.transparent ? media::Background::Transparent : media::Background::Textured} {
        if (!o.camera.empty()) {
            stream_ = std::make_unique<LiveStream>("v4l2", o.camera, o.width, o.height);
        } else if (o.input.rfind(kLavfiPrefix, 0) == 0) {
            stream_ = std::make_unique<LiveStream>("lavfi", o.input.substr(std::string(kLavfiPrefix).size()),
                                                   o.width, o.height);
        } else {
            source_ = openInput(request_);
            source_->begin(0, -1);
        }
    }
    int width() const { return stream_ ? stream_->width() : source_->width(); }
    int height() const { return stream_ ? stream_->height() : source_->height(); }
    double fps() const {
        const double own = stream_ ? stream_->fps() : source_->fps();
        return own > 0.0 ? own : 25.0;
    }
    bool live() const { return stream_ != nullptr; }
    long dropped() const { return stream_ ? stream_->dropped() : 0; }

    // The frame for host time `seconds`; false when a live stream has no new
    // one. `problem` says what went wrong with the input, empty when nothing.
    bool next(double seconds, Frame& frame, std::string& problem) {
        if (stream_) {
            if (stream_->take(frame)) return true;
            if (stream_->stopped()) {
                // A camera unplugged may come back: try again now and then.
                problem = stream_->shownAs() + " stopped; trying again";
                const auto now = std::chrono::steady_clock::now();
                if (now - lastRetry_ > std::chrono::seconds(2)) {
                    lastRetry_ = now;
                    stream_->restart();
                }
            }
            return false;
        }
        if (source_->next(seconds, frame)) return true;
        // The end of a clip: from its first frame again.
        source_ = openInput(request_);
        source_->begin(0, -1);
        return source_->next(seconds, frame);
    }

private:
    static constexpr const char* kLavfiPrefix = "lavfi:";
    InputRequest request_;
    std::unique_ptr<FrameSource> source_;
    std::unique_ptr<LiveStream> stream_;
    std::chrono::steady_clock::time_point lastRetry_{};
};

// R starts a recording and stops it; every frame the plugin draws meanwhile
// goes in, at the input's rate, written under a temporary name and moved
// into place when it stops. Takes after the first get -2, -3, ... so that
// none replaces another.
class Recorder {
public:
    Recorder(std::string path, double fps) : path_(std::move(path)), fps_(fps) {}
    bool recording() const { return sink_ != nullptr; }
    long frames() const { return frames_; }

    // What to tell the user.
    std::string toggle(int width, int height) {
        if (sink_) return stop();
        target_ = freeName();
        width_ = width;
        height_ = height;
        OutputRequest request;
        request.path = target_;
        request.width = width;
        request.height = height;
        request.fps = fps_;
        sink_ = openOutput(request);
        frames_ = 0;
        return "recording " + target_;
    }
    // A take keeps the size it began with, though the window changes.
    void write(const Frame& frame) {
        if (!sink_) return;
        sink_->write(frame.width == width_ && frame.height == height_ ? frame : resized(frame, width_, height_));
        ++frames_;
    }
    std::string stop() {
        if (!sink_) return {};
        std::unique_ptr<FrameSink> sink = std::move(sink_);
        sink->commit();
        ++takes_;
        return "recorded " + target_ + ": " + std::to_string(frames_) + " frames";
    }

private:
    std::string freeName() const {
        const std::filesystem::path p = std::filesystem::u8path(path_);
        for (int take = takes_ + 1;; ++take) {
            const std::filesystem::path candidate =
                take == 1 ? p : p.parent_path() / (p.stem().u8string() + "-" + std::to_string(take) + p.extension().u8string());
            if (!std::filesystem::exists(candidate)) return candidate.u8string();
        }
    }

    std::string path_;
    double fps_;
    std::string target_;
    std::unique_ptr<FrameSink> sink_;
    long frames_ = 0;
    int takes_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// The preset file the panel saves to and loads from. Loading takes all of it
// or nothing: an entry the plugin cannot take leaves every value as it was.
std::string loadPreset(PluginHost& host, const std::string& path) {
    try {
        const std::vector<Setting> settings = withPreset(host.parameters(), path, {});
        applySettings(host.plugin(), host.instance(), settings, 0.0);
        return "loaded " + path;
    } catch (const CliError& e) {
        return std::string(e.what()) + "; nothing changed";
    }
}

std::string savePreset(PluginHost& host, const std::string& path) {
    try {
        writeFileAtomically(path, presetText(host.plugin(), host.instance(), host.parameters(), host.name()));
        return "saved " + path;
    } catch (const CliError& e) {
        return e.what();
    }
}

std::string stageText(const std::vector<StageTime>& stages) {
    std::string s;
    char part[48];
    for (const StageTime& t : stages) {
        std::snprintf(part, sizeof part, "%s%s %.1f", s.empty() ? "" : " ", t.name.c_str(), t.gpuMs);
        s += part;
    }
    return s;
}

}  // namespace

int runLive(const LiveOptions& o) {
    const View firstView = viewNamed(o.view);
    LiveInput input(o);
    const double fps = input.fps();

    // Read by the plugin when it loads: its stage queries feed the status
    // line, and its time follows the window's clock, so Space pauses all of
    // the picture and a scripted run draws what render does.
    setEnvironment("FX_PASS_TIMES", "1");
    setEnvironment("FX_DEMO_CLOCK", "1");
    PluginHost host(o.plugin);
    host.start(input.width(), input.height());
    applySettings(host.plugin(), host.instance(), parseSettings(host.parameters(), o.sets, {}), 0.0);
    const std::string presetPath = o.preset.empty() ? "zt-live-preset.json" : o.preset;
    std::string message = o.preset.empty() ? std::string() : loadPreset(host, o.preset);
    Recorder recorder(o.record, fps);

    GlfwScope glfw;
    const bool scripted = o.frames > 0;
    // Scripted: room for the picture pixel for pixel beside the panel.
    const int startWidth = scripted ? input.width() + kPanelWidth : 1280 + kPanelWidth;
    const int startHeight = scripted ? input.height() + kStatusHeight : 720 + kStatusHeight;
    host::GLContext::releaseCurrent();
    GLFWwindow* window = openWindow(startWidth, startHeight, "zt live: " + host.name());
    glfwMakeContextCurrent(window);
    glfwSwapInterval(scripted ? 0 : 1);
    bool stopped = false;
    {
        Keys keys(window);
        PanelScope panelScope(window);
        PictureDrawer drawer;
        ShownTexture effectTexture;
        ShownTexture sourceTexture;
        WindowCurrentOnExit current{window};
        StageClock stageClock;
        View view = firstView;
        bool fit = !scripted;
        bool panel = true;
        bool paused = false;
        bool fullScreen = false;
        int windowedX = 0, windowedY = 0, windowedWidth = startWidth, windowedHeight = startHeight;
        double clock = 0.0;
        auto last = std::chrono::steady_clock::now();
        double frameMs = 0.0;
        double shownFps = 0.0;
        std::string stages;
        long done = 0;
        int pluginWidth = input.width();
        int pluginHeight = input.height();
        Frame frame;
        std::string inputProblem;
        std::string frameProblem;
        std::string said;
        std::string hinted;
        bool settingsChanged = true;  // the command line's and the preset's, at the first frame
        double pluginMs = 0.0;
        const auto started = std::chrono::steady_clock::now();

        while (!glfwWindowShouldClose(window) && !interrupted()) {
            glfwPollEvents();
            const std::vector<int> pressed = keys.take();
            const auto key = [&pressed](int k) { return std::find(pressed.begin(), pressed.end(), k) != pressed.end(); };
            if (key(GLFW_KEY_Q) || key(GLFW_KEY_ESCAPE)) break;
            if (key(GLFW_KEY_TAB)) panel = !panel;
            if (key(GLFW_KEY_SPACE)) paused = !paused;
            if (key(GLFW_KEY_R)) {
                try {
                    message = recorder.toggle(pluginWidth, pluginHeight);
                } catch (const CliError& e) {
                    message = e.what();
                }
            }
            if (key(GLFW_KEY_F)) {
                fullScreen = !fullScreen;
                if (fullScreen) {
                    glfwGetWindowPos(window, &windowedX, &windowedY);
                    glfwGetWindowSize(window, &windowedWidth, &windowedHeight);
                    int count = 0;
                    GLFWmonitor** monitors = glfwGetMonitors(&count);
                    GLFWmonitor* monitor = count > 0 ? monitors[std::min(o.monitor, count - 1)] : nullptr;
                    if (monitor != nullptr) {
                        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
                        glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
                    }
                    panel = false;
                } else {
                    glfwSetWindowMonitor(window, nullptr, windowedX, windowedY, windowedWidth, windowedHeight, 0);
                    panel = true;
                }
            }

            // The clock: a fixed step when scripted, else the wall clock.
            const auto now = std::chrono::steady_clock::now();
            const double elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
            if (!paused) clock = scripted ? static_cast<double>(done) / fps : clock + (done == 0 ? 0.0 : elapsed);
            inputProblem.clear();
            bool fresh = false;
            try {
                // Paused, the same input frame is drawn again, so the panel
                // still shows what a change does.
                fresh = (!paused || frame.rgba.empty()) ? input.next(clock, frame, inputProblem) : false;
            } catch (const CliError& e) {
                inputProblem = e.what();
            }
            int width = 0, height = 0;
            glfwGetFramebufferSize(window, &width, &height);
            const int panelWidth = panel ? kPanelWidth : 0;
            const int statusHeight = panel ? kStatusHeight : 0;
            const Rect area{0, statusHeight, std::max(1, width - panelWidth), std::max(1, height - statusHeight)};
            const Rect effectArea = view == View::Both ? Rect{area.x + area.width / 2, area.y,
                                                              area.width - area.width / 2, area.height}
                                                       : area;
            // Fitted, the plugin draws at the size it is shown, as a host
            // hands it the viewport of its output; pixel for pixel, at the
            // input's. Minimised, it keeps the size it had.
            if (width > 0 && height > 0) {
                const Rect wanted = placed(input.width(), input.height(), effectArea, fit);
                if (wanted.width != pluginWidth || wanted.height != pluginHeight) {
                    glfwMakeContextCurrent(nullptr);
                    try {
                        host.resize(wanted.width, wanted.height);
                        pluginWidth = wanted.width;
                        pluginHeight = wanted.height;
                        message = "the plugin draws at " + std::to_string(pluginWidth) + "x" +
                                  std::to_string(pluginHeight);
                    } catch (const CliError& e) {
                        message = e.what();
                    }
                    useWindowContext(window);
                }
            }

            const bool draw = !frame.rgba.empty() && (fresh || paused || !input.live());
            if (draw) {
                const auto before = std::chrono::steady_clock::now();
                Frame result;
                glfwMakeContextCurrent(nullptr);
                try {
                    host.setClock(clock, 120.0f, 0.0f);
                    stageClock.begin();
                    result = host.process(frame.width == pluginWidth && frame.height == pluginHeight
                                              ? frame
                                              : resized(frame, pluginWidth, pluginHeight));
                    stages = stageText(stageClock.end());
                    frameProblem.clear();
                } catch (const CliError& e) {
                    // A failed frame shows the source; the session goes on.
                    stageClock.end();
                    result = frame;
                    frameProblem = e.what();
                }
                frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
                pluginMs += frameMs;
                // A setting that cannot show anything as the others are, said
                // once when it comes about: looked for only after a change, as
                // it reads every pixel of the input.
                if (settingsChanged) {
                    settingsChanged = false;
                    std::string notes;
                    for (const std::string& note : settingHints(host, {}, frame)) {
                        notes += (notes.empty() ? "" : "; ") + note;
                    }
                    if (notes != hinted) {
                        hinted = notes;
                        if (!notes.empty()) message = notes;
                    }
                }
                useWindowContext(window);
                effectTexture.upload(result);
                sourceTexture.upload(frame);
                try {
                    recorder.write(result);
                } catch (const CliError& e) {
                    message = std::string(e.what()) + "; the recording stopped";
                    recorder = Recorder(o.record, fps);
                }
                // Smoothed over about ten frames; the first has no frame before it.
                if (done > 0 && elapsed > 0.0) {
                    shownFps = shownFps == 0.0 ? 1.0 / elapsed : 0.9 * shownFps + 0.1 / elapsed;
                }
                ++done;
            }

            // Minimised: nothing to draw into, but the plugin and a recording go on.
            if (width <= 0 || height <= 0) continue;
            // What went wrong comes before what was done.
            const std::string news = !frameProblem.empty() ? frameProblem
                                     : !inputProblem.empty() ? inputProblem
                                                             : message;
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            ImGui::NewFrame();
            if (panel) {
                ImGui::SetNextWindowPos(ImVec2(static_cast<float>(width - panelWidth), 0.0f));
                ImGui::SetNextWindowSize(ImVec2(static_cast<float>(panelWidth), static_cast<float>(height)));
                ImGui::Begin("Parameters", nullptr,
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
                int shown = static_cast<int>(view);
                ImGui::Combo("View", &shown, "Effect\0Source\0Both\0");
                view = static_cast<View>(shown);
                ImGui::Checkbox("Fit to window", &fit);
                if (ImGui::Button("Save preset")) message = savePreset(host, presetPath);
                ImGui::SameLine();
                if (ImGui::Button("Load preset")) {
                    message = loadPreset(host, presetPath);
                    settingsChanged = true;
                }
                ImGui::Separator();
                if (parameterPanel(host.plugin(), host.instance(), host.parameters())) settingsChanged = true;
                ImGui::End();

                ImGui::SetNextWindowPos(ImVec2(0.0f, static_cast<float>(height - statusHeight)));
                ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width - panelWidth), static_cast<float>(statusHeight)));
                ImGui::Begin("Status", nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs);
                ImGui::Text("%.1f fps  frame %.1f ms  [%s]  dropped %ld%s%s  %s", shownFps, frameMs, stages.c_str(),
                            input.dropped(), paused ? "  paused" : "", recorder.recording() ? "  REC" : "",
                            news.c_str());
                ImGui::End();
            }
            ImGui::Render();
            // What the window says goes to standard error too, once each.
            if (news != said) {
                if (!news.empty()) std::fprintf(stderr, "zt live: %s\n", news.c_str());
                said = news;
            }

            glViewport(0, 0, width, height);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            Rect effectRect;
            if (effectTexture.width() > 0) {
                if (view == View::Both) {
                    const Rect left{area.x, area.y, area.width / 2, area.height};
                    const Rect right{area.x + area.width / 2, area.y, area.width - area.width / 2, area.height};
                    const Rect s = placed(sourceTexture.width(), sourceTexture.height(), left, fit);
                    drawer.draw(sourceTexture, s.x, s.y, s.width, s.height, width, height, !fit);
                    effectRect = placed(effectTexture.width(), effectTexture.height(), right, fit);
                    drawer.draw(effectTexture, effectRect.x, effectRect.y, effectRect.width, effectRect.height, width,
                                height, !fit);
                } else {
                    const ShownTexture& shown = view == View::Source ? sourceTexture : effectTexture;
                    effectRect = placed(shown.width(), shown.height(), area, fit);
                    drawer.draw(shown, effectRect.x, effectRect.y, effectRect.width, effectRect.height, width, height,
                                !fit);
                }
            }
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            if (scripted && done >= o.frames) {
                if (!o.screenshot.empty()) {
                    writeFramePng(o.screenshot, windowPicture(width, height));
                    // Top-left origin, as picture files count.
                    std::printf("wrote %s: %dx%d, effect at %d,%d %dx%d\n", o.screenshot.c_str(), width, height,
                                effectRect.x, height - effectRect.y - effectRect.height, effectRect.width,
                                effectRect.height);
                }
                break;
            }
            glfwSwapBuffers(window);
            if (!draw) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stopped = interrupted();
        // Ending the session ends a recording as R does: nothing is lost.
        const std::string recorded = recorder.stop();
        if (!recorded.empty()) std::printf("%s\n", recorded.c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%ld frames drawn in %.1f s, %.1f ms a frame in the plugin, %ld input frames dropped\n", done,
                    seconds, done > 0 ? pluginMs / static_cast<double>(done) : 0.0, input.dropped());
    }
    glfwDestroyWindow(window);
    glfwMakeContextCurrent(nullptr);
    if (stopped) throw interruption("interrupted");
    return kExitSuccess;
}

}  // namespace zt::cli
