/*
 * Turns the host's numbered calls into method calls on plugin objects. dispatch first tries the
 * queries that need no instance, answered by the registered record or by a prototype, then
 * creation, and last the calls on a live instance. Instances are created, listed, looked up and
 * destroyed here, so a handle is valid only between kInstantiateGL and kDeinstantiateGL. The
 * registration, prototype and instance list are shared without a lock, so host calls must not
 * overlap.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ffgl/plugin.h"
#include "ffgl/plugin_info.h"
#include "ffgl/platform.h"

namespace zt::ffgl {

namespace {

// Initialised as a constant, before any constructor runs, so a static PluginInfo in another source
// file can register itself whatever the order of construction.
const PluginInfo* gRegistered = nullptr;

// Built from the factory the first time a plugin-level query needs the
// parameter table; answers every description query and never gets GL.
std::unique_ptr<CFFGLPlugin> gPrototype;

// Instances handed to the host. A handle that is not in this list is not
// ours (or already destroyed) and is refused instead of dereferenced.
std::vector<CFFGLPlugin*>& liveInstances() {
    // Built on first use, so it does not depend on the order in which static objects are
    // constructed.
    static std::vector<CFFGLPlugin*> list;
    return list;
}

FFMixed fail() { return mixedUInt(kFailure); }
FFMixed answer(uint32_t v) { return mixedUInt(v); }
// The answer carries the bits, not a rounded number: 0.5f goes out as 0x3F000000.
FFMixed answerFloat(float f) { return mixedUInt(floatBits(f)); }
FFMixed result(bool ok) { return mixedUInt(ok ? kSuccess : kFailure); }

// Null when nothing is registered or the factory returns null. After kDeinitialise has dropped the
// prototype, the next query that needs it builds a new one.
CFFGLPlugin* prototype() {
    if (!gPrototype && gRegistered != nullptr) gPrototype.reset(gRegistered->createInstance());
    return gPrototype.get();
}

CFFGLPlugin* liveInstance(void* handle) {
    if (handle == nullptr) return nullptr;
    std::vector<CFFGLPlugin*>& live = liveInstances();
    // Compares addresses only, so a stale handle is never followed. The cast matches instantiate,
    // which hands out a pointer of this same base type.
    auto it = std::find(live.begin(), live.end(), static_cast<CFFGLPlugin*>(handle));
    return it == live.end() ? nullptr : *it;
}

bool isTextType(uint32_t type) { return type == kTypeText || type == kTypeFile; }

// Copies at most max characters, no terminator: the host zeroed the buffer.
FFMixed writeStringBuffer(const StringBufferRecord* record, const std::string* text) {
    // A null text stands for a parameter without such a string and is a failure, whereas an empty
    // text succeeds with nothing copied.
    if (record == nullptr || record->address == nullptr || record->maxToWrite == 0 || text == nullptr) return fail();
    // Longer text is cut without an error: 20 characters into a buffer of 16 copy the first 16.
    size_t n = std::min<size_t>(text->size(), record->maxToWrite);
    std::memcpy(record->address, text->data(), n);
    return answer(kSuccess);
}

bool usableFrame(const ProcessRecord* frame, const CFFGLPlugin& plugin) {
    if (frame == nullptr) return false;
    // Only the inputs the plugin requires are checked. With a minimum of 0, a frame without a
    // texture array passes; textures beyond the minimum are not examined here.
    uint32_t needed = plugin.minInputs();
    if (frame->numInputTextures < needed) return false;
    if (needed > 0 && frame->inputTextures == nullptr) return false;
    for (uint32_t i = 0; i < needed; ++i) {
        const TextureRecord* t = frame->inputTextures[i];
        // A zero hardware size would turn the picture's share of its texture
        // into an infinite or NaN coordinate.
        if (t == nullptr || t->hardwareWidth == 0 || t->hardwareHeight == 0) return false;
    }
    return true;
}

FFMixed instantiate(const ViewportRecord* viewport) {
    if (viewport == nullptr || gRegistered == nullptr) return fail();
    CFFGLPlugin* proto = prototype();
    if (proto == nullptr) return fail();
    // Owned by the unique_ptr until the end, so each early return and each exception deletes the
    // half-made instance.
    std::unique_ptr<CFFGLPlugin> instance(gRegistered->createInstance());
    if (!instance) return fail();
    // Defaults come from the prototype and go in before InitGL, so the instance has its values
    // when GL setup starts. Text parameters are left as the constructor set them, since a float
    // cannot carry them.
    for (uint32_t i = 0; i < proto->numParams(); ++i) {
        float value = 0.0f;
        if (proto->paramDefault(i, &value) && !isTextType(proto->paramType(i))) {
            instance->SetFloatParameter(i, value);
        }
    }
    // Loading GL waits until here because description queries must work without a context; from
    // this point the host's context has to be current.
    if (!ensureGLLoaded()) return fail();
    // A failure deletes the instance without a call to DeInitGL.
    if (instance->InitGL(viewport) != kSuccess) return fail();
    // Listed before ownership is released: if push_back throws, the unique_ptr still holds the
    // instance and no handle has reached the host.
    liveInstances().push_back(instance.get());
    return mixedPointer(instance.release());
}

FFMixed deinstantiate(CFFGLPlugin* instance) {
    // Teardown mirrors setup: disconnect first, then free the GL objects while the context is
    // still current, then delete. The result of Disconnect does not stop it.
    if (instance->isConnected()) {
        instance->Disconnect();
        instance->setConnected(false);
    }
    instance->DeInitGL();
    std::vector<CFFGLPlugin*>& live = liveInstances();
    // Once removed, the same handle is refused, so a second kDeinstantiateGL fails instead of
    // deleting twice.
    live.erase(std::remove(live.begin(), live.end(), instance), live.end());
    delete instance;
    return answer(kSuccess);
}

FFMixed capability(uint32_t cap) {
    switch (cap) {
        case kCapSetTime:
            return answer(1);
        case kCapMinInputFrames: {
            CFFGLPlugin* proto = prototype();
            // A failure here means there is no prototype; 0 would be a valid minimum for a plugin
            // that needs no input.
            return proto ? answer(proto->minInputs()) : fail();
        }
        case kCapMaxInputFrames: {
            CFFGLPlugin* proto = prototype();
            return proto ? answer(proto->maxInputs()) : fail();
        }
        case kCapTopLeftTextureOrientation: {
            CFFGLPlugin* proto = prototype();
            return answer(proto && proto->topLeftTextureOrientationSupported() ? 1 : 0);
        }
        default:
            // Unknown capabilities are answered as unsupported, not as a failed call.
            return answer(0);
    }
}

// Calls answered from the parameter table, with no instance needed.
bool plugLevel(uint32_t code, FFMixed in, FFMixed* out) {
    // These codes are handled before the prototype is fetched, so the info queries can be answered
    // without constructing a plugin. A return of true means that out has been set.
    switch (code) {
        case kGetInfo:
            *out = gRegistered ? mixedPointer(gRegistered->pluginInfo()) : fail();
            return true;
        case kGetExtendedInfo:
            *out = gRegistered ? mixedPointer(gRegistered->extendedInfo()) : fail();
            return true;
        case kInitialise:
            *out = result(prototype() != nullptr);
            return true;
        case kDeinitialise:
            // Drops only the prototype. Live instances and the registration stay, so the library
            // can be initialised again.
            gPrototype.reset();
            *out = answer(kSuccess);
            return true;
        case kGetPluginCaps:
            *out = capability(in.UIntValue);
            return true;
        case kEnablePluginCap:
            // The one capability a host may switch on (top-left orientation)
            // is one this layer does not support.
            *out = fail();
            return true;
        case kGetPluginShortName:
            *out = mixedPointer(nullptr);
            return true;
        case kGetThumbnail:
            // None; a host that reads the size anyway sees no picture.
            if (auto* r = static_cast<ThumbnailRecord*>(in.PointerValue)) {
                r->width = 0;
                r->height = 0;
            }
            *out = fail();
            return true;
        default:
            break;
    }

    CFFGLPlugin* proto = nullptr;
    // Sorts out instance calls before a prototype is built for them. A new table query must be
    // added to this switch and the one below: missing here, it is passed on to the instance level;
    // missing there, it ends in the default.
    switch (code) {
        case kGetNumParameters:
        case kGetParameterName:
        case kGetParameterDefault:
        case kGetParameterType:
        case kGetNumParameterElements:
        case kGetParameterElementName:
        case kGetParameterElementValue:
        case kGetRange:
        case kGetParameterUsage:
        case kGetParameterVisibility:
        case kGetParameterGroup:
        case kGetNumFileParameterExtensions:
        case kGetFileParameterExtension:
        case kGetNumElementSeparators:
        case kGetSeparatorElementIndex:
            proto = prototype();
            if (proto == nullptr) {
                *out = fail();
                return true;
            }
            break;
        default:
            return false;
    }

    // Meaningful only when the host passed a number. For codes that pass a record these are bits
    // of its address, and their cases read PointerValue instead.
    uint32_t index = in.UIntValue;
    switch (code) {
        case kGetNumParameters:
            *out = answer(proto->numParams());
            break;
        case kGetParameterName: {
            const char* name = proto->paramName(index);
            *out = mixedPointer(name);
            break;
        }
        case kGetParameterDefault: {
            float value = 0.0f;
            *out = proto->paramDefault(index, &value) ? answerFloat(value) : fail();
            break;
        }
        case kGetParameterType:
            *out = answer(proto->paramType(index));
            break;
        case kGetNumParameterElements:
            *out = answer(proto->numParamElements(index));
            break;
        case kGetParameterElementName: {
            const auto* r = static_cast<const ElementRecord*>(in.PointerValue);
            *out = mixedPointer(r ? proto->paramElementName(r->parameterNumber, r->elementNumber) : nullptr);
            break;
        }
        case kGetParameterElementValue: {
            const auto* r = static_cast<const ElementRecord*>(in.PointerValue);
            float value = 0.0f;
            bool ok = r && proto->paramElementValue(r->parameterNumber, r->elementNumber, &value);
            *out = ok ? answerFloat(value) : fail();
            break;
        }
        case kGetRange: {
            auto* r = static_cast<RangeRecord*>(in.PointerValue);
            if (r == nullptr) {
                *out = fail();
                break;
            }
            float min = 0.0f, max = 1.0f;
            // The limits are set again because the call may have written to them before returning
            // false. A parameter without a range of its own therefore reports 0 to 1 with success.
            if (!proto->paramRange(r->parameterNumber, &min, &max)) {
                min = 0.0f;
                max = 1.0f;
            }
            r->min = min;
            r->max = max;
            *out = answer(kSuccess);
            break;
        }
        case kGetParameterUsage:
            *out = proto->hasParam(index) ? answer(0) : fail();
            break;
        case kGetParameterVisibility:
            *out = proto->hasParam(index) ? answer(1) : fail();
            break;
        case kGetParameterGroup: {
            // Here the record comes from the host, so its number is read only after the null
            // check, and writeStringBuffer refuses the null record.
            const auto* r = static_cast<const StringBufferRecord*>(in.PointerValue);
            *out = writeStringBuffer(r, r ? proto->paramGroup(r->parameterNumber) : nullptr);
            break;
        }
        case kGetNumFileParameterExtensions:
            *out = proto->hasParam(index) ? answer(0) : fail();
            break;
        case kGetNumElementSeparators:
            // A count, never failure: a host adds it up without checking.
            *out = answer(0);
            break;
        case kGetFileParameterExtension:
            *out = mixedPointer(nullptr);
            break;
        case kGetSeparatorElementIndex:
            *out = fail();
            break;
        default:
            return false;
    }
    return true;
}

FFMixed instanceLevel(uint32_t code, FFMixed in, CFFGLPlugin* instance) {
    // As at plugin level, valid only for codes whose argument is a plain number.
    uint32_t index = in.UIntValue;
    switch (code) {
        case kGetParameterDisplay:
            return mixedPointer(instance->GetParameterDisplay(index));
        case kSetParameter: {
            const auto* r = static_cast<const SetParameterRecord*>(in.PointerValue);
            // The index is checked before the type is asked for, so the setters below only see
            // parameters that exist.
            if (r == nullptr || !instance->hasParam(r->parameterNumber)) return fail();
            if (isTextType(instance->paramType(r->parameterNumber))) {
                return answer(instance->SetTextParameter(r->parameterNumber,
                                                         static_cast<const char*>(r->newValue.PointerValue)));
            }
            // The slot holds float bits: 0x3F800000 sets 1.0, where a numeric conversion would
            // give about a billion.
            return answer(instance->SetFloatParameter(r->parameterNumber, bitsFloat(r->newValue.UIntValue)));
        }
        case kGetParameter:
            if (!instance->hasParam(index)) return fail();
            // The host gets the pointer itself, not a copy, so the text has to stay alive in the
            // instance after the call returns.
            if (isTextType(instance->paramType(index))) return mixedPointer(instance->GetTextParameter(index));
            return answerFloat(instance->GetFloatParameter(index));
        case kGetInputStatus:
            return answer(instance->GetInputStatus(index));
        case kProcessOpenGL: {
            auto* frame = static_cast<ProcessRecord*>(in.PointerValue);
            // Checked before connecting, so a refused frame leaves the connection state as it was.
            if (!usableFrame(frame, *instance)) return fail();
            // A host may draw without having sent kConnect. The flag makes this happen on the
            // first usable frame only, not on each one.
            if (!instance->isConnected()) {
                instance->Connect();
                instance->setConnected(true);
            }
            return answer(instance->ProcessOpenGL(frame));
        }
        case kDeinstantiateGL:
            return deinstantiate(instance);
        case kSetTime: {
            // The time comes by address because a double does not fit the 32-bit number member.
            const auto* t = static_cast<const double*>(in.PointerValue);
            return t ? answer(instance->SetTime(*t)) : fail();
        }
        case kConnect: {
            FFResult r = instance->Connect();
            // The flag follows only a successful call, so after a failed kConnect the next frame
            // tries again.
            if (r == kSuccess) instance->setConnected(true);
            return answer(r);
        }
        case kDisconnect: {
            FFResult r = instance->Disconnect();
            // If this fails the instance still counts as connected, and deinstantiate will call
            // Disconnect once more.
            if (r == kSuccess) instance->setConnected(false);
            return answer(r);
        }
        case kResize:
            return answer(instance->Resize(static_cast<const ViewportRecord*>(in.PointerValue)));
        case kSetBeatInfo: {
            const auto* b = static_cast<const BeatRecord*>(in.PointerValue);
            return b ? answer(instance->SetBeatInfo(b->bpm, b->barPhase)) : fail();
        }
        case kSetHostInfo: {
            const auto* h = static_cast<const HostInfoRecord*>(in.PointerValue);
            return h ? answer(instance->SetHostInfo(h->name, h->version)) : fail();
        }
        case kSetSampleRate:
            return answer(instance->SetSampleRate(index));
        case kGetParameterEvents: {
            auto* r = static_cast<EventsRecord*>(in.PointerValue);
            if (r == nullptr) return fail();
            // The host asks twice: with a null array it learns how many events wait, then it
            // passes an array and its capacity. Only the second form takes events from the
            // instance.
            if (r->events == nullptr) {
                r->numEvents = instance->numPendingEvents();
            } else {
                r->numEvents = instance->takePendingEvents(r->events, r->numEvents);
            }
            return answer(kSuccess);
        }
        case kGetParameterDisplayName: {
            const auto* r = static_cast<const StringBufferRecord*>(in.PointerValue);
            return writeStringBuffer(r, r ? instance->paramDisplayName(r->parameterNumber) : nullptr);
        }
        default:
            return fail();
    }
}

}  // namespace

PluginInfo::PluginInfo(PluginFactory factory, const PluginIdentity& identity) : factory_(factory) {
    // Clears the record first, so texts shorter than their field are padded with zeros: a name of
    // 12 characters leaves 4 zero bytes.
    std::memset(&info_, 0, sizeof info_);
    info_.apiMajor = identity.apiMajor;
    info_.apiMinor = identity.apiMinor;
    // Fixed-width fields: no terminator when the text fills them.
    std::memcpy(info_.uniqueId, identity.uniqueId, std::min(std::strlen(identity.uniqueId), sizeof info_.uniqueId));
    std::memcpy(info_.name, identity.name, std::min(std::strlen(identity.name), sizeof info_.name));
    info_.pluginType = identity.pluginType;
    extended_.pluginMajor = identity.pluginMajor;
    extended_.pluginMinor = identity.pluginMinor;
    // The record stores pointers, not copies, so both texts must live as long as this object;
    // string literals do.
    extended_.description = identity.description;
    extended_.about = identity.about;
    extended_.extendedDataSize = 0;
    extended_.extendedData = nullptr;
    // Done last, when the record is complete. The registry has a single place, so a second
    // PluginInfo would replace this one.
    gRegistered = this;
}

const PluginInfo* registeredPlugin() { return gRegistered; }

void setHostLogCallback(void (*log)(char* message)) { setHostLog(log); }

FFMixed dispatch(uint32_t functionCode, FFMixed inputValue, void* instanceID) {
    // Nothing may escape into the host: an allocation failure anywhere in a
    // call is that call's failure.
    try {
        FFMixed out;
        // Tried first and without looking at instanceID, so description queries work with a null
        // or outdated handle.
        if (plugLevel(functionCode, inputValue, &out)) return out;
        // Creation comes before the handle lookup because no instance exists yet.
        if (functionCode == kInstantiateGL) return instantiate(static_cast<const ViewportRecord*>(inputValue.PointerValue));
        CFFGLPlugin* instance = liveInstance(instanceID);
        // Reached by instance calls and by unknown codes alike; without a live handle both fail
        // here.
        if (instance == nullptr) return fail();
        return instanceLevel(functionCode, inputValue, instance);
    } catch (...) {
        // Catches everything, since an exception crossing the C interface would be undefined
        // behaviour in the host.
        return fail();
    }
}

}  // namespace zt::ffgl
