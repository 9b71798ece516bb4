// A one-tap pass-through effect on the same host-interface layer: the
// baseline for benchmarks and a known-good plugin for host tests.
#include "ffgl/ffglqs.h"
#include "ffgl/plugin_info.h"
#include "ffgl/scopes.h"

namespace {

class Passthrough : public ffglqs::Effect {
public:
    Passthrough() { SetFragmentShader("void main() { fragColor = texture( inputTexture, i_uv ); }\n"); }

    FFResult Render(ffgl::ProcessRecord* frame) override {
        if (frame->numInputTextures == 0 || frame->inputTextures[0] == nullptr) return ffgl::kFailure;
        const ffgl::TextureRecord& in = *frame->inputTextures[0];
        ffgl::ScopedProgram program(shader.name());
        ffgl::ScopedTexture2D texture(0, in.handle);
        shader.setInt("inputTexture", 0);
        shader.setVec2("maxUV", static_cast<float>(in.width) / static_cast<float>(in.hardwareWidth),
                       static_cast<float>(in.height) / static_cast<float>(in.hardwareHeight));
        quad.draw();
        return ffgl::kSuccess;
    }
};

CFFGLPlugin* create() { return new Passthrough(); }

const ffgl::PluginInfo kInfo(create, ffgl::PluginIdentity{"ZTPT", "ZT Passthrough", 2, 1, 1, 0, ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
