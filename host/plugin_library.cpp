/*
 * Loads a plugin library, or wraps entry points already in the process, and turns typed calls into
 * plugMain calls. Each helper packs its arguments into an FFMixed, either as a plain number or as
 * the address of a record, sends it through call(), and decodes the answer as a raw result, a
 * float, a text or a pointer. Records are locals that live only for the call. Log messages are the
 * one state shared between libraries: they gather in a single list behind a mutex until takeLog()
 * empties it.
 */
#include "host/plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace zt::host {
namespace {

// A function-local static is built on first use, and that is thread-safe, so a plugin may log at
// any point after the callback is installed.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

// Hold logMutex() while using the returned list; the reference itself gives no protection.
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

// The callback receives nothing but the message, so it cannot tell which library is speaking, and
// all of them share one list. The text is copied, so the plugin may reuse its buffer afterwards. A
// null message is kept as an empty line.
void collectLog(char* message) {
    std::lock_guard<std::mutex> lock(logMutex());
    logLines().emplace_back(message != nullptr ? message : "");
}

// The failure code written as a whole FFMixed, as a plugin answers it.
bool isFailurePointer(const FFMixed& answer) {
    // Compares the full pointer width. On a 64-bit system a text address whose low half happens to
    // be all ones still counts as valid, because text may start at any byte.
    return answer.PointerValue == nullptr || reinterpret_cast<uintptr_t>(answer.PointerValue) == ffgl::kFailure;
}

// The system's library loader: all that differs between Windows and the rest.
#if defined(_WIN32)

// Paths are UTF-8; the wide call takes any name the file system allows.
void* loadLibrary(const std::string& path, std::string& why) {
    // A length of -1 makes the count include the terminating zero, which the second call then
    // writes as well.
    const int size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    // Never empty, so &wide[0] is valid even when the size query fails.
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 1u, L'\0');
    if (size <= 0 || MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], size) != size) {
        why = "the path is not UTF-8";
        return nullptr;
    }
    HMODULE module = LoadLibraryW(wide.c_str());
    // The error code is read straight after the failed load, before another system call can
    // replace it.
    if (module == nullptr) why = "LoadLibrary error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void unloadLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

#else

void* loadLibrary(const std::string& path, std::string& why) {
    // Clears any error left by an earlier call, so the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of a later call.
    // RTLD_LOCAL keeps this plugin's symbols from satisfying references in libraries loaded later,
    // which matters because each plugin exports the same names.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        why = text != nullptr ? text : "unknown dlopen error";
    }
    return handle;
}

void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }

void unloadLibrary(void* handle) { dlclose(handle); }

#endif

}  // namespace

// On failure `error` is set and null returned; on success `error` is left as it was.
std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
    std::string why;
    void* handle = loadLibrary(path, why);
    if (handle == nullptr) {
        error = "cannot load " + path + ": " + why;
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    // Stored before the exports are looked up, so the early return below unloads the library
    // through the destructor.
    library->handle_ = handle;
    library->path_ = path;
    library->plugMain_ = reinterpret_cast<PlugMainFn>(findSymbol(handle, "plugMain"));
    library->setLogCallback_ = reinterpret_cast<SetLogCallbackFn>(findSymbol(handle, "SetLogCallback"));
    // Both exports are required here, while fromEntryPoints() accepts a missing log setter. If
    // both are absent the message names plugMain.
    if (library->plugMain_ == nullptr || library->setLogCallback_ == nullptr) {
        error = path + " does not export " + (library->plugMain_ == nullptr ? "plugMain" : "SetLogCallback");
        return nullptr;
    }
    // Installed before the object is handed out, so messages from the first plugMain call are
    // already collected.
    library->setLogCallback_(collectLog);
    return library;
}

// handle_ stays null, so the destructor has nothing to unload and nativeHandle() returns null.
std::unique_ptr<PluginLibrary> PluginLibrary::fromEntryPoints(PlugMainFn plugMain, SetLogCallbackFn setLogCallback) {
    if (plugMain == nullptr) return nullptr;
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    library->plugMain_ = plugMain;
    library->setLogCallback_ = setLogCallback;
    library->path_ = "(in process)";
    if (setLogCallback != nullptr) setLogCallback(collectLog);
    return library;
}

