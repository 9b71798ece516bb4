// --set and --ramp resolved against the table our plugin hands a host
// through plugMain, and the values reaching the plugin's instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/zt/cli_error.h"
#include "tools/zt/parameters.h"
#include "tools/zt/plugin_host.h"

namespace {

using zt::cli::CliError;
using zt::cli::Setting;

// Resolves command-line text such as "Hue Top=0.3" to a parameter of the loaded plugin and a value
// for it. The tests share one started host: the table comes from its parameters(), parseSet and
// parseRamp turn text into a Setting, and applySettings writes that into the instance, where
// getParameter reads it back. Values set by one case stay in the shared instance, so a test must
// not count on finding defaults there. Bad input surfaces as a CliError, checked by its exit code
// and a piece of its message.
class ParameterArguments : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host = new zt::cli::PluginHost(ZT_PLUGIN_PATH);
        // Wide and low keeps the analysis grid short; no frame is drawn anyway.
        host->start(96, 8);
    }
    static void TearDownTestSuite() {
        delete host;
        // table() and the tests dereference host without a check, so they are valid only between
        // set-up and this point.
        host = nullptr;
    }
    static const zt::host::ParameterTable& table() { return host->parameters(); }
    static zt::cli::PluginHost* host;
};

zt::cli::PluginHost* ParameterArguments::host = nullptr;

TEST_F(ParameterArguments, TableCarriesDisplayNamesAndOptionLabels) {
    const zt::host::Parameter& hue = zt::cli::findParameter(table(), "Hue_Top");
    EXPECT_EQ(hue.displayName, "Hue Top");
    // A parameter may have no range, so this ends the test before the next line dereferences an
    // empty one.
    ASSERT_TRUE(hue.range);
    EXPECT_EQ(hue.range->max, 1.0f);
    const zt::host::Parameter& material = zt::cli::findParameter(table(), "Material");
    // Ten entries are the least that makes index 9 valid below; a shorter list ends the test here
    // instead of being read past its end.
    ASSERT_GE(material.options.size(), 10u);
    EXPECT_EQ(material.options[9].label, "Sparks");
    EXPECT_EQ(material.options[9].value, 9.0f);
}

struct SetCase {
    const char* argument;
    const char* parameter;  // name
    float value;
};

TEST_F(ParameterArguments, SetFindsNameDisplayNameAndLabelAndReachesThePlugin) {
    const SetCase cases[] = {
        {"Hue_Top=0.2", "Hue_Top", 0.2f},          // name
        {"Hue Top=0.3", "Hue_Top", 0.3f},          // display name
        {"hue top=0.4", "Hue_Top", 0.4f},          // any case
        {"HUE_BOTTOM=0.1", "Hue_Bottom", 0.1f},    // any case, name form
        {" Mix = 0.25 ", "Mix", 0.25f},            // spaces around
        {"Material=Sparks", "Material", 9.0f},     // option label
        {"Material=leaf paper", "Material", 4.0f}, // label, any case
        {"Material=3", "Material", 3.0f},          // option by value
        {"Render Scale=50%", "Render_Scale", 3.0f},       // a label that starts like a number
        {"Mask Source=Luma Key", "Mask_Source", 1.0f},    // label with a space
        {"Mask Source=Alpha", "Mask_Source", 0.0f},       // "Alpha (ZentAlpha)" by its text before the bracket
        {"mask source=alpha (zentalpha)", "Mask_Source", 0.0f},  // the whole label, any case
        {"Inertia=1.5e0", "Inertia", 1.5f},               // any number form
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.argument);
        const Setting s = zt::cli::parseSet(table(), c.argument);
        EXPECT_EQ(s.index, zt::cli::findParameter(table(), c.parameter).index);
        EXPECT_FLOAT_EQ(s.valueAt(0.0), c.value);
        // A plain --set does not change over the run, so both ends give the same value.
        EXPECT_FLOAT_EQ(s.valueAt(1.0), c.value);
        zt::cli::applySettings(host->plugin(), host->instance(), {s}, 0.5);
        EXPECT_FLOAT_EQ(host->plugin().getParameter(host->instance(), s.index), c.value);
    }
}

TEST_F(ParameterArguments, RampRunsLinearlyBetweenValuesOrLabels) {
    // Halfway is 0.2 + 0.5 * (1 - 0.2) = 0.6.
    const Setting haze = zt::cli::parseRamp(table(), "Haze=0.2:1");
    EXPECT_FLOAT_EQ(haze.valueAt(0.0), 0.2f);
    EXPECT_FLOAT_EQ(haze.valueAt(0.5), 0.6f);
    EXPECT_FLOAT_EQ(haze.valueAt(1.0), 1.0f);
    // Labels become their option values first: None is 0 and Digital is 11, so the ramp passes
    // over the materials in between.
    const Setting material = zt::cli::parseRamp(table(), "Material=None:Digital");
    EXPECT_FLOAT_EQ(material.valueAt(0.0), 0.0f);
    EXPECT_FLOAT_EQ(material.valueAt(1.0), 11.0f);
}

// The two lists stay apart because the same text can be right for one option and wrong for the
// other: "Haze=0" is a --set but lacks the colon a ramp needs.
struct BadCase {
    std::vector<std::string> sets;
    std::vector<std::string> ramps;
    const char* said;  // part of the message
};

TEST_F(ParameterArguments, MistakesAreUsageErrorsThatSayWhatWasMeant) {
    const BadCase cases[] = {
        {{"Hue Tp=0.2"}, {}, "did you mean \"Hue Top\""},
        {{"hue=0.2"}, {}, "\"Hue Top\" or \"Hue Bottom\""},
        {{"Blur=1"}, {}, "no parameter \"Blur\""},
        {{"Material=Sprks"}, {}, "did you mean \"Sparks\""},
        {{"Material=Plasma"}, {}, "options: None, Auto, Fragment"},
        {{"Material=12"}, {}, "run from 0 to 11"},
        {{"Material=3.5"}, {}, "Material=3.5: the options' values run from 0 to 11 in whole steps"},
        {{"Mask Source=ZentAlpha"}, {}, "has no option \"ZentAlpha\""},
        {{"Mix=abc"}, {}, "Mix=abc: not a number"},
        {{"Mix=nan"}, {}, "not a number"},
        {{"Mix=inf"}, {}, "not a number"},
        {{"Mix=0.5x"}, {}, "not a number"},
        {{"Mix="}, {}, "not a number"},
        {{"Mix=1.5"}, {}, "outside its range 0 to 1"},
        {{"Mix"}, {}, "NAME=VALUE"},
        {{}, {"Haze=0"}, "NAME=FROM:TO"},
        {{}, {"Haze=0:x"}, "not a number"},
        {{"Haze=0.5"}, {"haze=0:1"}, "Haze is given more than once"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.said);
        try {
            // Both lists go in together because a duplicate can span them: "Haze=0.5" and
            // "haze=0:1" name one parameter once case is ignored.
            zt::cli::parseSettings(table(), c.sets, c.ramps);
            // Reached only when nothing was thrown; the failure is recorded without leaving the
            // loop, so later cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const CliError& e) {
            EXPECT_EQ(e.code(), zt::cli::kExitUsage);
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
}

}  // namespace
