// libFuzzer target over plugMain: sequences of host calls with arbitrary
// codes, values and record contents, on instance handles the fuzzer got
// itself (live, already destroyed, or never ours). Records are built the
// way the binary interface lays them out, in buffers of exactly the size a
// host hands over, so any read or write past them is the plugin's.
//
// GL: one headless context for the whole run. Instantiation and
// de-instantiation are the only GL calls made; frames are only offered in
// records the plugin must refuse before it touches GL. One instance lives
// across all inputs so the program cache keeps its programs and later
// instantiations stay cheap.
//
// Besides the sanitizers, two answers are checked: a call that needs an
// instance fails on a handle that is not live, and a refused frame record
// answers failure.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "host/gl_context.h"

extern "C" FFMixed plugMain(uint32_t functionCode, FFMixed inputValue, void* instanceID);

namespace {

std::unique_ptr<zt::host::GLContext> gContext;
void* gAnchor = nullptr;

[[noreturn]] void fault(const char* what, uint32_t code) {
    std::fprintf(stderr, "plugmain_fuzz: %s (code %u)\n", what, code);
    std::abort();
}

void* instantiate(const zt::ffgl::ViewportRecord& viewport) {
    const FFMixed answer = plugMain(zt::ffgl::kInstantiateGL, zt::ffgl::mixedPointer(&viewport), nullptr);
    return answer.UIntValue == zt::ffgl::kFailure ? nullptr : answer.PointerValue;
}

// Reads a text answer to its end: a dangling or unterminated text shows.
void touchText(const void* text) {
    if (text != nullptr) (void)std::strlen(static_cast<const char*>(text));
}

bool needsInstance(uint32_t code) {
    switch (code) {
        case zt::ffgl::kGetParameterDisplay:
        case zt::ffgl::kSetParameter:
        case zt::ffgl::kGetParameter:
        case zt::ffgl::kGetInputStatus:
        case zt::ffgl::kProcessOpenGL:
        case zt::ffgl::kDeinstantiateGL:
        case zt::ffgl::kSetTime:
        case zt::ffgl::kConnect:
        case zt::ffgl::kDisconnect:
        case zt::ffgl::kResize:
        case zt::ffgl::kSetBeatInfo:
        case zt::ffgl::kSetHostInfo:
        case zt::ffgl::kSetSampleRate:
        case zt::ffgl::kGetParameterEvents:
        case zt::ffgl::kGetParameterDisplayName:
            return true;
        default:
            return false;
    }
}

bool answersText(uint32_t code) {
    return code == zt::ffgl::kGetParameterName || code == zt::ffgl::kGetParameterDisplay ||
           code == zt::ffgl::kGetPluginShortName || code == zt::ffgl::kGetParameterElementName ||
           code == zt::ffgl::kGetFileParameterExtension;
}

// One input's world: the handles it may use and the memory its records live in.
class Run {
public:
    explicit Run(const uint8_t* data, size_t size) : in_(data, size) {}

    ~Run() {
        for (void* h : live_) {
            if (h != gAnchor) plugMain(zt::ffgl::kDeinstantiateGL, zt::ffgl::mixedUInt(0), h);
        }
        if (!anchorLive()) gAnchor = instantiate(zt::ffgl::ViewportRecord{0, 0, 64, 8});
    }

    void go() {
        live_.push_back(gAnchor);
        while (in_.remaining_bytes() > 0) {
            switch (in_.ConsumeIntegralInRange<int>(0, 9)) {
                case 0:
                    newInstance();
                    break;
                case 1:
                    destroy();
                    break;
                case 2:
                    refusedFrame();
                    break;
                default:
                    anyCall();
                    break;
            }
        }
    }

private:
    FuzzedDataProvider in_;
    std::vector<void*> live_;
    std::vector<void*> gone_;
    std::vector<std::unique_ptr<uint8_t[]>> memory_;
    int created_ = 0;

    bool anchorLive() const { return std::find(live_.begin(), live_.end(), gAnchor) != live_.end(); }
    bool isLive(void* h) const { return h != nullptr && std::find(live_.begin(), live_.end(), h) != live_.end(); }

    template <typename T>
    T* record() {
        // Exactly the record's size, so the sanitizer's red zone sits right
        // behind it; contents from the input.
        memory_.emplace_back(new uint8_t[sizeof(T)]);
        uint8_t* bytes = memory_.back().get();
        const std::vector<uint8_t> fill = in_.ConsumeBytes<uint8_t>(sizeof(T));
        std::memset(bytes, 0, sizeof(T));
        if (!fill.empty()) std::memcpy(bytes, fill.data(), fill.size());
        return reinterpret_cast<T*>(bytes);
    }

    uint8_t* buffer(size_t size) {
        memory_.emplace_back(new uint8_t[std::max<size_t>(size, 1)]());
        return memory_.back().get();
    }

    // A terminated text from the input, or null.
    char* text() {
        if (in_.ConsumeBool()) return nullptr;
        const std::string s = in_.ConsumeRandomLengthString(64);
        char* out = reinterpret_cast<char*>(buffer(s.size() + 1));
        std::memcpy(out, s.c_str(), s.size() + 1);
        return out;
    }