// Only unloads; it sends no code to the plugin. The owner must deinstantiate its instances and
// deinitialise first, and must not use pointers into the library afterwards.
PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr) unloadLibrary(handle_);
}

// const covers this wrapper only; the call may well change the plugin's own state.
FFMixed PluginLibrary::call(uint32_t code, FFMixed input, void* instance) const {
    return plugMain_(code, input, instance);
}

// Reads just the 32-bit member, so whatever the plugin left in the rest of the answer does not
// matter.
uint32_t PluginLibrary::callResult(uint32_t code, FFMixed input, void* instance) const {
    return call(code, input, instance).UIntValue;
}

// From then on this library's messages no longer reach takeLog(). Without a setter this does
// nothing.
void PluginLibrary::setLogCallback(void (*log)(char* message)) const {
    if (setLogCallback_ != nullptr) setLogCallback_(log);
}

std::vector<std::string> PluginLibrary::takeLog() {
    std::lock_guard<std::mutex> lock(logMutex());
    std::vector<std::string> lines;
    // Swapping under the lock takes and clears the list in one step, so no message is lost or
    // returned twice.
    lines.swap(logLines());
    return lines;
}

// Copies the text at once, so the result does not depend on how long the plugin keeps its buffer.
// An empty text is still an answer and differs from std::nullopt.
std::optional<std::string> PluginLibrary::text(uint32_t code, FFMixed input, void* instance) const {
    const FFMixed answer = call(code, input, instance);
    if (isFailurePointer(answer)) return std::nullopt;
    return std::string(static_cast<const char*>(answer.PointerValue));
}

std::optional<std::string> PluginLibrary::stringBuffer(uint32_t code, uint32_t index, uint32_t maxToWrite,
                                                       void* instance) const {
    // One spare zero byte so the text ends even when the plugin fills the
    // whole allowance, which it may: the count excludes a terminator.
    std::vector<char> buffer(static_cast<size_t>(maxToWrite) + 1, '\0');
    // The record carries the allowance without the spare byte: for 255 the buffer holds 256.
    ffgl::StringBufferRecord record{index, buffer.data(), maxToWrite};
    if (callResult(code, ffgl::mixedPointer(&record), instance) != ffgl::kSuccess) return std::nullopt;
    // Stops at the first zero, so a plugin that succeeds without writing gives an empty string.
    return std::string(buffer.data());
}

// Returns the plugin's own record, not a copy; do not free it, and do not use it once the library
// is unloaded.
const ffgl::PluginInfoRecord* PluginLibrary::info() const {
    const FFMixed answer = call(ffgl::kGetInfo, ffgl::mixedUInt(0));
    return isFailurePointer(answer) ? nullptr : static_cast<const ffgl::PluginInfoRecord*>(answer.PointerValue);
}

const ffgl::ExtendedInfoRecord* PluginLibrary::extendedInfo() const {
    const FFMixed answer = call(ffgl::kGetExtendedInfo, ffgl::mixedUInt(0));
    return isFailurePointer(answer) ? nullptr : static_cast<const ffgl::ExtendedInfoRecord*>(answer.PointerValue);
}

std::optional<std::string> PluginLibrary::shortName() const {
    return text(ffgl::kGetPluginShortName, ffgl::mixedUInt(0), nullptr);
}

uint32_t PluginLibrary::capability(uint32_t capabilityCode) const {
    return callResult(ffgl::kGetPluginCaps, ffgl::mixedUInt(capabilityCode));
}

uint32_t PluginLibrary::enableCapability(uint32_t capabilityCode) const {
    return callResult(ffgl::kEnablePluginCap, ffgl::mixedUInt(capabilityCode));
}

uint32_t PluginLibrary::initialise() const { return callResult(ffgl::kInitialise, ffgl::mixedUInt(0)); }

uint32_t PluginLibrary::deinitialise() const { return callResult(ffgl::kDeinitialise, ffgl::mixedUInt(0)); }

