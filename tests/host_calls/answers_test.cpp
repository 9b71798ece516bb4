// Every code of the host interface, for every parameter index and for indices
// past the table, answered the way a host written against the usual SDK
// dispatcher reads them: a count is never failure, every element a count
// announces has a name and a finite value, a refused thumbnail has no size.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/plugin_fixture.h"

namespace {

// What a parameter index names in the plugin's table.
enum class Kind { Range, Option, Outside };

// An answer as a host reads it, rendered as text so a mismatch reads plainly.
std::string uintAnswer(uint32_t v) { return v == zt::ffgl::kFailure ? "failure" : std::to_string(v); }
std::string floatAnswer(uint32_t bits) {
    if (bits == zt::ffgl::kFailure) return "failure";
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? "finite" : "non-finite";
}
std::string textAnswer(const FFMixed& m) {
    if (m.PointerValue == nullptr) return "null";
    return "\"" + std::string(static_cast<const char*>(m.PointerValue)) + "\"";
}

// One row: the code, how its input is built from the index, how its answer
// is read, and the answer for each kind of index. "text" accepts any
// terminated text, "label" the option's first label.
struct Row {
    uint32_t code;
    enum Input { Index, Element0, Range, StringBuffer, Thumbnail, SetValue } input;
    enum Read { UInt, Float, Text, Result } read;
    bool instance;
    const char* range;
    const char* option;
    const char* outside;
};

const std::vector<Row>& answerTable() {
    static const std::vector<Row> rows = {
        {4, Row::Index, Row::UInt, false, "count", "count", "count"},
        {5, Row::Index, Row::Text, false, "text", "text", "null"},
        {6, Row::Index, Row::Float, false, "finite", "finite", "failure"},
        {7, Row::Index, Row::Text, true, "text", "text", "null"},
        {8, Row::SetValue, Row::Result, true, "success", "success", "failure"},
        {9, Row::Index, Row::Float, true, "finite", "finite", "failure"},
        {15, Row::Index, Row::UInt, false, "10", "11", "failure"},
        {31, Row::Index, Row::UInt, false, "1", "labels", "failure"},
        {32, Row::Index, Row::UInt, false, "0", "0", "failure"},
        {35, Row::Element0, Row::Text, false, "\"\"", "label", "null"},
        {36, Row::Element0, Row::Float, false, "finite", "finite", "failure"},
        {37, Row::Element0, Row::Result, true, "failure", "failure", "failure"},
        {41, Row::Range, Row::Result, false, "success", "success", "success"},
        {42, Row::Thumbnail, Row::Result, true, "failure", "failure", "failure"},
        {43, Row::Index, Row::UInt, false, "0", "0", "failure"},
        {44, Row::Element0, Row::Text, false, "null", "null", "null"},
        {45, Row::Index, Row::UInt, false, "1", "1", "failure"},
        {47, Row::Index, Row::UInt, false, "0", "0", "0"},
        {48, Row::Element0, Row::UInt, false, "failure", "failure", "failure"},
        {50, Row::StringBuffer, Row::Result, false, "success", "success", "failure"},
        {51, Row::StringBuffer, Row::Result, true, "success", "success", "failure"},
    };
    return rows;
}

// Codes whose answer does not depend on an index: handed the index itself
// (or, where the code takes a record, a valid record) for each index, they
// must answer the same every time. Input status is the one that asks about
// an index of its own: input 0 is in use, no other.
struct Fixed {
    uint32_t code;
    Row::Read read;
    bool instance;
    const char* answer;
    const char* answerAtZero;
};

const std::vector<Fixed>& fixedTable() {
    static const std::vector<Fixed> rows = {
        {0, Row::Text, false, "non-null", "non-null"},   {2, Row::Result, false, "success", "success"},
        {10, Row::UInt, false, "0 or 1", "0 or 1"},      {13, Row::Text, false, "non-null", "non-null"},
        {16, Row::UInt, true, "failure", "0 or 1"},      {20, Row::Result, true, "success", "success"},
        {21, Row::Result, true, "success", "success"},   {22, Row::Result, true, "success", "success"},
        {23, Row::Result, true, "success", "success"},   {33, Row::Text, false, "null", "null"},
        {34, Row::Result, false, "success", "success"},  {38, Row::Result, true, "success", "success"},
        {39, Row::Result, true, "success", "success"},   {40, Row::Result, true, "success", "success"},
        {46, Row::Result, true, "success", "success"},   {49, Row::Result, false, "failure", "failure"},
    };
    return rows;
}

class Answers : public zt::testing::PluginTest {
protected:
    // Calls row's code for `index` and renders the answer.
    std::string ask(const Row& row, uint32_t index, void* instance) {
        zt::ffgl::ElementRecord element{index, 0};
        zt::ffgl::RangeRecord range{index, -5.0f, -5.0f};
        char buffer[64] = {0};
        zt::ffgl::StringBufferRecord strings{index, buffer, sizeof buffer - 1};
        zt::ffgl::ThumbnailRecord thumbnail{77, 77, nullptr};
        zt::ffgl::SetParameterRecord set{index, zt::ffgl::mixedUInt(0)};
        FFMixed in = zt::ffgl::mixedUInt(index);
        switch (row.input) {
            case Row::Index:
                break;
            case Row::Element0:
                in = zt::ffgl::mixedPointer(&element);
                break;
            case Row::Range:
                in = zt::ffgl::mixedPointer(&range);
                break;
            case Row::StringBuffer:
                in = zt::ffgl::mixedPointer(&strings);
                break;
            case Row::Thumbnail:
                in = zt::ffgl::mixedPointer(&thumbnail);
                break;
            case Row::SetValue:
                // The value the parameter holds, so nothing changes.
                set.newValue = zt::ffgl::mixedUInt(plugin->call(9, zt::ffgl::mixedUInt(index), instance).UIntValue);
                in = zt::ffgl::mixedPointer(&set);
                break;
        }
        const FFMixed out = plugin->call(row.code, in, row.instance ? instance : nullptr);
        std::string answer;
        switch (row.read) {
            case Row::UInt:
                answer = uintAnswer(out.UIntValue);
                break;
            case Row::Float:
                answer = floatAnswer(out.UIntValue);
                break;
            case Row::Text:
                answer = textAnswer(out);
                break;
            case Row::Result:
                answer = out.UIntValue == zt::ffgl::kSuccess ? "success" : uintAnswer(out.UIntValue);
                break;
        }
        // What the records carry back is part of the answer.
        if (row.input == Row::Range) {
            answer += range.min < range.max && std::isfinite(range.min) ? " [min < max]" : " [no range]";
        }
        if (row.input == Row::Thumbnail) {
            answer += " " + std::to_string(thumbnail.width) + "x" + std::to_string(thumbnail.height);
        }
        return answer;
    }

