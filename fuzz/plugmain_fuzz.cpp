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

void* instantiate(const ffgl::ViewportRecord& viewport) {
    const FFMixed answer = plugMain(ffgl::kInstantiateGL, ffgl::mixedPointer(&viewport), nullptr);
    return answer.UIntValue == ffgl::kFailure ? nullptr : answer.PointerValue;
}

// Reads a text answer to its end: a dangling or unterminated text shows.
void touchText(const void* text) {
    if (text != nullptr) (void)std::strlen(static_cast<const char*>(text));
}

bool needsInstance(uint32_t code) {
    switch (code) {
        case ffgl::kGetParameterDisplay:
        case ffgl::kSetParameter:
        case ffgl::kGetParameter:
        case ffgl::kGetInputStatus:
        case ffgl::kProcessOpenGL:
        case ffgl::kDeinstantiateGL:
        case ffgl::kSetTime:
        case ffgl::kConnect:
        case ffgl::kDisconnect:
        case ffgl::kResize:
        case ffgl::kSetBeatInfo:
        case ffgl::kSetHostInfo:
        case ffgl::kSetSampleRate:
        case ffgl::kGetParameterEvents:
        case ffgl::kGetParameterDisplayName:
            return true;
        default:
            return false;
    }
}

bool answersText(uint32_t code) {
    return code == ffgl::kGetParameterName || code == ffgl::kGetParameterDisplay ||
           code == ffgl::kGetPluginShortName || code == ffgl::kGetParameterElementName ||
           code == ffgl::kGetFileParameterExtension;
}

// One input's world: the handles it may use and the memory its records live in.
class Run {
public:
    explicit Run(const uint8_t* data, size_t size) : in_(data, size) {}

    ~Run() {
        for (void* h : live_) {
            if (h != gAnchor) plugMain(ffgl::kDeinstantiateGL, ffgl::mixedUInt(0), h);
        }
        if (!anchorLive()) gAnchor = instantiate(ffgl::ViewportRecord{0, 0, 64, 8});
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
        const ffgl::ViewportRecord* viewport = nullRecord ? nullptr : record<ffgl::ViewportRecord>();
        const FFMixed answer = plugMain(ffgl::kInstantiateGL, ffgl::mixedPointer(viewport), handle());
        if (answer.UIntValue == ffgl::kFailure || answer.PointerValue == nullptr) {
            if (viewport != nullptr) fault("instantiation with a viewport failed", ffgl::kInstantiateGL);
            return;
        }
        if (viewport == nullptr) fault("instantiation without a viewport succeeded", ffgl::kInstantiateGL);
        live_.push_back(answer.PointerValue);
        gone_.erase(std::remove(gone_.begin(), gone_.end(), answer.PointerValue), gone_.end());
    }

    void destroy() {
        void* h = handle();
        const FFMixed input = ffgl::mixedUInt(in_.ConsumeIntegral<uint32_t>());
        const uint32_t result = plugMain(ffgl::kDeinstantiateGL, input, h).UIntValue;
        if (!isLive(h)) {
            if (result != ffgl::kFailure) fault("de-instantiating a dead handle succeeded", ffgl::kDeinstantiateGL);
            return;
        }
        if (result != ffgl::kSuccess) fault("de-instantiating a live instance failed", ffgl::kDeinstantiateGL);
        live_.erase(std::remove(live_.begin(), live_.end(), h), live_.end());
        gone_.push_back(h);
    }

    // Frame records a host must never send; each is refused before GL.
    void refusedFrame() {
        ffgl::ProcessRecord* frame = nullptr;
        const int kind = in_.ConsumeIntegralInRange<int>(0, 3);
        if (kind > 0) {
            frame = record<ffgl::ProcessRecord>();
            frame->inputTextures = nullptr;
            if (kind == 1) frame->numInputTextures = 0;
            if (kind >= 2) {
                // The first entry null, or every texture of zero hardware
                // width or height.
                const uint32_t count = in_.ConsumeIntegralInRange<uint32_t>(1, 4);
                auto** list = reinterpret_cast<ffgl::TextureRecord**>(buffer(count * sizeof(ffgl::TextureRecord*)));
                for (uint32_t i = 0; i < count; ++i) {
                    ffgl::TextureRecord* t = record<ffgl::TextureRecord>();
                    if (in_.ConsumeBool()) t->hardwareWidth = 0;
                    else t->hardwareHeight = 0;
                    list[i] = kind == 2 && i == 0 ? nullptr : t;
                }
                frame->numInputTextures = count;
                frame->inputTextures = list;
            }
        }
        const uint32_t result = plugMain(ffgl::kProcessOpenGL, ffgl::mixedPointer(frame), handle()).UIntValue;
        if (result != ffgl::kFailure) fault("an unusable frame record was not refused", ffgl::kProcessOpenGL);
    }