// The record holds the two pointers as given, so both strings must stay alive for the duration of
// the call.
uint32_t PluginLibrary::setHostInfo(const char* name, const char* version, void* instance) const {
    const ffgl::HostInfoRecord record{name, version};
    return callResult(ffgl::kSetHostInfo, ffgl::mixedPointer(&record), instance);
}

uint32_t PluginLibrary::numParameters(void* instance) const {
    return callResult(ffgl::kGetNumParameters, ffgl::mixedUInt(0), instance);
}

std::optional<std::string> PluginLibrary::parameterName(uint32_t index, void* instance) const {
    return text(ffgl::kGetParameterName, ffgl::mixedUInt(index), instance);
}

// The answer carries the float's bit pattern, not a rounded number: 0x3F800000 comes back as 1.0.
float PluginLibrary::parameterDefault(uint32_t index, void* instance) const {
    return ffgl::bitsFloat(callResult(ffgl::kGetParameterDefault, ffgl::mixedUInt(index), instance));
}

uint32_t PluginLibrary::parameterType(uint32_t index, void* instance) const {
    return callResult(ffgl::kGetParameterType, ffgl::mixedUInt(index), instance);
}

uint32_t PluginLibrary::parameterUsage(uint32_t index, void* instance) const {
    return callResult(ffgl::kGetParameterUsage, ffgl::mixedUInt(index), instance);
}

uint32_t PluginLibrary::parameterVisibility(uint32_t index, void* instance) const {
    return callResult(ffgl::kGetParameterVisibility, ffgl::mixedUInt(index), instance);
}

std::optional<std::string> PluginLibrary::parameterDisplay(void* instance, uint32_t index) const {
    return text(ffgl::kGetParameterDisplay, ffgl::mixedUInt(index), instance);
}

// The value travels as its bits in the integer member, the reverse of what getParameter() undoes.
uint32_t PluginLibrary::setParameter(void* instance, uint32_t index, float value) const {
    const ffgl::SetParameterRecord record{index, ffgl::mixedUInt(ffgl::floatBits(value))};
    return callResult(ffgl::kSetParameter, ffgl::mixedPointer(&record), instance);
}

// Same code as setParameter(), but the value field holds an address. Nothing in the record says
// which form was used, so the index must belong to a text parameter.
uint32_t PluginLibrary::setParameterText(void* instance, uint32_t index, const char* value) const {
    const ffgl::SetParameterRecord record{index, ffgl::mixedPointer(value)};
    return callResult(ffgl::kSetParameter, ffgl::mixedPointer(&record), instance);
}

float PluginLibrary::getParameter(void* instance, uint32_t index) const {
    return ffgl::bitsFloat(callResult(ffgl::kGetParameter, ffgl::mixedUInt(index), instance));
}

std::optional<PluginLibrary::Range> PluginLibrary::parameterRange(uint32_t index, void* instance) const {
    // The index goes in and the plugin fills in the limits, which are read only after it reports
    // success.
    ffgl::RangeRecord record{index, 0.0f, 0.0f};
    if (callResult(ffgl::kGetRange, ffgl::mixedPointer(&record), instance) != ffgl::kSuccess) return std::nullopt;
    return Range{record.min, record.max};
}

// Failure comes back as a huge count, so compare with ffgl::kFailure before looping.
uint32_t PluginLibrary::numElements(uint32_t index, void* instance) const {
    return callResult(ffgl::kGetNumParameterElements, ffgl::mixedUInt(index), instance);
}

std::optional<std::string> PluginLibrary::elementName(uint32_t index, uint32_t element, void* instance) const {
    // An element needs two numbers to address it, so they go over in a record instead of directly
    // in the FFMixed.
    const ffgl::ElementRecord record{index, element};
    return text(ffgl::kGetParameterElementName, ffgl::mixedPointer(&record), instance);
}

float PluginLibrary::elementValue(uint32_t index, uint32_t element, void* instance) const {
    const ffgl::ElementRecord record{index, element};
    return ffgl::bitsFloat(callResult(ffgl::kGetParameterElementValue, ffgl::mixedPointer(&record), instance));
}