    // The expected text for a row's cell, with the table's words resolved.
    std::string expect(const Row& row, Kind kind, uint32_t index, uint32_t count) {
        std::string e = kind == Kind::Range ? row.range : kind == Kind::Option ? row.option : row.outside;
        if (e == "count") e = std::to_string(count);
        if (e == "labels") e = std::to_string(plugin->numElements(index));
        if (e == "label") e = "\"" + plugin->elementName(index, 0).value_or("?") + "\"";
        if (e == "text") e = plugin->call(row.code, zt::ffgl::mixedUInt(index), nullptr).PointerValue ? "text" : "null";
        if (row.input == Row::Range) e += " [min < max]";
        if (row.input == Row::Thumbnail) e += " 0x0";
        return e;
    }

    void runTable(const char* path) {
        load(path);
        void* instance = instantiate({0, 0, 64, 48});
        ASSERT_NE(instance, nullptr);
        const uint32_t count = plugin->numParameters();
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i < count; ++i) indices.push_back(i);
        // The first index past the table, where a comparison off by one reads.
        indices.push_back(count);
        indices.push_back(21);
        indices.push_back(1000);

        for (uint32_t index : indices) {
            const Kind kind = index >= count ? Kind::Outside
                              : plugin->parameterType(index) == zt::ffgl::kTypeOption ? Kind::Option
                                                                                  : Kind::Range;
            for (const Row& row : answerTable()) {
                std::string got = ask(row, index, instance);
                // Any terminated text will do where the table says "text".
                if (got.front() == '"' && expect(row, kind, index, count) == "text") got = "text";
                EXPECT_EQ(got, expect(row, kind, index, count)) << "code " << row.code << ", index " << index;
            }
            for (const Fixed& f : fixedTable()) {
                const double seconds = 1.5;
                const zt::ffgl::ViewportRecord viewport{0, 0, 64, 48};
                const zt::ffgl::BeatRecord beat{120.0f, 0.25f};
                const zt::ffgl::HostInfoRecord host{"Answers", "1"};
                zt::ffgl::EventsRecord events{0, nullptr};
                FFMixed in = zt::ffgl::mixedUInt(index);
                if (f.code == 20) in = zt::ffgl::mixedPointer(&seconds);
                if (f.code == 23) in = zt::ffgl::mixedPointer(&viewport);
                if (f.code == 38) in = zt::ffgl::mixedPointer(&beat);
                if (f.code == 39) in = zt::ffgl::mixedPointer(&host);
                if (f.code == 46) in = zt::ffgl::mixedPointer(&events);
                const FFMixed out = f.code == 23 ? session->checkedCall("resize", f.code, in, instance)
                                                 : plugin->call(f.code, in, f.instance ? instance : nullptr);
                std::string got;
                if (f.read == Row::Text) got = out.PointerValue ? "non-null" : "null";
                if (f.read == Row::Result) got = out.UIntValue == zt::ffgl::kSuccess ? "success" : uintAnswer(out.UIntValue);
                if (f.read == Row::UInt) got = out.UIntValue <= 1 ? "0 or 1" : uintAnswer(out.UIntValue);
                EXPECT_EQ(got, index == 0 ? f.answerAtZero : f.answer) << "code " << f.code << ", input " << index;
            }
        }
        // Instantiation, a frame and de-instantiation answer as they should
        // with this table's calls in between.
        zt::host::Texture texture = zt::host::uploadPicture(zt::media::testPattern(64, 48));
        zt::host::RenderTarget out(64, 48);
        EXPECT_EQ(session->process(instance, out, {0, 0, 64, 48}, {texture.record()}), zt::ffgl::kSuccess);
        session->setBinding(zt::host::HostBinding{0, {0, 0, 64, 48}});
        // Every element a count announces has a name and a finite value.
        for (uint32_t index = 0; index < count; ++index) {
            const uint32_t elements = plugin->numElements(index);
            for (uint32_t e = 0; e < elements; ++e) {
                EXPECT_TRUE(plugin->elementName(index, e)) << index << "/" << e;
                EXPECT_TRUE(std::isfinite(plugin->elementValue(index, e))) << index << "/" << e;
            }
        }
        EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
        expectContractIntact();
    }

};

