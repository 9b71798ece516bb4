// What a host sees of the plugin before and without drawing anything.
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/support/plugin_fixture.h"
#include "tests/support/process_heap.h"

namespace {

// Loads one effect plugin afresh for each test and checks its answers to host queries against
// fixed expectations, with no frame ever processed. The queries about the plugin itself come first
// and need no instance; the later tests create one, ask or set through its handle and destroy it
// again. One table of expected parameters serves the raw calls, the host's own parameter table and
// the instance's starting values, so a change to the effect's parameters is made there. Tests that
// name a parameter by number rely on the row order of that table. The last test follows the
// plugin's initialise and de-initialise cycle by the size of the process heap.
class Identity : public zt::testing::PluginTest {
protected:
    void SetUp() override { load(ZT_TINTEL_PATH); }
};

TEST_F(Identity, InfoRecords) {
    const zt::ffgl::PluginInfoRecord* info = plugin->info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->apiMajor, 2u);
    EXPECT_EQ(info->apiMinor, 1u);
    // The length is given because the id is compared as exactly four characters, without relying
    // on a terminator after them.
    EXPECT_EQ(std::string(info->uniqueId, 4), "ZT29");
    const char name[16] = "Zenti Tintel";  // zero-filled after the name
    // Comparing all 16 bytes covers the filler as well: the name takes 12 characters, so the last
    // four bytes must be zero, which a string comparison would not notice.
    EXPECT_EQ(std::memcmp(info->name, name, 16), 0);
    EXPECT_EQ(info->pluginType, zt::ffgl::kEffect);

    const zt::ffgl::ExtendedInfoRecord* ext = plugin->extendedInfo();
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->pluginMajor, 1u);
    EXPECT_EQ(ext->pluginMinor, 0u);
    EXPECT_STREQ(ext->description, "");
    EXPECT_STREQ(ext->about, "");
    EXPECT_EQ(ext->extendedDataSize, 0u);
}

TEST_F(Identity, Capabilities) {
    struct Case {
        uint32_t capability;
        uint32_t answer;
    };
    for (const Case& c : {Case{4, 0}, Case{5, 1}, Case{10, 1}, Case{11, 1}, Case{16, 0}, Case{0, 0}, Case{12345, 0}}) {
        EXPECT_EQ(plugin->capability(c.capability), c.answer) << c.capability;
    }
    // Capability 16 answers 0 above, and asking to enable it is refused in line with that.
    EXPECT_EQ(plugin->enableCapability(16), zt::ffgl::kFailure);
}

// One expected parameter. An empty options list marks a plain ranged value; otherwise the labels
// stand in element order and each element's value is its position, so "Solid", fourth in its list,
// has the value 3.
struct ParamRow {
    const char* name;
    const char* display;
    uint32_t type;
    float defaultValue;
    float min, max;
    std::vector<const char*> options;
};

// A row's position is the parameter's index in the plugin, so rows must stay in the plugin's
// order. Other tests use the numbers directly: 14 is Material, 16 Inertia, 18 Mask_Source, 20
// Render_Scale, and 21 is the first index beyond the table.
const std::vector<ParamRow>& tintelTable() {
    static const std::vector<ParamRow> rows = {
        {"Shift", "Shift", 10, 0.5f, 0, 1, {}},
        {"Haze", "Haze", 10, 0.5f, 0, 1, {}},
        {"Hue_Top", "Hue Top", 10, 0.9f, 0, 1, {}},
        {"Hue_Bottom", "Hue Bottom", 10, 0.58f, 0, 1, {}},
        {"Volume_3D", "Volume 3D", 10, 0.0f, 0, 1, {}},
        {"Mix", "Mix", 10, 1.0f, 0, 1, {}},
        {"Motion_Mode", "Motion Mode", 11, 0.0f, 0, 1, {"No Motion", "Motion"}},
        {"Motion", "Motion", 10, 1.0f, 0, 1, {}},
        {"Motion_Sens", "Motion Sens", 10, 0.6f, 0, 1, {}},
        {"Motion_Decay", "Motion Decay", 10, 0.92f, 0, 0.99f, {}},
        {"Studio_3D", "Studio 3D", 10, 0.0f, 0, 1, {}},
        {"Debris", "Debris", 10, 0.35f, 0, 1, {}},
        {"Collide", "Collide", 10, 1.0f, 0, 1, {}},
        {"Ground", "Ground", 10, 1.0f, 0, 1, {}},
        {"Material", "Material", 11, 0.0f, 0, 11,
         {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
          "Sand Dust", "Digital"}},
        {"Edge_Smooth", "Edge Smooth", 10, 0.8f, 0, 1, {}},
        {"Inertia", "Inertia", 10, 1.0f, 0, 2, {}},
        {"Scope", "Scope", 11, 0.0f, 0, 1, {"Full Frame", "Person"}},
        {"Mask_Source", "Mask Source", 11, 0.0f, 0, 1, {"Alpha (ZentAlpha)", "Luma Key"}},
        {"Luma_Key", "Luma Key", 10, 0.12f, 0, 1, {}},
        {"Render_Scale", "Render Scale", 11, 0.0f, 0, 3, {"Auto", "Full", "75%", "50%"}},
    };
    return rows;
}