    // The input a host hands over with this code, laid out as the binary
    // interface says; unknown codes get arbitrary bits.
    FFMixed inputFor(uint32_t code) {
        const bool nullRecord = in_.ConsumeIntegralInRange<int>(0, 15) == 0;
        // Now and then the record pointer itself is null.
        auto hand = [nullRecord](const void* r) { return ffgl::mixedPointer(nullRecord ? nullptr : r); };
        switch (code) {
            case ffgl::kSetParameter: {
                auto* r = record<ffgl::SetParameterRecord>();
                r->parameterNumber = index();
                // A text value is a pointer; numbers are float bits.
                if (in_.ConsumeBool()) r->newValue = ffgl::mixedPointer(text());
                return hand(r);
            }
            case ffgl::kSetTime:
                return hand(record<double>());
            case ffgl::kResize:
                return hand(record<ffgl::ViewportRecord>());
            case ffgl::kGetParameterElementName:
            case ffgl::kGetParameterElementValue:
            case ffgl::kGetFileParameterExtension:
            case ffgl::kGetSeparatorElementIndex: {
                auto* r = record<ffgl::ElementRecord>();
                r->parameterNumber = index();
                return hand(r);
            }
            case ffgl::kSetParameterElementValue: {
                auto* r = record<ffgl::ElementValueRecord>();
                r->parameterNumber = index();
                return hand(r);
            }
            case ffgl::kSetBeatInfo:
                return hand(record<ffgl::BeatRecord>());
            case ffgl::kSetHostInfo: {
                auto* r = record<ffgl::HostInfoRecord>();
                r->name = text();
                r->version = text();
                return hand(r);
            }
            case ffgl::kGetRange: {
                auto* r = record<ffgl::RangeRecord>();
                r->parameterNumber = index();
                return hand(r);
            }
            case ffgl::kGetThumbnail: {
                auto* r = record<ffgl::ThumbnailRecord>();
                r->width = in_.ConsumeIntegralInRange<uint32_t>(0, 32);
                r->height = in_.ConsumeIntegralInRange<uint32_t>(0, 32);
                r->rgbaPixels = in_.ConsumeBool() ? nullptr : buffer(size_t{r->width} * r->height * 4);
                return hand(r);
            }
            case ffgl::kGetParameterEvents: {
                auto* r = record<ffgl::EventsRecord>();
                r->numEvents = in_.ConsumeIntegralInRange<uint32_t>(0, 32);
                r->events = in_.ConsumeBool() ? nullptr
                                              : reinterpret_cast<ffgl::ParamEventRecord*>(
                                                    buffer(r->numEvents * sizeof(ffgl::ParamEventRecord)));
                return hand(r);
            }
            case ffgl::kGetParameterGroup:
            case ffgl::kGetParameterDisplayName: {
                auto* r = record<ffgl::StringBufferRecord>();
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
        if (code == ffgl::kInstantiateGL || code == ffgl::kDeinstantiateGL || code == ffgl::kProcessOpenGL) return;
        const FFMixed input = inputFor(code);
        void* h = handle();
        const FFMixed answer = plugMain(code, input, h);
        if (needsInstance(code) && !isLive(h) && answer.UIntValue != ffgl::kFailure) {
            fault("a call that needs an instance succeeded without a live one", code);
        }
        if (answersText(code)) touchText(answer.PointerValue);
        if (code == ffgl::kGetExtendedInfo && answer.PointerValue != nullptr) {
            const auto* info = static_cast<const ffgl::ExtendedInfoRecord*>(answer.PointerValue);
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
    gAnchor = instantiate(ffgl::ViewportRecord{0, 0, 64, 8});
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
