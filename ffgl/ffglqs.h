// The quick-start layer: parameter objects, the main program built from the
// effect's fragment code, the full-screen quad and the default uniforms.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ffgl/frame_clock.h"
#include "ffgl/params.h"
#include "ffgl/plugin.h"
#include "ffgl/program.h"
#include "ffgl/quad.h"

namespace zt::ffglqs {

class Plugin : public ffgl::CFFGLPlugin {
public:
    ~Plugin() override;

    FFResult InitGL(const ffgl::ViewportRecord* viewport) override;
    FFResult DeInitGL() override;
    const char* GetParameterDisplay(uint32_t index) override;
    FFResult SetFloatParameter(uint32_t index, float value) override;
    FFResult SetTextParameter(uint32_t index, const char* value) override;
    float GetFloatParameter(uint32_t index) override;
    const char* GetTextParameter(uint32_t index) override;
    FFResult ProcessOpenGL(ffgl::ProcessRecord* frame) override;

    virtual FFResult Init() { return ffgl::kSuccess; }
    virtual void Update() {}
    virtual FFResult Render(ffgl::ProcessRecord* frame) = 0;
    virtual void Clean() {}

    // The vertex stage of every program built from the fragment template.
    static const char* vertexShaderCode();
    // Fragment template: header, one uniform per parameter, then code.
    std::string buildFragmentSource(const std::string& code) const;
    // The clock, host and parameter uniforms, on the program current in GL.
    void setDefaultUniforms(ffgl::Program& program) const;

    // First parameter with exactly this name, or null.
    Param* param(std::string_view name) const;

protected:
    Plugin(std::string headerAddition, uint32_t minInputs, uint32_t maxInputs);

    // Appends at the next host index and records it in the parameter table.
    void addParam(const std::shared_ptr<Param>& param);
    using ffgl::CFFGLPluginManager::setParamDisplayName;
    // Hands over the effect's fragment code; the main program is built from
    // it when GL is initialised.
    void setFragmentShader(std::string code) { fragmentShaderCode_ = std::move(code); }

    ffgl::Program shader;
    ffgl::Quad quad;

private:
    std::string headerAddition_;
    std::string fragmentShaderCode_;
    std::vector<std::shared_ptr<Param>> params_;
    ffgl::FrameClock clock_;
    char display_[17] = {0};
};

// An effect: exactly one input picture, read as inputTexture at i_uv.
class Effect : public Plugin {
protected:
    Effect();
};

}  // namespace zt::ffglqs
