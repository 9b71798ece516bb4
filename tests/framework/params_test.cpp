/*
 * Pins how option and range parameters store what they are sent: an option falls back to its first
 * entry for values that select nothing, while a range keeps values outside its limits and even
 * NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ffgl/params.h"

namespace {

TEST(ParamOption, ValuesOffTheListSelectTheFirstOption) {
    zt::ffglqs::ParamOption material("Material", {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous",
                                              "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                                 0);
    struct Case {
        float sent;
        float stored;
        const char* label;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Twelve labels have indices 0 to 11, and the fraction is cut off for the lookup only: 11.7
    // stays stored but selects entry 11, and -0.5 cuts to 0.
    for (const Case& c : {Case{11.7f, 11.7f, "Digital"}, Case{12.0f, 0.0f, "None"}, Case{-1.0f, 0.0f, "None"},
                          Case{2.0f, 2.0f, "Fragment"}, Case{-0.5f, -0.5f, "None"}, Case{nan, 0.0f, "None"},
                          Case{inf, 0.0f, "None"}, Case{-inf, 0.0f, "None"}}) {
        material.setValue(c.sent);
        EXPECT_EQ(material.value(), c.stored) << c.sent;
        EXPECT_EQ(material.selectedLabel(), c.label) << c.sent;
    }
}

TEST(ParamRange, StoresValuesAsSent) {
    zt::ffglqs::ParamRange inertia("Inertia", 1.0f, {0.0f, 2.0f});
    EXPECT_EQ(inertia.value(), 1.0f);
    for (float v : {1.5f, 7.0f, -3.0f}) {
        inertia.setValue(v);
        EXPECT_EQ(inertia.value(), v);
    }
    inertia.setValue(std::numeric_limits<float>::quiet_NaN());
    // NaN compares unequal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(inertia.value()));
}

}  // namespace
