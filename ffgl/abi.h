// Binary contract between an FFGL 2.x host and a plugin library: function
// codes, result values and the record layouts as a 64-bit host lays them out.
// Both the plugin-side layer and our headless host include this header, so a
// layout mistake shows up in the static_asserts below rather than in a host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
// One 8-byte slot for both arguments and answers. The function code decides which member is valid;
// floats travel as their bit pattern in UIntValue, while texts and records travel as pointers.
typedef union FFMixed {
    uint32_t UIntValue;
    void* PointerValue;
} FFMixed;
}

// A host call's result: kSuccess or kFailure below.
using FFResult = uint32_t;

namespace zt::ffgl {

constexpr uint32_t kSuccess = 0;
// Read as a float this pattern is NaN, so no finite parameter value can be mistaken for a failure.
constexpr uint32_t kFailure = 0xFFFFFFFFu;

// The numbers are part of the binary contract and have gaps; a new entry needs its explicit value,
// and existing ones must not be renumbered.
enum FunctionCode : uint32_t {
    kGetInfo = 0,
    kDeinitialise = 2,
    kGetNumParameters = 4,
    kGetParameterName = 5,
    kGetParameterDefault = 6,
    kGetParameterDisplay = 7,
    kSetParameter = 8,
    kGetParameter = 9,
    kGetPluginCaps = 10,
    kGetExtendedInfo = 13,
    kGetParameterType = 15,
    kGetInputStatus = 16,
    kProcessOpenGL = 17,
    kInstantiateGL = 18,
    kDeinstantiateGL = 19,
    kSetTime = 20,
    kConnect = 21,
    kDisconnect = 22,
    kResize = 23,
    kGetNumParameterElements = 31,
    kGetParameterUsage = 32,
    kGetPluginShortName = 33,
    kInitialise = 34,
    kGetParameterElementName = 35,
    kGetParameterElementValue = 36,
    kSetParameterElementValue = 37,
    kSetBeatInfo = 38,
    kSetHostInfo = 39,
    kSetSampleRate = 40,
    kGetRange = 41,
    kGetThumbnail = 42,
    kGetNumFileParameterExtensions = 43,
    kGetFileParameterExtension = 44,
    kGetParameterVisibility = 45,
    kGetParameterEvents = 46,
    kGetNumElementSeparators = 47,
    kGetSeparatorElementIndex = 48,
    kEnablePluginCap = 49,
    kGetParameterGroup = 50,
    kGetParameterDisplayName = 51,
};

// Passed as the argument of kGetPluginCaps, a numbering separate from the function codes.
enum Capability : uint32_t {
    kCapSetTime = 5,
    kCapMinInputFrames = 10,
    kCapMaxInputFrames = 11,
    kCapTopLeftTextureOrientation = 16,
};

// The type also decides how a value is carried: text and file parameters use the pointer, the
// others float bits.
enum ParamType : uint32_t {
    kTypeBoolean = 0,
    kTypeEvent = 1,
    kTypeRed = 2,
    kTypeGreen = 3,
    kTypeBlue = 4,
    kTypeXPos = 5,
    kTypeYPos = 6,
    kTypeStandard = 10,
    kTypeOption = 11,
    kTypeBuffer = 12,
    kTypeInteger = 13,
    kTypeFile = 14,
    kTypeText = 100,
    kTypeHue = 200,
    kTypeSaturation = 201,
    kTypeBrightness = 202,
    kTypeAlpha = 203,
};

enum PluginType : uint32_t { kEffect = 0, kSource = 1, kMixer = 2 };

// Single bits that can be combined: a changed visibility and a changed value give 0x05.
enum ParamEventFlags : uint64_t {
    kEventVisibility = 0x01,
    kEventDisplayName = 0x02,
    kEventValue = 0x04,
};

// Has no padding: 4 + 4 + 4 + 16 + 4 bytes make 32. Both character fields may be full and then
// have no terminator, so read them with their size as the limit.
struct PluginInfoRecord {
    uint32_t apiMajor;
    uint32_t apiMinor;
    char uniqueId[4];
    char name[16];
    uint32_t pluginType;
};

struct ExtendedInfoRecord {
    uint32_t pluginMajor;
    uint32_t pluginMinor;
    const char* description;
    const char* about;
    uint32_t extendedDataSize;
    // Starts at byte 32, not 28: the compiler aligns the pointer to 8 bytes.
    void* extendedData;
};

struct SetParameterRecord {
    uint32_t parameterNumber;
    // The union's pointer member forces 8-byte alignment, leaving 4 unused bytes after the
    // parameter number.
    FFMixed newValue;
};

struct BeatRecord {
    float bpm;
    float barPhase;
};

struct HostInfoRecord {
    const char* name;
    const char* version;
};

// Goes both ways: the host fills in the number and the plugin writes the limits into the same
// record.
struct RangeRecord {
    uint32_t parameterNumber;
    float min;
    float max;
};

// The buffer belongs to the host. maxToWrite counts characters, and the text written may lack a
// terminator.
struct StringBufferRecord {
    uint32_t parameterNumber;
    char* address;
    uint32_t maxToWrite;
};

struct ViewportRecord {
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
};

// The picture may fill only part of its texture: 1920 pixels in a hardware width of 2048 end at
// coordinate 0.9375.
struct TextureRecord {
    uint32_t width;
    uint32_t height;
    uint32_t hardwareWidth;
    uint32_t hardwareHeight;
    uint32_t handle;
};

struct ProcessRecord {
    uint32_t numInputTextures;
    // An array of pointers, not of records, so single entries can be null.
    TextureRecord** inputTextures;
    uint32_t hostFbo;
};

struct ElementRecord {
    uint32_t parameterNumber;
    uint32_t elementNumber;
};

struct ElementValueRecord {
    uint32_t parameterNumber;
    uint32_t elementNumber;
    FFMixed value;
};

// Padding before the 64-bit flags makes each array element 16 bytes.
struct ParamEventRecord {
    uint32_t parameterNumber;
    uint64_t eventFlags;
};

struct EventsRecord {
    // On entry the room in the array, on return the number of events written; with a null array,
    // the number waiting.
    uint32_t numEvents;
    ParamEventRecord* events;
};

struct ThumbnailRecord {
    uint32_t width;
    uint32_t height;
    void* rgbaPixels;
};

// Sizes alone would not catch two swapped fields or moved padding, so offsets are checked as well.
// A 32-bit build would already stop here because its pointers are 4 bytes.
static_assert(sizeof(void*) == 8, "the host interface is laid out for 64-bit builds");
static_assert(sizeof(FFMixed) == 8);
static_assert(sizeof(PluginInfoRecord) == 32);
static_assert(offsetof(PluginInfoRecord, uniqueId) == 8);
static_assert(offsetof(PluginInfoRecord, name) == 12);
static_assert(offsetof(PluginInfoRecord, pluginType) == 28);
static_assert(sizeof(ExtendedInfoRecord) == 40);
static_assert(offsetof(ExtendedInfoRecord, description) == 8);
static_assert(offsetof(ExtendedInfoRecord, about) == 16);
static_assert(offsetof(ExtendedInfoRecord, extendedDataSize) == 24);
static_assert(offsetof(ExtendedInfoRecord, extendedData) == 32);
static_assert(sizeof(SetParameterRecord) == 16);
static_assert(offsetof(SetParameterRecord, newValue) == 8);
static_assert(sizeof(BeatRecord) == 8);
static_assert(sizeof(HostInfoRecord) == 16);
static_assert(sizeof(RangeRecord) == 12);
static_assert(offsetof(RangeRecord, min) == 4);
static_assert(offsetof(RangeRecord, max) == 8);
static_assert(sizeof(StringBufferRecord) == 24);
static_assert(offsetof(StringBufferRecord, address) == 8);
static_assert(offsetof(StringBufferRecord, maxToWrite) == 16);
static_assert(sizeof(ViewportRecord) == 16);
static_assert(sizeof(TextureRecord) == 20);
static_assert(offsetof(TextureRecord, handle) == 16);
static_assert(sizeof(ProcessRecord) == 24);
static_assert(offsetof(ProcessRecord, inputTextures) == 8);
static_assert(offsetof(ProcessRecord, hostFbo) == 16);
static_assert(sizeof(ElementRecord) == 8);
static_assert(sizeof(ElementValueRecord) == 16);
static_assert(offsetof(ElementValueRecord, value) == 8);
static_assert(sizeof(ParamEventRecord) == 16);
static_assert(offsetof(ParamEventRecord, eventFlags) == 8);
static_assert(sizeof(EventsRecord) == 16);
static_assert(offsetof(EventsRecord, events) == 8);
static_assert(sizeof(ThumbnailRecord) == 16);
static_assert(offsetof(ThumbnailRecord, rgbaPixels) == 8);

inline FFMixed mixedUInt(uint32_t v) {
    FFMixed m;
    m.PointerValue = nullptr;  // clear the upper half before the 32-bit write
    m.UIntValue = v;
    return m;
}

// The union has only a non-const pointer, so the const is cast away; the receiver must still treat
// such data as read-only.
inline FFMixed mixedPointer(const void* p) {
    FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
}

// Copies the bits without converting the number: 1.0f becomes 0x3F800000, whereas a cast would
// give 1. memcpy avoids the undefined behaviour of reading a float through an integer pointer.
inline uint32_t floatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline float bitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace zt::ffgl

// Entry points: exported with exactly these names.
#if defined(_WIN32)
#define FFGL_EXPORT extern "C" __declspec(dllexport)
#define FFGL_CALL __stdcall
#else
// Keeps the symbol exported even when the library is built with hidden visibility as the default.
#define FFGL_EXPORT extern "C" __attribute__((visibility("default")))
#define FFGL_CALL
#endif

// The last argument is the handle that kInstantiateGL returned; calls at plugin level do not use
// it.
typedef FFMixed(FFGL_CALL* PlugMainFn)(uint32_t functionCode, FFMixed inputValue, void* instanceID);
typedef void(FFGL_CALL* SetLogCallbackFn)(void (*log)(char* message));
