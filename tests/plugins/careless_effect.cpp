// A pass-through that breaks what a host relies on: it leaves its input
// texture bound and writes NaN, for tests that must see both reported.
#include "ffgl/ffglqs.h"
#include "ffgl/plugin_info.h"
#include "ffgl/scopes.h"

namespace {

class CarelessEffect : public zt::ffglqs::Effect {
public:
    CarelessEffect() {
        setFragmentShader("uniform float zero;\n"
                          "void main() { fragColor = texture( inputTexture, i_uv ) * ( zero / zero ); }\n");
    }

    FFResult Render(zt::ffgl::ProcessRecord* frame) override {
        if (frame->numInputTextures == 0 || frame->inputTextures[0] == nullptr) return zt::ffgl::kFailure;
        const zt::ffgl::TextureRecord& in = *frame->inputTextures[0];
        zt::ffgl::ScopedProgram program(shader.name());
        // Bound outside any scope: still bound when the call returns.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, in.handle);
        shader.setInt("inputTexture", 0);
        shader.setFloat("zero", 0.0f);
        shader.setVec2("maxUV", static_cast<float>(in.width) / static_cast<float>(in.hardwareWidth),
                       static_cast<float>(in.height) / static_cast<float>(in.hardwareHeight));
        quad.draw();
        return zt::ffgl::kSuccess;
    }
};

zt::ffgl::CFFGLPlugin* create() { return new CarelessEffect(); }

const zt::ffgl::PluginInfo kInfo(create,
                                 zt::ffgl::PluginIdentity{"ZTCA", "ZT Careless", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