TEST_F(Identity, ParameterTableBeforeAnyInstance) {
    const std::vector<ParamRow>& rows = tintelTable();
    // Stops the test on a different count, since the loop below pairs plugin indices with rows one
    // to one.
    ASSERT_EQ(plugin->numParameters(), rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const ParamRow& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(plugin->parameterName(i).value_or("<null>"), row.name);
        EXPECT_EQ(plugin->parameterType(i), row.type);
        EXPECT_EQ(plugin->parameterDefault(i), row.defaultValue);
        auto range = plugin->parameterRange(i);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->min, row.min);
        EXPECT_EQ(range->max, row.max);
        EXPECT_EQ(plugin->parameterUsage(i), 0u);
        EXPECT_EQ(plugin->parameterVisibility(i), 1u);
        EXPECT_EQ(plugin->parameterGroup(i).value_or("<null>"), "");
        // A parameter without options still reports one element, not zero.
        if (row.options.empty()) {
            EXPECT_EQ(plugin->numElements(i), 1u);
            continue;
        }
        ASSERT_EQ(plugin->numElements(i), row.options.size());
        for (uint32_t e = 0; e < row.options.size(); ++e) {
            EXPECT_EQ(plugin->elementName(i, e).value_or("<null>"), row.options[e]);
            EXPECT_EQ(plugin->elementValue(i, e), static_cast<float>(e));
        }
        // One past the last label must give no name; for Material, with 12 options, that is
        // element 12.
        EXPECT_FALSE(plugin->elementName(i, static_cast<uint32_t>(row.options.size())));
    }
    // Out of the table: failure, except the range, which answers 0 to 1.
    EXPECT_FALSE(plugin->parameterName(21));
    EXPECT_EQ(plugin->parameterType(21), zt::ffgl::kFailure);
    auto outside = plugin->parameterRange(21);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->min, 0.0f);
    EXPECT_EQ(outside->max, 1.0f);
}

// The host's one reading of the table (host/parameter_table.h) agrees with
// the answers above and finds a parameter by either of its names.
TEST_F(Identity, HostParameterTableReadsNamesKindsRangesAndLabels) {
    void* instance = instantiate({0, 0, 64, 36});
    ASSERT_NE(instance, nullptr);
    const zt::host::ParameterTable table = zt::host::ParameterTable::read(*plugin, instance);
    const zt::host::ParameterTable withoutInstance = zt::host::ParameterTable::read(*plugin);
    const std::vector<ParamRow>& rows = tintelTable();
    ASSERT_EQ(table.size(), rows.size());
    ASSERT_EQ(withoutInstance.size(), rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const ParamRow& row = rows[i];
        SCOPED_TRACE(row.name);
        const zt::host::Parameter& p = table[i];
        EXPECT_EQ(p.index, i);
        EXPECT_EQ(p.name, row.name);
        EXPECT_EQ(p.displayName, row.display);
        // Display names need an instance: without one the name stands in.
        EXPECT_EQ(withoutInstance[i].displayName, row.name);
        EXPECT_EQ(p.group, "");
        EXPECT_EQ(p.type, row.type);
        EXPECT_EQ(p.defaultValue, row.defaultValue);
        EXPECT_FALSE(p.isText());
        ASSERT_EQ(p.options.size(), row.options.size());
        for (uint32_t e = 0; e < row.options.size(); ++e) {
            EXPECT_EQ(p.options[e].label, row.options[e]);
            EXPECT_EQ(p.options[e].value, static_cast<float>(e));
        }
        // The host's table leaves the range out for option parameters, although the plugin itself
        // answers one, such as 0 to 11 for Material.
        if (row.options.empty()) {
            ASSERT_TRUE(p.range);
            EXPECT_EQ(p.range->min, row.min);
            EXPECT_EQ(p.range->max, row.max);
        } else {
            EXPECT_FALSE(p.range);
        }
        // Comparing addresses shows that both lookups lead to the table's own entry and not to a
        // copy or to another parameter with a similar name.
        EXPECT_EQ(table.find(row.name), &p);
        EXPECT_EQ(table.find(row.display), &p);
        EXPECT_EQ(table.indexOf(row.name), std::optional<uint32_t>(i));
    }
    // Exact lookups are exact; the loose one is how a person types a name.
    EXPECT_EQ(table.find("hue top"), nullptr);
    // The typed text differs from the display name "Hue Top" in case alone, which the exact lookup
    // above refuses.
    const std::vector<const zt::host::Parameter*> typed = table.findLoosely("HUE top");
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed.front()->name, "Hue_Top");
    // "Hue" begins two names, yet finds neither: the loose lookup does not complete a partial
    // name.
    EXPECT_TRUE(table.findLoosely("Hue").empty());
    EXPECT_FALSE(table.indexOf("No_Such"));
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
}

