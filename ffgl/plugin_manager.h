// The parameter-info table a host reads through the description queries, and
// the per-class facts (input counts, capabilities) behind the identity calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/abi.h"

class CFFGLPluginManager {
public:
    CFFGLPluginManager() = default;
    virtual ~CFFGLPluginManager() = default;

    uint32_t GetNumParams() const { return static_cast<uint32_t>(params_.size()); }
    bool HasParam(uint32_t index) const { return index < params_.size(); }
    // Each query below answers failure (null, kFailure, false) for an index
    // outside the table.
    const char* GetParamName(uint32_t index) const;
    uint32_t GetParamType(uint32_t index) const;
    bool GetParamDefault(uint32_t index, float* value) const;
    bool GetParamRange(uint32_t index, float* min, float* max) const;
    uint32_t GetNumParamElements(uint32_t index) const;
    const char* GetParamElementName(uint32_t index, uint32_t element) const;
    bool GetParamElementValue(uint32_t index, uint32_t element, float* value) const;
    const std::string* GetParamDisplayName(uint32_t index) const;
    const std::string* GetParamGroup(uint32_t index) const;

    uint32_t GetMinInputs() const { return minInputs_; }
    uint32_t GetMaxInputs() const { return maxInputs_; }
    bool IsTopLeftTextureOrientationSupported() const { return topLeftSupported_; }

    // Parameter events pending for the host (visibility, display name, value).
    uint32_t GetNumPendingEvents() const;
    // Moves up to capacity pending events into out; answers how many.
    uint32_t TakePendingEvents(ffgl::ParamEventRecord* out, uint32_t capacity);

protected:
    void SetParamInfo(uint32_t index, const std::string& name, uint32_t type, float defaultValue);
    void SetParamRange(uint32_t index, float min, float max);
    void SetParamElementInfo(uint32_t index, uint32_t element, const std::string& label, float value);
    void SetParamDisplayName(uint32_t index, const std::string& displayName, bool sendEvent);
    void SetMinInputs(uint32_t n) { minInputs_ = n; }
    void SetMaxInputs(uint32_t n) { maxInputs_ = n; }
    void SetTopLeftTextureOrientationSupported(bool supported) { topLeftSupported_ = supported; }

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