TEST_F(Answers, EveryCodeForEveryIndexOfTheEffect) { runTable(ZT_TINTEL_PATH); }

TEST_F(Answers, EveryCodeForEveryIndexOfThePassThrough) { runTable(ZT_PASSTHROUGH_PATH); }

// Just past each count a host may ask: the element after a parameter's
// last has no name and no value, an option set to its count of labels
// holds the first label, and a text longer than the host's buffer fills
// exactly the characters allowed and not the byte after them.
TEST_F(Answers, JustPastEachCountIsRefusedOrCut) {
    load(ZT_TINTEL_PATH);
    void* instance = instantiate({0, 0, 64, 48});
    ASSERT_NE(instance, nullptr);
    const uint32_t count = plugin->numParameters();
    ASSERT_GT(count, 0u);
    for (uint32_t index = 0; index < count; ++index) {
        const uint32_t elements = plugin->numElements(index);
        ASSERT_NE(elements, zt::ffgl::kFailure) << index;
        EXPECT_FALSE(plugin->elementName(index, elements)) << "parameter " << index;
        zt::ffgl::ElementRecord past{index, elements};
        EXPECT_EQ(plugin->call(36, zt::ffgl::mixedPointer(&past)).UIntValue, zt::ffgl::kFailure) << index;
        if (plugin->parameterType(index) == zt::ffgl::kTypeOption) {
            ASSERT_EQ(plugin->setParameter(instance, index, static_cast<float>(elements)), zt::ffgl::kSuccess);
            EXPECT_EQ(plugin->getParameter(instance, index), 0.0f) << "option " << index << " set to its count";
            EXPECT_EQ(plugin->parameterDisplay(instance, index), "0.000000") << index;
        }
        // Group (50) and display name (51), three characters allowed.
        for (uint32_t code : {50u, 51u}) {
            char buffer[16] = {0};
            zt::ffgl::StringBufferRecord record{index, buffer, 3};
            const FFMixed out = plugin->call(code, zt::ffgl::mixedPointer(&record), code == 51 ? instance : nullptr);
            ASSERT_EQ(out.UIntValue, zt::ffgl::kSuccess) << "code " << code << ", index " << index;
            const std::string whole = code == 50 ? plugin->parameterGroup(index).value_or("")
                                                 : plugin->parameterDisplayName(instance, index).value_or("");
            EXPECT_EQ(std::string(buffer), whole.substr(0, 3)) << "code " << code << ", index " << index;
            for (size_t k = 3; k < sizeof buffer; ++k) EXPECT_EQ(buffer[k], 0) << "code " << code << ", byte " << k;
        }
    }
    EXPECT_EQ(session->deinstantiate(instance), zt::ffgl::kSuccess);
    expectContractIntact();
}

}  // namespace
