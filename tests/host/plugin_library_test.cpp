/*
 * Checks how a plugin library is opened and how the host's helpers turn typed calls into records
 * and answers back into values. The first test tries paths that must be refused and looks for the
 * reason in the error text. The second wraps standIn as the entry point, so each helper call lands
 * there; standIn notes what it received in the global seen, and the test compares that with what
 * it passed. Nothing resets seen between calls, so each check reads it right after the call that
 * fills it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/host.h"

using namespace zt::host;
using namespace zt::media;

TEST(PluginLibraryOpen, SaysWhyALibraryCannotBeUsed) {
    struct Case {
        const char* path;
        const char* reason;
    };
    // For the missing file the reason is the path itself: the error has to name the file, while
    // the loader's own wording is left open.
    const Case cases[] = {
        {"/nonexistent/libzt_nothing.so", "/nonexistent/libzt_nothing.so"},
        {"libm.so.6", "does not export plugMain"},  // loads fine, but is no plugin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(PluginLibrary::open(c.path, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

namespace {

// Stand-in for a plugin's entry point: answers a handful of codes as the
// interface sheet describes and keeps what the host sent.
struct Seen {
    uint32_t parameter = 0;
    FFMixed value{};
    double time = 0.0;
    uint32_t maxToWrite = 0;
    bool bufferWasZeroed = false;
    int eventCalls = 0;
} seen;

// Parameter numbers with gaps and a different flag for each entry, so a wrong stride or a number
// taken from the position shows up.
zt::ffgl::ParamEventRecord pending[3] = {{0, zt::ffgl::kEventValue}, {2, zt::ffgl::kEventDisplayName}, {5, zt::ffgl::kEventVisibility}};
int token;

FFMixed standIn(uint32_t code, FFMixed input, void* instance) {
    const FFMixed failure = zt::ffgl::mixedUInt(zt::ffgl::kFailure);
    const FFMixed success = zt::ffgl::mixedUInt(zt::ffgl::kSuccess);
    switch (code) {
        case zt::ffgl::kGetParameterName:
            return zt::ffgl::mixedPointer(input.UIntValue == 0 ? "Amount" : nullptr);
        case zt::ffgl::kSetParameter: {
            auto* r = static_cast<zt::ffgl::SetParameterRecord*>(input.PointerValue);
            seen.parameter = r->parameterNumber;
            seen.value = r->newValue;
            return success;
        }
        case zt::ffgl::kSetTime:
            seen.time = *static_cast<double*>(input.PointerValue);
            return success;
        case zt::ffgl::kGetParameterDisplayName: {
            auto* r = static_cast<zt::ffgl::StringBufferRecord*>(input.PointerValue);
            if (instance == nullptr || r == nullptr || r->maxToWrite == 0) return failure;
            seen.maxToWrite = r->maxToWrite;
            seen.bufferWasZeroed = true;
            // A single non-zero byte within maxToWrite turns the flag false for the rest of the
            // loop.
            for (uint32_t i = 0; i < r->maxToWrite; ++i) seen.bufferWasZeroed &= r->address[i] == '\0';
            const char* text = "Long display name";
            // Copies no terminator when the text is cut: with maxToWrite 4 the buffer gets "Long"
            // and nothing after it, so the helper has to end the string itself.
            std::memcpy(r->address, text, std::min<size_t>(r->maxToWrite, std::strlen(text)));
            return success;
        }
        case zt::ffgl::kGetParameterEvents: {
            auto* r = static_cast<zt::ffgl::EventsRecord*>(input.PointerValue);
            ++seen.eventCalls;
            // A null array asks for the count alone; a second call with an array gets at most
            // numEvents records and the number written.
            if (r->events == nullptr) {
                r->numEvents = 3;
            } else {
                r->numEvents = std::min<uint32_t>(r->numEvents, 3);
                std::memcpy(r->events, pending, r->numEvents * sizeof(zt::ffgl::ParamEventRecord));
            }
            return success;
        }
        case zt::ffgl::kInstantiateGL: {
            auto* v = static_cast<const zt::ffgl::ViewportRecord*>(input.PointerValue);
            return v->width == 0 ? failure : zt::ffgl::mixedPointer(&token);
        }
        default:
            return failure;
    }
}

}  // namespace

// The helpers must lay out the records and decode the answers exactly as the
// interface sheet says, or every plugin test built on them misleads.
TEST(PluginLibraryHelpers, SpeakTheRecordLayouts) {
    auto plugin = PluginLibrary::fromEntryPoints(standIn, nullptr);
    ASSERT_TRUE(plugin);

    EXPECT_EQ(plugin->parameterName(0), "Amount");
    EXPECT_EQ(plugin->parameterName(1), std::nullopt);

    void* instance = plugin->instantiate({0, 0, 64, 48});
    EXPECT_EQ(instance, &token);
    // The refusal comes back as the failure code in the same union as a pointer, and must not be
    // taken for an instance.
    EXPECT_EQ(plugin->instantiate({0, 0, 0, 48}), nullptr);

    EXPECT_EQ(plugin->setParameter(instance, 2, 0.25f), zt::ffgl::kSuccess);
    EXPECT_EQ(seen.parameter, 2u);
    // Compares the full pointer width, because UIntValue would show only the lower 32 bits.
    EXPECT_EQ(seen.value.PointerValue, zt::ffgl::mixedUInt(zt::ffgl::floatBits(0.25f)).PointerValue)
        << "the upper half of the value must be zero";

    EXPECT_EQ(plugin->setTime(instance, 12.5), zt::ffgl::kSuccess);
    EXPECT_EQ(seen.time, 12.5);

    EXPECT_EQ(plugin->parameterDisplayName(instance, 0, 4), "Long");
    EXPECT_EQ(seen.maxToWrite, 4u);
    EXPECT_TRUE(seen.bufferWasZeroed);
    EXPECT_EQ(plugin->parameterDisplayName(instance, 0, 0), std::nullopt);
    EXPECT_EQ(plugin->parameterDisplayName(nullptr, 0), std::nullopt);

    const auto events = plugin->parameterEvents(instance);
    ASSERT_TRUE(events);
    // One call for the count and one for the records.
    EXPECT_EQ(seen.eventCalls, 2);
    ASSERT_EQ(events->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*events)[i].parameterNumber, pending[i].parameterNumber);
        EXPECT_EQ((*events)[i].eventFlags, pending[i].eventFlags);
    }
}
