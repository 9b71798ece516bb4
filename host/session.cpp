#include "host/session.h"

namespace zt::host {

Session::Session(GLContext& context, const PluginLibrary& plugin) : context_(context), plugin_(plugin) {}

Session::~Session() {
    // Copy: deinstantiate() edits the set.
    for (void* instance : std::set<void*>(instances_)) deinstantiate(instance);
    if (initialised_) deinitialise();
}

void Session::setBinding(const RenderTarget& target, const zt::ffgl::ViewportRecord& viewport) {
    binding_ = HostBinding{target.framebuffer(), viewport};
}

FFMixed Session::checkedCall(const std::string& what, uint32_t code, FFMixed input, void* instance) {
    if (!context_.makeCurrent()) {
        violations_.push_back(what + ": the session could not make its context current");
    }
    enterDefaultState(binding_);
    if (hostError_ != 0 && !raiseGLError(hostError_)) {
        violations_.push_back(what + ": the session cannot raise the host error it was given");
    }
    const FFMixed answer = plugin_.call(code, input, instance);
    for (const std::string& line : checkContract(binding_, hostError_)) violations_.push_back(what + ": " + line);
    return answer;
}

uint32_t Session::initialise() {
    const uint32_t result = checkedCall("initialise", zt::ffgl::kInitialise, zt::ffgl::mixedUInt(0), nullptr).UIntValue;
    if (result == zt::ffgl::kSuccess) initialised_ = true;
    return result;
}

uint32_t Session::deinitialise() {
    initialised_ = false;
    return checkedCall("deinitialise", zt::ffgl::kDeinitialise, zt::ffgl::mixedUInt(0), nullptr).UIntValue;
}

void* Session::instantiate(const zt::ffgl::ViewportRecord& viewport) {
    const FFMixed answer =
        checkedCall("instantiate", zt::ffgl::kInstantiateGL, zt::ffgl::mixedPointer(&viewport), nullptr);
    // Same decoding as PluginLibrary::instantiate.
    if (answer.PointerValue == nullptr || answer.UIntValue == zt::ffgl::kFailure) return nullptr;
    instances_.insert(answer.PointerValue);
    return answer.PointerValue;
}

uint32_t Session::resize(void* instance, const zt::ffgl::ViewportRecord& viewport) {
    return checkedCall("resize", zt::ffgl::kResize, zt::ffgl::mixedPointer(&viewport), instance).UIntValue;
}

uint32_t Session::deinstantiate(void* instance) {
    const uint32_t result =
        checkedCall("deinstantiate", zt::ffgl::kDeinstantiateGL, zt::ffgl::mixedUInt(0), instance).UIntValue;
    if (result == zt::ffgl::kSuccess) instances_.erase(instance);
    return result;
}

uint32_t Session::process(void* instance, const std::vector<zt::ffgl::TextureRecord>& inputs) {
    // The record wants mutable pointers; point into our own copy.
    std::vector<zt::ffgl::TextureRecord> records(inputs);
    std::vector<zt::ffgl::TextureRecord*> pointers;
    pointers.reserve(records.size());
    for (zt::ffgl::TextureRecord& r : records) pointers.push_back(&r);
    const zt::ffgl::ProcessRecord record{static_cast<uint32_t>(pointers.size()),
                                     pointers.empty() ? nullptr : pointers.data(), binding_.framebuffer};
    return processRecord(instance, &record);
}

uint32_t Session::process(void* instance, const RenderTarget& target, const zt::ffgl::ViewportRecord& viewport,
                          const std::vector<zt::ffgl::TextureRecord>& inputs) {
    setBinding(target, viewport);
    return process(instance, inputs);
}

uint32_t Session::processRecord(void* instance, const zt::ffgl::ProcessRecord* record) {
    return checkedCall("process", zt::ffgl::kProcessOpenGL, zt::ffgl::mixedPointer(record), instance).UIntValue;
}

}  // namespace zt::host