TEST_F(Identity, InstanceStartsAtDefaultsAndShowsDisplayNames) {
    void* instance = session->instantiate({0, 0, 64, 48});
    ASSERT_NE(instance, nullptr);
    const std::vector<ParamRow>& rows = tintelTable();
    for (uint32_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(plugin->getParameter(instance, i), rows[i].defaultValue) << rows[i].name;
        EXPECT_EQ(plugin->parameterDisplayName(instance, i).value_or("<null>"), rows[i].display);
    }
    // The host's buffer limit holds; no terminator is written.
    EXPECT_EQ(plugin->parameterDisplayName(instance, 18, 5).value_or("<null>"), "Mask ");
    // The value comes back as text with six decimals, here for Shift's default of 0.5.
    EXPECT_EQ(plugin->parameterDisplay(instance, 0).value_or("<null>"), "0.500000");
    // An answer holding an empty list is expected: the call succeeds and a new instance has
    // nothing to report.
    auto events = plugin->parameterEvents(instance);
    ASSERT_TRUE(events);
    EXPECT_TRUE(events->empty());
    EXPECT_EQ(plugin->inputStatus(instance, 0), 1u);
    EXPECT_EQ(plugin->inputStatus(instance, 1), zt::ffgl::kFailure);
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
}

TEST_F(Identity, SetAndGetSemantics) {
    void* instance = session->instantiate({0, 0, 64, 48});
    ASSERT_NE(instance, nullptr);
    struct Case {
        uint32_t index;
        float sent;
        float stored;
    };
    const float nan = std::nanf("");
    // Order matters, as each case overwrites what the one before it stored. Option parameters keep
    // a fraction below their option count (11.7 of 12) but fall back to 0 at 12, below zero and
    // for NaN, while the call still reports success. Sending 3 to parameter 20 before NaN makes
    // the 0 read afterwards a real change and not the default left over. Plain parameters are not
    // clamped: 1.3 and -7 stay although the range is 0 to 1.
    for (const Case& c : {Case{14, 11.7f, 11.7f}, Case{14, 12.0f, 0.0f}, Case{14, -1.0f, 0.0f}, Case{16, 1.5f, 1.5f},
                          Case{0, 1.3f, 1.3f}, Case{0, -7.0f, -7.0f}, Case{20, 3.0f, 3.0f}, Case{20, nan, 0.0f}}) {
        EXPECT_EQ(plugin->setParameter(instance, c.index, c.sent), zt::ffgl::kSuccess);
        EXPECT_EQ(plugin->getParameter(instance, c.index), c.stored) << c.index << " " << c.sent;
    }
    // Text to a numeric parameter and indices beyond the table change nothing.
    EXPECT_EQ(plugin->setParameter(instance, 21, 0.5f), zt::ffgl::kFailure);
    // -7 is what the loop last stored in parameter 0, so the refused call neither wrote there nor
    // reset it.
    EXPECT_EQ(plugin->getParameter(instance, 0), -7.0f);
    EXPECT_FALSE(plugin->parameterDisplay(instance, 21));
    EXPECT_FALSE(plugin->parameterDisplayName(instance, 21));
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
}

