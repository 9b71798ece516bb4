/*
 * Puts every plugin call through the same bracket, checkedCall: prepare the context and its state,
 * raise the pending host error, call, then check the contract and collect violations. The other
 * calls only choose a code and an argument and decode the answer. initialised_ and instances_
 * remember what the plugin accepted, so the destructor can undo it in order, instances before the
 * plugin itself.
 */
#include "host/session.h"

namespace zt::host {

Session::Session(GLContext& context, const PluginLibrary& plugin) : context_(context), plugin_(plugin) {}

Session::~Session() {
    // Copy: deinstantiate() edits the set.
    for (void* instance : std::set<void*>(instances_)) deinstantiate(instance);
    if (initialised_) deinitialise();
}

void Session::setBinding(const RenderTarget& target, const ffgl::ViewportRecord& viewport) {
    binding_ = HostBinding{target.framebuffer(), viewport};
}

FFMixed Session::checkedCall(const std::string& what, uint32_t code, FFMixed input, void* instance) {
    if (!context_.makeCurrent()) {
        violations_.push_back(what + ": the session could not make its context current");
    }
    enterDefaultState(binding_);
    // Raised last before the call, so the plugin is entered with the error pending.
    if (hostError_ != 0 && !raiseGLError(hostError_)) {
        violations_.push_back(what + ": the session cannot raise the host error it was given");
    }
    const FFMixed answer = plugin_.call(code, input, instance);
    // hostError_ goes along so the check knows which error should still be pending.
    for (const std::string& line : checkContract(binding_, hostError_)) violations_.push_back(what + ": " + line);
    return answer;
}

uint32_t Session::initialise() {
    const uint32_t result = checkedCall("initialise", ffgl::kInitialise, ffgl::mixedUInt(0), nullptr).UIntValue;
    if (result == ffgl::kSuccess) initialised_ = true;
    return result;
}

uint32_t Session::deinitialise() {
    // Cleared whatever the plugin answers, so the destructor does not de-initialise a second time.
    initialised_ = false;
    return checkedCall("deinitialise", ffgl::kDeinitialise, ffgl::mixedUInt(0), nullptr).UIntValue;
}

void* Session::instantiate(const ffgl::ViewportRecord& viewport) {
    const FFMixed answer =
        checkedCall("instantiate", ffgl::kInstantiateGL, ffgl::mixedPointer(&viewport), nullptr);
    // Same decoding as PluginLibrary::instantiate.
    if (answer.PointerValue == nullptr || answer.UIntValue == ffgl::kFailure) return nullptr;
    instances_.insert(answer.PointerValue);
    return answer.PointerValue;
}

uint32_t Session::resize(void* instance, const ffgl::ViewportRecord& viewport) {
    return checkedCall("resize", ffgl::kResize, ffgl::mixedPointer(&viewport), instance).UIntValue;
}

uint32_t Session::deinstantiate(void* instance) {
    const uint32_t result =
        checkedCall("deinstantiate", ffgl::kDeinstantiateGL, ffgl::mixedUInt(0), instance).UIntValue;
    // An instance the plugin refuses to release stays in the set, and the destructor tries it once
    // more.
    if (result == ffgl::kSuccess) instances_.erase(instance);
    return result;
}

uint32_t Session::process(void* instance, const std::vector<ffgl::TextureRecord>& inputs) {
    // The record wants mutable pointers; point into our own copy.
    std::vector<ffgl::TextureRecord> records(inputs);
    std::vector<ffgl::TextureRecord*> pointers;
    pointers.reserve(records.size());
    // These addresses hold only while `records` is neither resized nor destroyed; it outlives the
    // call below.
    for (ffgl::TextureRecord& r : records) pointers.push_back(&r);
    const ffgl::ProcessRecord record{static_cast<uint32_t>(pointers.size()),
                                     pointers.empty() ? nullptr : pointers.data(), binding_.framebuffer};
    return processRecord(instance, &record);
}

uint32_t Session::process(void* instance, const RenderTarget& target, const ffgl::ViewportRecord& viewport,
                          const std::vector<ffgl::TextureRecord>& inputs) {
    // Must come first: the other overload copies binding_.framebuffer into the record.
    setBinding(target, viewport);
    return process(instance, inputs);
}

uint32_t Session::processRecord(void* instance, const ffgl::ProcessRecord* record) {
    return checkedCall("process", ffgl::kProcessOpenGL, ffgl::mixedPointer(record), instance).UIntValue;
}

}  // namespace zt::host
