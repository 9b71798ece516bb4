// Shared pieces of the GPU tests of the shader library: a fixture with its
// own GL context and a rig, and value comparison with readable failures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library_rig.h"

namespace zt::ztlib {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

inline std::string show(const Vec4& v) {
    std::ostringstream os;
    os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
    return os.str();
}

// |got - want| <= absTol + relTol * |want| per component; NaN never matches.
inline bool near(float got, float want, float absTol, float relTol) {
    if (!std::isfinite(got)) return false;
    return std::fabs(got - want) <= absTol + relTol * std::fabs(want);
}

inline bool near(const Vec4& got, const Vec4& want, float absTol, float relTol = 0.0f) {
    return near(got.x, want.x, absTol, relTol) && near(got.y, want.y, absTol, relTol) &&
           near(got.z, want.z, absTol, relTol) && near(got.w, want.w, absTol, relTol);
}

class RigTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context = zt::host::GLContext::create(error);
        ASSERT_TRUE(context) << error;
    }

    // Runs `body` over `cases`; an empty result fails the test with the log.
    std::vector<Vec4> run(const std::string& body, const std::vector<Args>& cases, const RunOptions& options = {}) {
        std::string error;
        auto out = rig.run(body, cases, options, error);
        EXPECT_TRUE(out.has_value()) << body << "\n" << error;
        if (!out) return std::vector<Vec4>(cases.size(), Vec4{kNaN, kNaN, kNaN, kNaN});
        return *out;
    }

    std::unique_ptr<zt::host::GLContext> context;
    LibraryRig rig;
};

}  // namespace zt::ztlib
