// A host session: one plugin library driven on one GL context the way a VJ
// host drives it. Before every call that may touch GL the session makes the
// context current, puts it into the default state and binds its framebuffer
// and viewport; after the call it checks the GL contract and records every
// violation, prefixed with the call's name.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "host/gl_context.h"
#include "host/gl_contract.h"
#include "host/gl_textures.h"
#include "host/plugin_library.h"

namespace zt::host {

class Session {
public:
    // Both must outlive the session.
    Session(GLContext& context, const PluginLibrary& plugin);
    // De-instantiates instances still alive, then de-initialises if
    // initialise() succeeded and deinitialise() was not called.
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    GLContext& context() const { return context_; }
    const PluginLibrary& plugin() const { return plugin_; }

    // What the host binds before each GL call. Defaults to framebuffer 0 and
    // a 1x1 viewport; process(target, ...) changes it too.
    void setBinding(const HostBinding& binding) { binding_ = binding; }
    void setBinding(const RenderTarget& target, const ffgl::ViewportRecord& viewport);
    const HostBinding& binding() const { return binding_; }

    uint32_t initialise();                                             // 34
    uint32_t deinitialise();                                           // 2
    void* instantiate(const ffgl::ViewportRecord& viewport);           // 18, null on failure
    uint32_t resize(void* instance, const ffgl::ViewportRecord& viewport);  // 23
    uint32_t deinstantiate(void* instance);                            // 19

    // Process into the current binding with these inputs (may be empty: the
    // record then carries a null array).
    uint32_t process(void* instance, const std::vector<ffgl::TextureRecord>& inputs);
    // Binds `target` with `viewport` (kept for later calls), then processes.
    uint32_t process(void* instance, const RenderTarget& target, const ffgl::ViewportRecord& viewport,
                     const std::vector<ffgl::TextureRecord>& inputs);
    // Hands `record` over as is, null included, for bad-input tests.
    uint32_t processRecord(void* instance, const ffgl::ProcessRecord* record);

    // Any code, wrapped like the calls above; `what` prefixes violations.
    FFMixed checkedCall(const std::string& what, uint32_t code, FFMixed input, void* instance);

    // From now on each call starts with `error` pending, left there as a
    // host's own failed drawing leaves it (0: none, the default), and must
    // end with it still pending: a plugin may neither act on nor clear it.
    void setPendingHostError(uint32_t error) { hostError_ = error; }

    // Every violation recorded since construction or the last clear.
    const std::vector<std::string>& contractViolations() const { return violations_; }
    void clearContractViolations() { violations_.clear(); }

private:
    GLContext& context_;
    const PluginLibrary& plugin_;
    HostBinding binding_;
    std::vector<std::string> violations_;
    std::set<void*> instances_;
    bool initialised_ = false;
    uint32_t hostError_ = 0;
};

}  // namespace zt::host
