// The parameter-info table a host reads through the description queries, and
// the per-class facts (input counts, capabilities) behind the identity calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/abi.h"

namespace zt::ffgl {

class CFFGLPluginManager {
public:
    CFFGLPluginManager() = default;
    virtual ~CFFGLPluginManager() = default;

    uint32_t numParams() const { return static_cast<uint32_t>(params_.size()); }
    bool hasParam(uint32_t index) const { return index < params_.size(); }
    // Each query below answers failure (null, kFailure, false) for an index
    // outside the table.
    const char* paramName(uint32_t index) const;
    uint32_t paramType(uint32_t index) const;
    bool paramDefault(uint32_t index, float* value) const;
    bool paramRange(uint32_t index, float* min, float* max) const;
    uint32_t numParamElements(uint32_t index) const;
    const char* paramElementName(uint32_t index, uint32_t element) const;
    bool paramElementValue(uint32_t index, uint32_t element, float* value) const;
    const std::string* paramDisplayName(uint32_t index) const;
    const std::string* paramGroup(uint32_t index) const;

    uint32_t minInputs() const { return minInputs_; }
    uint32_t maxInputs() const { return maxInputs_; }
    bool topLeftTextureOrientationSupported() const { return topLeftSupported_; }

    // Parameter events pending for the host (visibility, display name, value).
    uint32_t numPendingEvents() const;
    // Moves up to capacity pending events into out; answers how many.
    uint32_t takePendingEvents(ffgl::ParamEventRecord* out, uint32_t capacity);

protected:
    void setParamInfo(uint32_t index, const std::string& name, uint32_t type, float defaultValue);
    void setParamRange(uint32_t index, float min, float max);
    void setParamElementInfo(uint32_t index, uint32_t element, const std::string& label, float value);
    void setParamDisplayName(uint32_t index, const std::string& displayName, bool sendEvent);
    void setMinInputs(uint32_t n) { minInputs_ = n; }
    void setMaxInputs(uint32_t n) { maxInputs_ = n; }
    void setTopLeftTextureOrientationSupported(bool supported) { topLeftSupported_ = supported; }

private:
    struct Element {
        std::string label;
        float value;
    };
    struct ParamInfo {
        std::string name;
        std::string displayName;
        std::string group;
        uint32_t type = ffgl::kTypeStandard;
        float defaultValue = 0.0f;
        float min = 0.0f;
        float max = 1.0f;
        std::vector<Element> elements;
        uint64_t pendingEvents = 0;
    };
    const ParamInfo* info(uint32_t index) const { return index < params_.size() ? &params_[index] : nullptr; }

    std::vector<ParamInfo> params_;
    uint32_t minInputs_ = 1;
    uint32_t maxInputs_ = 1;
    bool topLeftSupported_ = false;
};

}  // namespace zt::ffgl
