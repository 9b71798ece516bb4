/*
 * Turns an effect's fragment code and its parameter list into a running GL program, and feeds that
 * program on every frame. Parameters and fragment code have to be in place before InitGL, which
 * generates the source, compiles it and creates the quad. After that, host calls change parameter
 * values by index, and ProcessOpenGL copies the current values into uniforms before handing over
 * to Update and Render. The position in params_ is both the host's index and the order of the
 * generated declarations.
 */
#include "ffgl/ffglqs.h"

#include <cstdio>

#include "ffgl/gl.h"
#include "ffgl/scopes.h"

namespace zt::ffglqs {

namespace {

const char kFragmentHeader[] =
    "\n\t\t#version 410 core\n\t\tout vec4 fragColor;\n\t\tuniform vec2 resolution;\n\t\tuniform float time;\n"
    "\t\tuniform float deltaTime;\n\t\tuniform int frame;\n\t\tuniform float bpm;\n\t\tuniform float phase;\n\t";

const char kEffectHeaderAddition[] = "\n\t\tin vec2 i_uv;\n\t\tuniform sampler2D inputTexture;\n\t";

// Positions pass through unchanged, so the quad must already be in clip space. setDefaultUniforms
// does not set maxUV; a GL uniform starts at zero after linking, which would collapse i_uv to one
// point.
const char kVertexShader[] =
    "#version 410 core\n"
    "\t\tuniform vec2 maxUV;\n"
    "\t\tlayout( location = 0 ) in vec4 vPosition;\n"
    "\t\tlayout( location = 1 ) in vec2 vUV;\n"
    "\t\tout vec2 i_uv;\n"
    "\t\tvoid main()\n"
    "\t\t{\n"
    "\t\t\tgl_Position = vPosition;\n"
    "\t\t\ti_uv = vUV * maxUV;\n"
    "\t\t}\n";

}  // namespace

Plugin::Plugin(std::string headerAddition, uint32_t minInputs, uint32_t maxInputs)
    : headerAddition_(std::move(headerAddition)) {
    setMinInputs(minInputs);
    setMaxInputs(maxInputs);
}

Plugin::~Plugin() = default;

const char* Plugin::vertexShaderCode() { return kVertexShader; }

// The header comes first because GLSL allows only white space and comments before #version, so the
// effect's code must not bring its own. A parameter called speed becomes "uniform float speed;",
// so names must be valid GLSL identifiers. Options are floats too.
std::string Plugin::buildFragmentSource(const std::string& code) const {
    std::string source = kFragmentHeader;
    source += headerAddition_;
    for (const std::shared_ptr<Param>& p : params_) {
        source += "uniform float ";
        source += p->name();
        source += ";\n";
    }
    source += code;
    return source;
}

// The plugin keeps ownership of the returned object.
Param* Plugin::param(std::string_view name) const {
    for (const std::shared_ptr<Param>& p : params_) {
        if (p->name() == name) return p.get();
    }
    return nullptr;
}

void Plugin::addParam(const std::shared_ptr<Param>& param) {
    // Taken before the push, so the first parameter gets index 0.
    uint32_t index = static_cast<uint32_t>(params_.size());
    params_.push_back(param);
    if (const auto* option = dynamic_cast<const ParamOption*>(param.get())) {
        setParamInfo(index, option->name(), ffgl::kTypeOption, static_cast<float>(option->defaultIndex()));
        const std::vector<std::string>& labels = option->options();
        for (uint32_t i = 0; i < labels.size(); ++i) setParamElementInfo(index, i, labels[i], static_cast<float>(i));
        // ParamOption holds at least one label, so the unsigned subtraction cannot wrap. Three
        // labels give elements 0, 1, 2 and the range 0 to 2.
        setParamRange(index, 0.0f, static_cast<float>(labels.size() - 1));
    } else if (const auto* range = dynamic_cast<const ParamRange*>(param.get())) {
        setParamInfo(index, range->name(), ffgl::kTypeStandard, range->defaultValue());
        setParamRange(index, range->range().min, range->range().max);
    } else {
        setParamInfo(index, param->name(), param->type(), param->value());
    }
}

FFResult Plugin::InitGL(const ffgl::ViewportRecord* viewport) {
    if (viewport == nullptr) return ffgl::kFailure;
    // Init() may make targets of the viewport's size already.
    storeViewport(*viewport);
    // The order matters: Init runs only once the program and the quad exist, and a failure skips
    // the remaining steps.
    bool ok = shader.compile(kVertexShader, buildFragmentSource(fragmentShaderCode_)) && quad.create() &&
              Init() == ffgl::kSuccess;
    if (!ok) {
        // Reaches Clean even when Init never ran, so an override must cope with resources that
        // were not created.
        DeInitGL();
        return ffgl::kFailure;
    }
    return ffgl::kSuccess;
}

FFResult Plugin::DeInitGL() {
    shader.release();
    quad.release();
    Clean();
    return ffgl::kSuccess;
}

const char* Plugin::GetParameterDisplay(uint32_t index) {
    if (index >= params_.size() || params_[index]->type() == ffgl::kTypeText) return nullptr;
    // Keeps at most 16 characters: 1.5 gives "1.500000", longer text is cut. The next call
    // overwrites the buffer.
    std::snprintf(display_, sizeof display_, "%f", static_cast<double>(params_[index]->value()));
    return display_;
}

FFResult Plugin::SetFloatParameter(uint32_t index, float value) {
    if (index >= params_.size() || params_[index]->type() == ffgl::kTypeText) return ffgl::kFailure;
    // The virtual call lets an option replace the value: with three labels, 3.0 is stored as 0 and
    // the call still succeeds.
    params_[index]->setValue(value);
    return ffgl::kSuccess;
}

FFResult Plugin::SetTextParameter(uint32_t index, const char* /*value*/) {
    // The quick-start layer has no text parameter class: every parameter is
    // numeric, so a text value is always of the wrong kind.
    (void)index;
    return ffgl::kFailure;
}

float Plugin::GetFloatParameter(uint32_t index) {
    return index < params_.size() ? params_[index]->value() : 0.0f;
}

const char* Plugin::GetTextParameter(uint32_t /*index*/) { return nullptr; }

FFResult Plugin::ProcessOpenGL(ffgl::ProcessRecord* frame) {
    if (!shader.isReady()) return ffgl::kFailure;
    // Must precede the uniforms, or they would carry the previous frame's time.
    clock_.step(hostTime());
    ffgl::ScopedProgram programScope(shader.name());
    setDefaultUniforms(shader);
    // Runs after the defaults with the program bound, so an effect can override them or add its
    // own uniforms.
    Update();
    return Render(frame);
}

void Plugin::setDefaultUniforms(ffgl::Program& program) const {
    program.setFloat("time", clock_.time());
    program.setFloat("deltaTime", clock_.deltaTime());
    program.setInt("frame", static_cast<GLint>(clock_.frame()));
    program.setVec2("resolution", static_cast<float>(viewport().width), static_cast<float>(viewport().height));
    program.setFloat("bpm", bpm());
    program.setFloat("phase", barPhase());
    for (const std::shared_ptr<Param>& p : params_) program.setFloat(p->name().c_str(), p->value());
}

Effect::Effect() : Plugin(kEffectHeaderAddition, 1, 1) {}

}  // namespace zt::ffglqs
