/*
 * Keeps a table of parameter descriptions that subclasses fill through the protected setters and
 * callers read back by index. A parameter enters the table through setParamInfo, which has to come
 * first because the other setters ignore an index the table does not hold yet. The queries look
 * the entry up through info(), so a bad index ends in a failure value instead of an out-of-range
 * read. Changes meant for the host collect as flag bits on each parameter until takePendingEvents
 * hands them over.
 */
#include "ffgl/plugin_manager.h"

namespace zt::ffgl {

const char* CFFGLPluginManager::paramName(uint32_t index) const {
    const ParamInfo* p = info(index);
    // The pointer refers to the table's own string, so it holds only until the entry is renamed or
    // the table grows.
    return p ? p->name.c_str() : nullptr;
}

uint32_t CFFGLPluginManager::paramType(uint32_t index) const {
    const ParamInfo* p = info(index);
    return p ? p->type : ffgl::kFailure;
}

bool CFFGLPluginManager::paramDefault(uint32_t index, float* value) const {
    const ParamInfo* p = info(index);
    if (!p) return false;
    *value = p->defaultValue;
    return true;
}

bool CFFGLPluginManager::paramRange(uint32_t index, float* min, float* max) const {
    const ParamInfo* p = info(index);
    if (!p) return false;
    *min = p->min;
    *max = p->max;
    return true;
}

uint32_t CFFGLPluginManager::numParamElements(uint32_t index) const {
    const ParamInfo* p = info(index);
    if (!p) return ffgl::kFailure;
    // An option parameter with no elements set yet answers 0, not 1.
    return p->type == ffgl::kTypeOption ? static_cast<uint32_t>(p->elements.size()) : 1u;
}

// A parameter without options still announces one element (see above); it
// has an empty name and the value 0, so every announced element answers.
const char* CFFGLPluginManager::paramElementName(uint32_t index, uint32_t element) const {
    const ParamInfo* p = info(index);
    if (!p) return nullptr;
    if (p->type != ffgl::kTypeOption) return element == 0 ? "" : nullptr;
    if (element >= p->elements.size()) return nullptr;
    return p->elements[element].label.c_str();
}

bool CFFGLPluginManager::paramElementValue(uint32_t index, uint32_t element, float* value) const {
    const ParamInfo* p = info(index);
    if (!p) return false;
    if (p->type != ffgl::kTypeOption) {
        if (element != 0) return false;
        *value = 0.0f;
        return true;
    }
    if (element >= p->elements.size()) return false;
    *value = p->elements[element].value;
    return true;
}

const std::string* CFFGLPluginManager::paramDisplayName(uint32_t index) const {
    const ParamInfo* p = info(index);
    return p ? &p->displayName : nullptr;
}

const std::string* CFFGLPluginManager::paramGroup(uint32_t index) const {
    const ParamInfo* p = info(index);
    return p ? &p->group : nullptr;
}

uint32_t CFFGLPluginManager::numPendingEvents() const {
    uint32_t n = 0;
    // Counts parameters, not flags: two different events on one parameter add 1, matching the
    // single record takePendingEvents writes for it.
    for (const ParamInfo& p : params_) n += p.pendingEvents != 0 ? 1u : 0u;
    return n;
}

uint32_t CFFGLPluginManager::takePendingEvents(ffgl::ParamEventRecord* out, uint32_t capacity) {
    uint32_t written = 0;
    // Stops when out is full and leaves the rest pending: with three parameters waiting and a
    // capacity of 2, the third keeps its flags for the next call.
    for (uint32_t i = 0; i < params_.size() && written < capacity; ++i) {
        if (params_[i].pendingEvents == 0) continue;
        out[written].parameterNumber = i;
        out[written].eventFlags = params_[i].pendingEvents;
        params_[i].pendingEvents = 0;
        ++written;
    }
    return written;
}

void CFFGLPluginManager::setParamInfo(uint32_t index, const std::string& name, uint32_t type, float defaultValue) {
    // Growing fills any gap with default entries, which count as parameters: index 3 on an empty
    // table makes four, the first three unnamed.
    if (index >= params_.size()) params_.resize(index + 1);
    ParamInfo& p = params_[index];
    p.name = name;
    // Overwrites any earlier display name, so setParamDisplayName must come after this call.
    p.displayName = name;
    p.type = type;
    p.defaultValue = defaultValue;
}

void CFFGLPluginManager::setParamRange(uint32_t index, float min, float max) {
    if (index >= params_.size()) return;
    params_[index].min = min;
    params_[index].max = max;
}

void CFFGLPluginManager::setParamElementInfo(uint32_t index, uint32_t element, const std::string& label,
                                             float value) {
    if (index >= params_.size()) return;
    std::vector<Element>& elements = params_[index].elements;
    // Elements may arrive in any order; skipped ones have an empty label and the value 0 until
    // set.
    if (element >= elements.size()) elements.resize(element + 1);
    elements[element] = Element{label, value};
}

void CFFGLPluginManager::setParamDisplayName(uint32_t index, const std::string& displayName, bool sendEvent) {
    if (index >= params_.size()) return;
    params_[index].displayName = displayName;
    // Added with OR so that other events already pending on this parameter survive.
    if (sendEvent) params_[index].pendingEvents |= ffgl::kEventDisplayName;
}

}  // namespace zt::ffgl