    // A parameter number: mostly near the table, so the input reaches the
    // parameters themselves; now and then anything.
    uint32_t index() {
        return in_.ConsumeIntegralInRange<int>(0, 3) == 0 ? in_.ConsumeIntegral<uint32_t>()
                                                           : in_.ConsumeIntegralInRange<uint32_t>(0, 24);
    }

    void* handle() {
        switch (in_.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
                return nullptr;
            case 1:
                if (!gone_.empty()) return gone_[in_.ConsumeIntegralInRange<size_t>(0, gone_.size() - 1)];
                [[fallthrough]];
            case 2:
                // Never ours: the dispatcher must refuse it without looking.
                return reinterpret_cast<void*>(in_.ConsumeIntegral<uintptr_t>());
            default:
                return live_.empty() ? nullptr : live_[in_.ConsumeIntegralInRange<size_t>(0, live_.size() - 1)];
        }
    }

    void newInstance() {
        if (created_ >= 2 || live_.size() >= 3) return;
        ++created_;
        const bool nullRecord = in_.ConsumeIntegralInRange<int>(0, 7) == 0;
        const zt::ffgl::ViewportRecord* viewport = nullRecord ? nullptr : record<zt::ffgl::ViewportRecord>();
        const FFMixed answer = plugMain(zt::ffgl::kInstantiateGL, zt::ffgl::mixedPointer(viewport), handle());
        if (answer.UIntValue == zt::ffgl::kFailure || answer.PointerValue == nullptr) {
            if (viewport != nullptr) fault("instantiation with a viewport failed", zt::ffgl::kInstantiateGL);
            return;
        }
        if (viewport == nullptr) fault("instantiation without a viewport succeeded", zt::ffgl::kInstantiateGL);
        live_.push_back(answer.PointerValue);
        gone_.erase(std::remove(gone_.begin(), gone_.end(), answer.PointerValue), gone_.end());
    }

    void destroy() {
        void* h = handle();
        const FFMixed input = zt::ffgl::mixedUInt(in_.ConsumeIntegral<uint32_t>());
        const uint32_t result = plugMain(zt::ffgl::kDeinstantiateGL, input, h).UIntValue;
        if (!isLive(h)) {
            if (result != zt::ffgl::kFailure) fault("de-instantiating a dead handle succeeded", zt::ffgl::kDeinstantiateGL);
            return;
        }
        if (result != zt::ffgl::kSuccess) fault("de-instantiating a live instance failed", zt::ffgl::kDeinstantiateGL);
        live_.erase(std::remove(live_.begin(), live_.end(), h), live_.end());
        gone_.push_back(h);
    }

    // Frame records a host must never send; each is refused before GL.
    void refusedFrame() {
        zt::ffgl::ProcessRecord* frame = nullptr;
        const int kind = in_.ConsumeIntegralInRange<int>(0, 3);
        if (kind > 0) {
            frame = record<zt::ffgl::ProcessRecord>();
            frame->inputTextures = nullptr;
            if (kind == 1) frame->numInputTextures = 0;
            if (kind >= 2) {
                // The first entry null, or every texture of zero hardware
                // width or height.
                const uint32_t count = in_.ConsumeIntegralInRange<uint32_t>(1, 4);
                auto** list = reinterpret_cast<zt::ffgl::TextureRecord**>(buffer(count * sizeof(zt::ffgl::TextureRecord*)));
                for (uint32_t i = 0; i < count; ++i) {
                    zt::ffgl::TextureRecord* t = record<zt::ffgl::TextureRecord>();
                    if (in_.ConsumeBool()) t->hardwareWidth = 0;
                    else t->hardwareHeight = 0;
                    list[i] = kind == 2 && i == 0 ? nullptr : t;
                }
                frame->numInputTextures = count;
                frame->inputTextures = list;
            }
        }
        const uint32_t result = plugMain(zt::ffgl::kProcessOpenGL, zt::ffgl::mixedPointer(frame), handle()).UIntValue;
        if (result != zt::ffgl::kFailure) fault("an unusable frame record was not refused", zt::ffgl::kProcessOpenGL);
    }