std::optional<std::string> PluginLibrary::parameterGroup(uint32_t index, uint32_t maxToWrite, void* instance) const {
    return stringBuffer(ffgl::kGetParameterGroup, index, maxToWrite, instance);
}

std::optional<std::string> PluginLibrary::parameterDisplayName(void* instance, uint32_t index,
                                                               uint32_t maxToWrite) const {
    return stringBuffer(ffgl::kGetParameterDisplayName, index, maxToWrite, instance);
}

// With a count of 5 from the first call, the second offers room for 5; if the plugin then reports
// 3, the result has 3 events.
std::optional<std::vector<ffgl::ParamEventRecord>> PluginLibrary::parameterEvents(void* instance) const {
    ffgl::EventsRecord query{0, nullptr};
    if (callResult(ffgl::kGetParameterEvents, ffgl::mixedPointer(&query), instance) != ffgl::kSuccess) {
        return std::nullopt;
    }
    std::vector<ffgl::ParamEventRecord> events(query.numEvents);
    // Nothing pending is a success with an empty list, unlike std::nullopt, and needs no second
    // call.
    if (events.empty()) return events;
    // numEvents goes in as the room available and is read back as the number written.
    ffgl::EventsRecord fetch{query.numEvents, events.data()};
    if (callResult(ffgl::kGetParameterEvents, ffgl::mixedPointer(&fetch), instance) != ffgl::kSuccess) {
        return std::nullopt;
    }
    // The plugin reports how many it wrote, never more than asked.
    events.resize(std::min(fetch.numEvents, query.numEvents));
    return events;
}

// The wrapper keeps no record of the instance; the caller must pass it to deinstantiate() while
// the library is still loaded.
void* PluginLibrary::instantiate(const ffgl::ViewportRecord& viewport) const {
    const FFMixed answer = call(ffgl::kInstantiateGL, ffgl::mixedPointer(&viewport), nullptr);
    // An instance is an aligned heap address, so all-ones in the low half is
    // the failure code even if the plugin left the upper half unset.
    if (answer.PointerValue == nullptr || answer.UIntValue == ffgl::kFailure) return nullptr;
    return answer.PointerValue;
}

uint32_t PluginLibrary::deinstantiate(void* instance) const {
    return callResult(ffgl::kDeinstantiateGL, ffgl::mixedUInt(0), instance);
}

uint32_t PluginLibrary::resize(void* instance, const ffgl::ViewportRecord& viewport) const {
    return callResult(ffgl::kResize, ffgl::mixedPointer(&viewport), instance);
}

// The caller builds the record and keeps it, and what it points to, alive until the call returns.
uint32_t PluginLibrary::process(void* instance, const ffgl::ProcessRecord* record) const {
    return callResult(ffgl::kProcessOpenGL, ffgl::mixedPointer(record), instance);
}

// The time is passed by address, that of the local parameter, so it is valid only during the call.
uint32_t PluginLibrary::setTime(void* instance, double seconds) const {
    return callResult(ffgl::kSetTime, ffgl::mixedPointer(&seconds), instance);
}

uint32_t PluginLibrary::connect(void* instance) const {
    return callResult(ffgl::kConnect, ffgl::mixedUInt(0), instance);
}

uint32_t PluginLibrary::disconnect(void* instance) const {
    return callResult(ffgl::kDisconnect, ffgl::mixedUInt(0), instance);
}

uint32_t PluginLibrary::inputStatus(void* instance, uint32_t input) const {
    return callResult(ffgl::kGetInputStatus, ffgl::mixedUInt(input), instance);
}

uint32_t PluginLibrary::setBeatInfo(void* instance, float bpm, float barPhase) const {
    const ffgl::BeatRecord record{bpm, barPhase};
    return callResult(ffgl::kSetBeatInfo, ffgl::mixedPointer(&record), instance);
}

// The record is not const because the plugin writes its answer into it; the caller reads it there
// after checking the result.
uint32_t PluginLibrary::thumbnail(void* instance, ffgl::ThumbnailRecord& record) const {
    return callResult(ffgl::kGetThumbnail, ffgl::mixedPointer(&record), instance);
}

}  // namespace zt::host
