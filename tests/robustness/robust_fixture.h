// The real plugin library behind the headless host (the host-call tests'
// fixture), driven the way a long live show drives it: every call, GL or
// not, goes through the session, so the GL context contract and glGetError
// are checked after each one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "ffgl/abi.h"
#include "host/host.h"
#include "media/footage.h"
#include "tests/support/plugin_fixture.h"

namespace zt::robustness_test {

inline zt::media::Picture footage(int width, int height, double seconds) {
    return zt::media::footageFrame(width, height, seconds);
}

using zt::media::firstInvalidPixel;

// An environment setting as a positive number, or `fallback`.
inline unsigned long long envNumber(const char* name, unsigned long long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return end != nullptr && *end == '\0' ? value : fallback;
}

class LiveHost : public zt::testing::PluginTest {
protected:
    void SetUp() override {
        load(ZT_TINTEL_PATH);
        // Read now, so the soak's heap figures never see the table arrive.
        if (!HasFatalFailure()) Parameters();
    }

    // The index of a parameter by name, or ~0u: a host may ask for any.
    uint32_t param(const std::string& name) const { return Parameters().indexOf(name).value_or(~0u); }

    // The non-GL calls, checked like the GL ones: a host may make them with
    // its own drawing state bound, and they must leave it alone.
    uint32_t setParam(void* instance, uint32_t index, float value) {
        zt::ffgl::SetParameterRecord record{};
        record.parameterNumber = index;
        record.newValue = zt::ffgl::mixedUInt(zt::ffgl::floatBits(value));
        return call("set parameter", zt::ffgl::kSetParameter, zt::ffgl::mixedPointer(&record), instance);
    }
    uint32_t SetTime(void* instance, double seconds) {
        return call("set time", zt::ffgl::kSetTime, zt::ffgl::mixedPointer(&seconds), instance);
    }
    uint32_t SetBeat(void* instance, float bpm, float barPhase) {
        const zt::ffgl::BeatRecord record{bpm, barPhase};
        return call("set beat", zt::ffgl::kSetBeatInfo, zt::ffgl::mixedPointer(&record), instance);
    }
    uint32_t call(const std::string& what, uint32_t code, FFMixed input, void* instance) {
        return session->checkedCall(what, code, input, instance).UIntValue;
    }

    // Every violation so far as a failure naming `where`; true when none.
    bool contractIntact(const std::string& where) {
        bool intact = true;
        for (const std::string& v : session->contractViolations()) {
            ADD_FAILURE() << where << ": " << v;
            intact = false;
        }
        session->clearContractViolations();
        return intact;
    }
};

}  // namespace zt::robustness_test
