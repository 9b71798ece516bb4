#include "ffgl/params.h"

#include <cmath>

namespace zt::ffglqs {

ParamOption::ParamOption(std::string name, std::vector<std::string> labels, uint32_t defaultIndex)
    : Param(std::move(name), ffgl::kTypeOption, 0.0f), labels_(std::move(labels)), defaultIndex_(defaultIndex) {
    if (labels_.empty()) labels_.emplace_back();
    if (defaultIndex_ >= labels_.size()) defaultIndex_ = 0;
    setValue(static_cast<float>(defaultIndex_));
}

void ParamOption::setValue(float value) {
    // Truncation towards zero picks the label; anything that does not land on
    // one (negative, too large, NaN) selects the first option and stores 0.
    double truncated = std::trunc(static_cast<double>(value));
    if (std::isfinite(truncated) && truncated >= 0.0 && truncated < static_cast<double>(labels_.size())) {
        selected_ = static_cast<uint32_t>(truncated);
        Param::setValue(value);
    } else {
        selected_ = 0;
        Param::setValue(0.0f);
    }
}

}  // namespace zt::ffglqs
