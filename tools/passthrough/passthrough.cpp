// A one-tap pass-through effect on the same host-interface layer: the
// baseline for benchmarks and a known-good plugin for host tests.
#include "ffgl/ffglqs.h"
#include "ffgl/plugin_info.h"
#include "ffgl/scopes.h"

namespace {

class Passthrough : public zt::ffglqs::Effect {
public:
    Passthrough() { setFragmentShader("void main() { fragColor = texture( inputTexture, i_uv ); }\n"); }

    FFResult Render(zt::ffgl::ProcessRecord* frame) override {
        // A host may call without an input; this returns before the reference below is formed from
        // a null pointer.
        if (frame->numInputTextures == 0 || frame->inputTextures[0] == nullptr) return zt::ffgl::kFailure;
        const zt::ffgl::TextureRecord& in = *frame->inputTextures[0];
        // The program and the texture stay bound until Render returns, so the uniforms and the
        // draw must come after both.
        zt::ffgl::ScopedProgram program(shader.name());
        zt::ffgl::ScopedTexture2D texture(0, in.handle);
        shader.setInt("inputTexture", 0);
        // The picture may fill just part of its texture: 1920 pixels in a width of 2048 give
        // 0.9375.
        shader.setVec2("maxUV", static_cast<float>(in.width) / static_cast<float>(in.hardwareWidth),
                       static_cast<float>(in.height) / static_cast<float>(in.hardwareHeight));
        quad.draw();
        return zt::ffgl::kSuccess;
    }
};

zt::ffgl::CFFGLPlugin* create() { return new Passthrough(); }

const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTPT", "ZT Passthrough", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