    // The input a host hands over with this code, laid out as the binary
    // interface says; unknown codes get arbitrary bits.
    FFMixed inputFor(uint32_t code) {
        const bool nullRecord = in_.ConsumeIntegralInRange<int>(0, 15) == 0;
        // Now and then the record pointer itself is null.
        auto hand = [nullRecord](const void* r) { return zt::ffgl::mixedPointer(nullRecord ? nullptr : r); };
        switch (code) {
            case zt::ffgl::kSetParameter: {
                auto* r = record<zt::ffgl::SetParameterRecord>();
                r->parameterNumber = index();
                // A text value is a pointer; numbers are float bits.
                if (in_.ConsumeBool()) r->newValue = zt::ffgl::mixedPointer(text());
                return hand(r);
            }
            case zt::ffgl::kSetTime:
                return hand(record<double>());
            case zt::ffgl::kResize:
                return hand(record<zt::ffgl::ViewportRecord>());
            case zt::ffgl::kGetParameterElementName:
            case zt::ffgl::kGetParameterElementValue:
            case zt::ffgl::kGetFileParameterExtension:
            case zt::ffgl::kGetSeparatorElementIndex: {
                auto* r = record<zt::ffgl::ElementRecord>();
                r->parameterNumber = index();
                return hand(r);
            }
            case zt::ffgl::kSetParameterElementValue: {
                auto* r = record<zt::ffgl::ElementValueRecord>();
                r->parameterNumber = index();
                return hand(r);
            }
            case zt::ffgl::kSetBeatInfo:
                return hand(record<zt::ffgl::BeatRecord>());
            case zt::ffgl::kSetHostInfo: {
                auto* r = record<zt::ffgl::HostInfoRecord>();
                r->name = text();
                r->version = text();
                return hand(r);
            }
            case zt::ffgl::kGetRange: {
                auto* r = record<zt::ffgl::RangeRecord>();
                r->parameterNumber = index();
                return hand(r);
            }
            case zt::ffgl::kGetThumbnail: {
                auto* r = record<zt::ffgl::ThumbnailRecord>();
                r->width = in_.ConsumeIntegralInRange<uint32_t>(0, 32);
                r->height = in_.ConsumeIntegralInRange<uint32_t>(0, 32);
                r->rgbaPixels = in_.ConsumeBool() ? nullptr : buffer(size_t{r->width} * r->height * 4);
                return hand(r);
            }
            case zt::ffgl::kGetParameterEvents: {
                auto* r = record<zt::ffgl::EventsRecord>();
                r->numEvents = in_.ConsumeIntegralInRange<uint32_t>(0, 32);
                r->events = in_.ConsumeBool() ? nullptr
                                              : reinterpret_cast<zt::ffgl::ParamEventRecord*>(
                                                    buffer(r->numEvents * sizeof(zt::ffgl::ParamEventRecord)));
                return hand(r);
            }
            case zt::ffgl::kGetParameterGroup:
            case zt::ffgl::kGetParameterDisplayName: {
                auto* r = record<zt::ffgl::StringBufferRecord>();
                r->parameterNumber = index();
                // Exactly maxToWrite bytes: the plugin writes no terminator.
                // Often shorter than the text, so it must cut it.
                r->maxToWrite = in_.ConsumeBool() ? in_.ConsumeIntegralInRange<uint32_t>(0, 24)
                                                  : in_.ConsumeIntegralInRange<uint32_t>(0, 300);
                r->address = in_.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr
                                                                    : reinterpret_cast<char*>(buffer(r->maxToWrite));
                return hand(r);
            }
            default: {
                // Codes whose input is a number, or none: parameter indices
                // near the table, or any bits at all.
                const uint64_t bits =
                    in_.ConsumeBool() ? in_.ConsumeIntegralInRange<uint64_t>(0, 24) : in_.ConsumeIntegral<uint64_t>();
                FFMixed number;
                std::memcpy(&number, &bits, sizeof bits);
                return number;
            }
        }
    }

    void anyCall() {
        // Mostly the codes of the interface (the retired ones too), now and
        // then any number at all.
        static const uint32_t kCodes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                          20, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
                                          44, 45, 46, 47, 48, 49, 50, 51};
        const uint32_t code = in_.ConsumeIntegralInRange<int>(0, 7) == 0
                                  ? in_.ConsumeIntegral<uint32_t>()
                                  : kCodes[in_.ConsumeIntegralInRange<size_t>(0, std::size(kCodes) - 1)];
        // Instantiation, de-instantiation and frames have their own steps.
        if (code == zt::ffgl::kInstantiateGL || code == zt::ffgl::kDeinstantiateGL || code == zt::ffgl::kProcessOpenGL) return;
        const FFMixed input = inputFor(code);
        void* h = handle();
        const FFMixed answer = plugMain(code, input, h);
        if (needsInstance(code) && !isLive(h) && answer.UIntValue != zt::ffgl::kFailure) {
            fault("a call that needs an instance succeeded without a live one", code);
        }
        if (answersText(code)) touchText(answer.PointerValue);
        if (code == zt::ffgl::kGetExtendedInfo && answer.PointerValue != nullptr) {
            const auto* info = static_cast<const zt::ffgl::ExtendedInfoRecord*>(answer.PointerValue);
            touchText(info->description);
            touchText(info->about);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    gContext = zt::host::GLContext::create(error);
    if (!gContext) {
        std::fprintf(stderr, "plugmain_fuzz: no GL context: %s\n", error.c_str());
        std::abort();
    }
    gAnchor = instantiate(zt::ffgl::ViewportRecord{0, 0, 64, 8});
    if (gAnchor == nullptr) {
        std::fprintf(stderr, "plugmain_fuzz: the plugin does not instantiate\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size).go();
    return 0;
}
