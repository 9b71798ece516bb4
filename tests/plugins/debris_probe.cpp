// A framework effect whose look is its input unchanged, so the debris canvas
// holds exactly the picture it was given and pieces show plainly against it.
// It declares its own "Motion_Sens", which takes the framework's motion pass
// away: births then depend only on the body's edge, its speed and the
// picture's alpha.
#include <memory>

#include "ffgl/plugin_info.h"
#include "framework/fx_base.h"

namespace {

const char kText[] = R"glsl(
void main()
{
    fragColor = texture( inputTexture, fxUV0 );
}
)glsl";

class DebrisProbe : public zt::framework::FXBase {
public:
    DebrisProbe() {
        addParam(std::make_shared<zt::ffglqs::ParamRange>("Motion_Sens", 0.5f, zt::ffglqs::ParamRange::Range{0.0f, 1.0f}));
        setupFramework(kText, false, 0, 2);
    }
};

zt::ffgl::CFFGLPlugin* create() { return new DebrisProbe(); }

const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTDP", "ZT Debris Probe", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
