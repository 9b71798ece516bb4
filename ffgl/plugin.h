// Per-instance host state and the virtual operations every host call reaches.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/abi.h"
#include "ffgl/plugin_manager.h"

namespace zt::ffgl {

// Splits host calls in two: GL work and parameters are pure virtual and left to the derived class,
// while host state and connection calls have defaults that a plugin may override.
class CFFGLPlugin : public CFFGLPluginManager {
public:
    CFFGLPlugin() = default;
    ~CFFGLPlugin() override = default;

    // An implementation has to call storeViewport itself, since nothing in this class does so
    // before the first Resize.
    virtual FFResult InitGL(const ffgl::ViewportRecord* viewport) = 0;
    virtual FFResult DeInitGL() = 0;
    // Display text of a value; null for text parameters and unknown indices.
    virtual const char* GetParameterDisplay(uint32_t index) = 0;
    virtual FFResult SetFloatParameter(uint32_t index, float value) = 0;
    virtual FFResult SetTextParameter(uint32_t index, const char* value) = 0;
    // Has no failure code, so an unknown index can only be answered with an ordinary number.
    virtual float GetFloatParameter(uint32_t index) = 0;
    virtual const char* GetTextParameter(uint32_t index) = 0;
    virtual FFResult ProcessOpenGL(ffgl::ProcessRecord* frame) = 0;
    virtual FFResult SetTime(double time);
    virtual FFResult SetBeatInfo(float bpm, float barPhase);
    virtual FFResult SetHostInfo(const char* name, const char* version);
    virtual FFResult SetSampleRate(uint32_t rate);
    virtual FFResult GetInputStatus(uint32_t index);
    virtual uint32_t GetPluginExtra() { return 0; }
    virtual FFResult Connect() { return ffgl::kSuccess; }
    virtual FFResult Disconnect() { return ffgl::kSuccess; }
    virtual FFResult Resize(const ffgl::ViewportRecord* viewport);

    // Kept by the dispatcher: a frame on a disconnected instance connects it.
    bool isConnected() const { return connected_; }
    // Only records the flag; it does not call Connect or Disconnect.
    void setConnected(bool connected) { connected_ = connected; }

    // All zeros until a viewport has been stored, so do not divide by its size before then.
    const ffgl::ViewportRecord& viewport() const { return viewport_; }
    double hostTime() const { return hostTime_; }
    float bpm() const { return bpm_; }
    float barPhase() const { return barPhase_; }

protected:
    void storeViewport(const ffgl::ViewportRecord& viewport) { viewport_ = viewport; }

private:
    ffgl::ViewportRecord viewport_{0, 0, 0, 0};
    double hostTime_ = 0.0;
    // Tempo-driven effects see 120 until the host first calls SetBeatInfo.
    float bpm_ = 120.0f;
    float barPhase_ = 0.0f;
    std::string hostName_;
    std::string hostVersion_;
    uint32_t sampleRate_ = 0;
    bool connected_ = false;
};

}  // namespace zt::ffgl
