/*
 * Disturbs OpenGL state one piece at a time and checks that checkContract names the change and
 * enterDefaultState takes it back. The fixture builds the render target whose framebuffer, with a
 * viewport, forms the host binding, plus small GL objects that serve only to be left bound. One
 * test shows that the default state yields no violations; the other runs a table of cases through
 * reset, disturbance, two checks, another reset and a last check. All of this acts on the current
 * context, so a case must leave behind exactly the changes it lists.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gl_test.h"
#include "host/host.h"

using namespace zt::host;
using namespace zt::media;

namespace {

// Compile status is not read here; a shader that fails to compile makes the link fail, which SetUp
// asserts.
GLuint compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

std::vector<std::string> withoutErrorLines(std::vector<std::string> lines) {
    std::vector<std::string> kept;
    for (auto& line : lines) {
        // rfind with position 0 can match only at the start, so this is a prefix test: a line that
        // mentions the error further on is kept.
        if (line.rfind("GL error pending", 0) != 0) kept.push_back(std::move(line));
    }
    return kept;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "\n  " + line;
    return text;
}

class ContractTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this test
        // the GL calls below would still run.
        if (HasFatalFailure()) return;
        target = std::make_unique<RenderTarget>(300, 200);
        // Offset and smaller than the 300 by 200 target (17 + 256 = 273, 9 + 160 = 169), so the
        // viewport differs from one covering the whole target.
        binding = HostBinding{target->framebuffer(), {17, 9, 256, 160}};

        const GLuint vs = compile(GL_VERTEX_SHADER, "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n");
        const GLuint fs = compile(GL_FRAGMENT_SHADER,
                                  "#version 410 core\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n");
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ASSERT_EQ(linked, GL_TRUE);

        glGenTextures(1, &rectangle);
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(1, &buffer);
        glGenSamplers(1, &sampler);
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    }

    void TearDown() override {
        // GoogleTest calls TearDown even after SetUp failed. Names still 0 need no test, as the
        // glDelete calls ignore 0.
        if (!context) return;
        glDeleteProgram(program);
        glDeleteTextures(1, &rectangle);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &buffer);
        glDeleteSamplers(1, &sampler);
        target.reset();
    }

    std::unique_ptr<RenderTarget> target;
    HostBinding binding;
    GLuint program = 0, rectangle = 0, vertexArray = 0, buffer = 0, sampler = 0;
    GLint units = 0;
};

}  // namespace

TEST_F(ContractTest, DefaultStateWithTheHostBindingIsIntact) {
    enterDefaultState(binding);
    const auto violations = checkContract(binding);
    EXPECT_TRUE(violations.empty()) << joined(violations);
}

TEST_F(ContractTest, EachDeliberateViolationIsReportedAndUndoneByTheReset) {
    const Texture texture = uploadPicture(testPattern(2, 2));
    struct Case {
        const char* what;
        std::function<void()> apply;
        std::vector<std::string> expected;  // one entry per line, matched as a substring
    };
    // With 80 units the last is 79; using it shows that the check reaches the end of the range.
    const std::string lastUnit = "texture unit " + std::to_string(units - 1) + ": GL_TEXTURE_BINDING_RECTANGLE";
    // The number of entries in expected must equal the number of lines reported, so calls that set
    // two values list both: glBlendEquation sets RGB and alpha, and GL_FRAMEBUFFER binds draw and
    // read. The invalid glActiveTexture leaves the active unit alone and raises only an error.
    const Case cases[] = {
        {"program in use", [&] { glUseProgram(program); }, {"GL_CURRENT_PROGRAM is"}},
        {"texture on unit 5",
         [&] {
             glActiveTexture(GL_TEXTURE5);
             glBindTexture(GL_TEXTURE_2D, texture.name());
             // Back to unit 0, or GL_ACTIVE_TEXTURE would be reported as a second violation.
             glActiveTexture(GL_TEXTURE0);
         },
         {"texture unit 5: GL_TEXTURE_BINDING_2D"}},
        {"rectangle texture on the last unit",
         [&] {
             glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + units - 1));
             glBindTexture(GL_TEXTURE_RECTANGLE, rectangle);
             glActiveTexture(GL_TEXTURE0);
         },
         {lastUnit}},
        {"active texture unit 3", [] { glActiveTexture(GL_TEXTURE3); }, {"GL_ACTIVE_TEXTURE is GL_TEXTURE3"}},
        {"sampler on unit 2", [&] { glBindSampler(2, sampler); }, {"texture unit 2: GL_SAMPLER_BINDING"}},
        {"blend on", [] { glEnable(GL_BLEND); }, {"GL_BLEND (draw buffers 0"}},
        {"blend equation", [] { glBlendEquation(GL_MAX); },
         {"GL_BLEND_EQUATION_RGB (draw buffers 0", "GL_BLEND_EQUATION_ALPHA (draw buffers 0"}},
        {"blend factors on draw buffer 1 only",
         [] { glBlendFunci(1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
         {"GL_BLEND_SRC_RGB (draw buffers 1) is GL_SRC_ALPHA", "GL_BLEND_SRC_ALPHA (draw buffers 1)",
          "GL_BLEND_DST_RGB (draw buffers 1) is GL_ONE_MINUS_SRC_ALPHA", "GL_BLEND_DST_ALPHA (draw buffers 1)"}},
        {"vertex array bound", [&] { glBindVertexArray(vertexArray); }, {"GL_VERTEX_ARRAY_BINDING"}},
        {"array buffer bound", [&] { glBindBuffer(GL_ARRAY_BUFFER, buffer); }, {"GL_ARRAY_BUFFER_BINDING"}},
        {"element buffer on vertex array 0", [&] { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer); },
         {"GL_ELEMENT_ARRAY_BUFFER_BINDING"}},
        {"uniform buffer left in slot 3",
         [&] {
             glBindBufferBase(GL_UNIFORM_BUFFER, 3, buffer);
             // glBindBufferBase also sets the general GL_UNIFORM_BUFFER binding; clearing that
             // leaves only slot 3 changed.
             glBindBuffer(GL_UNIFORM_BUFFER, 0);
         },
         {"GL_UNIFORM_BUFFER_BINDING[3]"}},
        {"pixel unpack buffer bound", [&] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer); },
         {"GL_PIXEL_UNPACK_BUFFER_BINDING"}},
        {"viewport changed", [] { glViewport(0, 0, 300, 200); },
         {"GL_VIEWPORT is (0, 0, 300, 200), expected (17, 9, 256, 160)"}},
        {"draw framebuffer changed", [] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0); },
         {"GL_DRAW_FRAMEBUFFER_BINDING"}},
        {"both framebuffers changed", [] { glBindFramebuffer(GL_FRAMEBUFFER, 0); },
         {"GL_DRAW_FRAMEBUFFER_BINDING", "GL_READ_FRAMEBUFFER_BINDING"}},
        {"scissor on", [] { glEnable(GL_SCISSOR_TEST); }, {"GL_SCISSOR_TEST"}},
        {"colour mask off", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); },
         {"GL_COLOR_WRITEMASK (draw buffers 0"}},
        {"cull face on", [] { glEnable(GL_CULL_FACE); }, {"GL_CULL_FACE"}},
        {"front face clockwise", [] { glFrontFace(GL_CW); }, {"GL_FRONT_FACE is GL_CW"}},
        {"polygon mode line", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, {"GL_POLYGON_MODE is GL_LINE"}},
        {"depth test on", [] { glEnable(GL_DEPTH_TEST); }, {"GL_DEPTH_TEST"}},
        {"depth mask off", [] { glDepthMask(GL_FALSE); }, {"GL_DEPTH_WRITEMASK"}},
        {"GL error pending", [] { glActiveTexture(GL_TEXTURE0 + 100000); }, {"GL error pending: GL_INVALID_ENUM"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from the same state, whatever the upload or the case before left bound.
        enterDefaultState(binding);
        c.apply();
        const auto violations = checkContract(binding);
        // The exact count catches extra lines, which the search below would not notice.
        ASSERT_EQ(violations.size(), c.expected.size()) << joined(violations);
        for (const std::string& key : c.expected) {
            bool found = false;
            for (const auto& line : violations) found = found || line.find(key) != std::string::npos;
            EXPECT_TRUE(found) << "no line with \"" << key << "\" in:" << joined(violations);
        }
        // Checking reads state without changing it (errors excepted: reading consumes them).
        EXPECT_EQ(checkContract(binding), withoutErrorLines(violations));

        // Apart from a pending error, which the check has consumed, the disturbance is still in
        // place here, so an empty result afterwards is the work of this reset.
        enterDefaultState(binding);
        const auto afterReset = checkContract(binding);
        EXPECT_TRUE(afterReset.empty()) << joined(afterReset);
    }
}