TEST_F(Identity, BadInputAnswersFailureAndChangesNothing) {
    void* instance = session->instantiate({0, 0, 64, 48});
    ASSERT_NE(instance, nullptr);
    // Sends a bare call code and reads the answer as an unsigned number, so that arguments can be
    // wrong in ways the named helpers do not offer.
    auto raw = [&](uint32_t code, FFMixed in, void* inst) { return plugin->call(code, in, inst).UIntValue; };
    const FFMixed nullRecord = zt::ffgl::mixedPointer(nullptr);
    // Its address is a valid, non-null pointer that instantiation never returned, which tests more
    // than a null check.
    int notAnInstance = 0;

    // Retired and unknown codes.
    for (uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 52u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(raw(code, zt::ffgl::mixedUInt(0), instance), zt::ffgl::kFailure) << code;
        EXPECT_EQ(raw(code, zt::ffgl::mixedUInt(0), nullptr), zt::ffgl::kFailure) << code;
    }
    // Instance calls without an instance, or with a handle that is not ours.
    for (uint32_t code : {7u, 8u, 9u, 16u, 17u, 19u, 20u, 21u, 22u, 23u, 38u, 39u, 40u, 46u, 51u}) {
        EXPECT_EQ(raw(code, zt::ffgl::mixedUInt(0), nullptr), zt::ffgl::kFailure) << code;
        EXPECT_EQ(raw(code, zt::ffgl::mixedUInt(0), &notAnInstance), zt::ffgl::kFailure) << code;
    }
    // Null records.
    for (uint32_t code : {8u, 17u, 20u, 23u, 38u, 39u, 46u, 51u}) {
        EXPECT_EQ(raw(code, nullRecord, instance), zt::ffgl::kFailure) << code;
    }
    // These codes are sent without an instance, so here the null record is the only thing being
    // tried.
    for (uint32_t code : {18u, 41u, 50u}) EXPECT_EQ(raw(code, nullRecord, nullptr), zt::ffgl::kFailure) << code;
    // Code 35 answers with a pointer, so its failure is a null pointer; code 36 answers with a
    // number and uses the failure code.
    EXPECT_EQ(plugin->call(35, nullRecord).PointerValue, nullptr);
    EXPECT_EQ(plugin->call(36, nullRecord).UIntValue, zt::ffgl::kFailure);
    // A string buffer that allows no character.
    char buffer[4] = {0};
    // The buffer pointer is valid, so the refusal cannot be put down to a null address.
    zt::ffgl::StringBufferRecord zero{0, buffer, 0};
    EXPECT_EQ(raw(51, zt::ffgl::mixedPointer(&zero), instance), zt::ffgl::kFailure);

    // Nothing changed: the instance still has its defaults and works.
    EXPECT_EQ(plugin->getParameter(instance, 0), 0.5f);
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    // A destroyed instance is no longer accepted.
    EXPECT_EQ(raw(9, zt::ffgl::mixedUInt(0), instance), zt::ffgl::kFailure);
    expectContractIntact();
}

// The process's heap where the build can tell it; the Windows build cannot
// (tests/support/CMakeLists.txt).
std::optional<long long> heapFigure() {
#ifdef _WIN32
    return std::nullopt;
#else
    // Signed, so that a heap that shrank between two readings gives a negative difference instead
    // of wrapping to a huge one.
    return static_cast<long long>(zt::testing::heapBytesInUse());
#endif
}

// The prototype is a whole effect object in the host's heap (about 90 KiB
// here): de-initialising gives it back and the next query builds it again,
// which the heap shows far beyond the allocator's noise. No instance and no
// GL work runs meanwhile, so nothing else moves the figure.
TEST_F(Identity, InitialiseAndDeinitialiseThePrototype) {
    // Set well between the two sizes that matter: 16384 bytes is far below the roughly 90 KiB of a
    // prototype.
    constexpr long long kLeastPrototype = 16 * 1024;
    EXPECT_EQ(session->initialise(), zt::ffgl::kSuccess);
    // Asked before the first reading so that the prototype exists when the heap is measured.
    EXPECT_EQ(plugin->numParameters(), 21u);
    const std::optional<long long> built = heapFigure();
    EXPECT_EQ(session->deinitialise(), zt::ffgl::kSuccess);
    const std::optional<long long> released = heapFigure();
    // The next query builds it again.
    EXPECT_EQ(plugin->numParameters(), 21u);
    const std::optional<long long> rebuilt = heapFigure();
    // Without heap figures the test still checks the return codes and that the parameter count is
    // answered again after de-initialising.
    if (built && released && rebuilt) {
        EXPECT_GE(*built - *released, kLeastPrototype) << "de-initialise kept the prototype";
        // Needed beside the check above: growth after the query shows that the prototype was built
        // anew at that moment. With about 90 KiB per prototype, both differences come to around
        // 92000 bytes.
        EXPECT_GE(*rebuilt - *released, kLeastPrototype) << "the query found a prototype still there";
    }
    expectContractIntact();
}

}  // namespace
