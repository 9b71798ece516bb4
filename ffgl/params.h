// Parameter objects of the quick-start layer: what a host sets and automates,
// and what every effect program receives as a uniform of the same name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/abi.h"

namespace zt::ffglqs {

class Param {
public:
    virtual ~Param() = default;

    const std::string& name() const { return name_; }
    uint32_t type() const { return type_; }
    float value() const { return value_; }
    virtual void setValue(float value) { value_ = value; }

protected:
    Param(std::string name, uint32_t type, float value) : name_(std::move(name)), type_(type), value_(value) {}

private:
    std::string name_;
    uint32_t type_;
    float value_;
};

// A float with a default and a range. Values are stored as sent: a host may
// drive past the range and every consumer clamps where it must.
class ParamRange : public Param {
public:
    struct Range {
        float min;
        float max;
    };

    ParamRange(std::string name, float defaultValue, Range range)
        : Param(std::move(name), ffgl::kTypeStandard, defaultValue), default_(defaultValue), range_(range) {}

    float defaultValue() const { return default_; }
    Range range() const { return range_; }

private:
    float default_;
    Range range_;
};

// A choice among labels; the value is normally the selected index.
class ParamOption : public Param {
public:
    ParamOption(std::string name, std::vector<std::string> labels, uint32_t defaultIndex);

    // Stores value when its truncation is a valid index, else selects option 0.
    void setValue(float value) override;

    const std::vector<std::string>& options() const { return labels_; }
    uint32_t defaultIndex() const { return defaultIndex_; }
    const std::string& selectedLabel() const { return labels_[selected_]; }

private:
    std::vector<std::string> labels_;
    uint32_t defaultIndex_;
    uint32_t selected_ = 0;
};

}  // namespace zt::ffglqs
