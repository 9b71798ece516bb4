// An effect that holds GPU memory of a known size besides what the
// pass-through baseline holds: a 48x20 RGBA16F texture with its 24x10
// second level and a 3000-byte buffer, for the tests of zt bench's count.
#include "ffgl/ffglqs.h"
#include "ffgl/plugin_info.h"
#include "ffgl/scopes.h"

namespace {

class HoardEffect : public zt::ffglqs::Effect {
public:
    HoardEffect() { setFragmentShader("void main() { fragColor = texture( inputTexture, i_uv ); }\n"); }

    FFResult Init() override {
        glGenTextures(1, &texture_);
        {
            zt::ffgl::ScopedTexture2D bind(0, texture_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 48, 20, 0, GL_RGBA, GL_FLOAT, nullptr);
            glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, 24, 10, 0, GL_RGBA, GL_FLOAT, nullptr);
        }
        glGenBuffers(1, &buffer_);
        zt::ffgl::ScopedArrayBuffer bind(buffer_);
        glBufferData(GL_ARRAY_BUFFER, 3000, nullptr, GL_STATIC_DRAW);
        return zt::ffgl::kSuccess;
    }

    void Clean() override {
        glDeleteTextures(1, &texture_);
        glDeleteBuffers(1, &buffer_);
        texture_ = buffer_ = 0;
    }

    // Leaves the host's picture as it is: only what it holds matters here.
    FFResult Render(zt::ffgl::ProcessRecord*) override { return zt::ffgl::kSuccess; }

private:
    GLuint texture_ = 0;
    GLuint buffer_ = 0;
};

zt::ffgl::CFFGLPlugin* create() { return new HoardEffect(); }

const zt::ffgl::PluginInfo kInfo(create,
                                 zt::ffgl::PluginIdentity{"ZTHO", "ZT Hoard", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
