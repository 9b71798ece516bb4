// One FFGL 2.x plugin library, spoken to only through its plugMain entry
// point, the way a real host does. Typed helpers for the codes the tools and
// tests ask build the records and decode the answers; call() reaches any
// code directly.
//
// Conventions: "result" helpers return the raw answer (zt::ffgl::kSuccess or
// zt::ffgl::kFailure, or whatever else the plugin wrongly answers); float answers
// come back as floats (a failure's 0xFFFFFFFF reads as NaN); text answers are
// empty optionals when the plugin answers a null pointer or failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ffgl/abi.h"

namespace zt::host {

class PluginLibrary {
public:
    // dlopen (RTLD_NOW | RTLD_LOCAL; LoadLibrary on Windows) and resolve both
    // exports; installs the collecting log callback (see takeLog). Null and a
    // reason on failure.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);
    // The same interface over entry points already in the process: a plugin
    // linked in statically, or a stand-in in a test. `setLogCallback` may be null.
    static std::unique_ptr<PluginLibrary> fromEntryPoints(PlugMainFn plugMain, SetLogCallbackFn setLogCallback);
    ~PluginLibrary();

    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return path_; }
    // The system's handle of the loaded library (the HMODULE on Windows, the
    // dlopen handle elsewhere); null for entry points already in the process.
    void* nativeHandle() const { return handle_; }

    // Raw call: the plugin's answer untouched.
    FFMixed call(uint32_t code, FFMixed input, void* instance = nullptr) const;
    uint32_t callResult(uint32_t code, FFMixed input, void* instance = nullptr) const;

    // Replaces the collecting callback with `log`.
    void setLogCallback(void (*log)(char* message)) const;
    // Messages the plugins logged through the collecting callback since the
    // last take, oldest first.
    static std::vector<std::string> takeLog();

    // Plugin level (answered from the prototype; an instance may be passed).
    const ffgl::PluginInfoRecord* info() const;                  // 0
    const ffgl::ExtendedInfoRecord* extendedInfo() const;        // 13
    std::optional<std::string> shortName() const;                // 33
    uint32_t capability(uint32_t capabilityCode) const;          // 10
    uint32_t enableCapability(uint32_t capabilityCode) const;    // 49
    uint32_t initialise() const;                                 // 34
    uint32_t deinitialise() const;                               // 2
    uint32_t setHostInfo(const char* name, const char* version, void* instance = nullptr) const;  // 39

    // Parameters.
    uint32_t numParameters(void* instance = nullptr) const;                                  // 4
    std::optional<std::string> parameterName(uint32_t index, void* instance = nullptr) const;  // 5
    float parameterDefault(uint32_t index, void* instance = nullptr) const;                  // 6
    uint32_t parameterType(uint32_t index, void* instance = nullptr) const;                  // 15
    uint32_t parameterUsage(uint32_t index, void* instance = nullptr) const;                 // 32
    uint32_t parameterVisibility(uint32_t index, void* instance = nullptr) const;            // 45
    std::optional<std::string> parameterDisplay(void* instance, uint32_t index) const;       // 7
    uint32_t setParameter(void* instance, uint32_t index, float value) const;                // 8
    uint32_t setParameterText(void* instance, uint32_t index, const char* value) const;      // 8, text types
    float getParameter(void* instance, uint32_t index) const;                                // 9

    struct Range {
        float min;
        float max;
    };
    std::optional<Range> parameterRange(uint32_t index, void* instance = nullptr) const;      // 41
    uint32_t numElements(uint32_t index, void* instance = nullptr) const;                    // 31
    std::optional<std::string> elementName(uint32_t index, uint32_t element, void* instance = nullptr) const;  // 35
    float elementValue(uint32_t index, uint32_t element, void* instance = nullptr) const;    // 36
    // String-buffer queries: a zeroed buffer of maxToWrite + 1 bytes is handed
    // over; the text is what the plugin wrote before the first zero.
    std::optional<std::string> parameterGroup(uint32_t index, uint32_t maxToWrite = 255,
                                              void* instance = nullptr) const;               // 50
    std::optional<std::string> parameterDisplayName(void* instance, uint32_t index,
                                                    uint32_t maxToWrite = 255) const;        // 51
    // Pending events: asks the count with a null buffer, then fetches that
    // many. Empty optional when either call fails.
    std::optional<std::vector<ffgl::ParamEventRecord>> parameterEvents(void* instance) const;  // 46

    // Instance level. These touch GL: call them with the instance's context
    // current, or better through a Session, which checks the GL contract.
    // Null when the plugin answers failure or a null pointer.
    void* instantiate(const ffgl::ViewportRecord& viewport) const;                           // 18
    uint32_t deinstantiate(void* instance) const;                                            // 19
    uint32_t resize(void* instance, const ffgl::ViewportRecord& viewport) const;             // 23
    uint32_t process(void* instance, const ffgl::ProcessRecord* record) const;               // 17

    uint32_t setTime(void* instance, double seconds) const;                                  // 20
    uint32_t connect(void* instance) const;                                                  // 21
    uint32_t disconnect(void* instance) const;                                               // 22
    uint32_t inputStatus(void* instance, uint32_t input) const;                              // 16
    uint32_t setBeatInfo(void* instance, float bpm, float barPhase) const;                   // 38
    uint32_t thumbnail(void* instance, ffgl::ThumbnailRecord& record) const;                 // 42

private:
    PluginLibrary() = default;
    std::optional<std::string> text(uint32_t code, FFMixed input, void* instance) const;
    std::optional<std::string> stringBuffer(uint32_t code, uint32_t index, uint32_t maxToWrite,
                                            void* instance) const;

    void* handle_ = nullptr;
    PlugMainFn plugMain_ = nullptr;
    SetLogCallbackFn setLogCallback_ = nullptr;
    std::string path_;
};

}  // namespace zt::host
