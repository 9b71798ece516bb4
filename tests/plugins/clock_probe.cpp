// A framework effect that writes what reaches its program into the picture,
// so host tests read clocks and parameter uniforms back as float pixels.
// Columns of the output, left to right:
//   0: time, deltaTime, frame, beatClock
//   1: bpm, phase, resolution
//   2: Gain, Inertia, Material, Shift_Like
//   3: the input picture, straight through
#include <memory>

#include "ffgl/plugin_info.h"
#include "framework/fx_base.h"

namespace {

const char kText[] = R"glsl(
// Handles inertia itself (it ignores it), so the framework leaves uv alone.
void main()
{
    vec2 uv = i_uv / maxUV;
    if( uv.x < 0.25 )      fragColor = vec4( time, deltaTime, float( frame ), beatClock );
    else if( uv.x < 0.5 )  fragColor = vec4( bpm, phase, resolution );
    else if( uv.x < 0.75 ) fragColor = vec4( Gain, Inertia, Material, Shift_Like );
    else                   fragColor = texture( inputTexture, i_uv );
}
)glsl";

class ClockProbe : public zt::framework::FXBase {
public:
    ClockProbe() {
        addParam(std::make_shared<zt::ffglqs::ParamRange>("Gain", 0.25f, zt::ffglqs::ParamRange::Range{0.0f, 4.0f}));
        addParam(std::make_shared<zt::ffglqs::ParamRange>("Shift_Like", 0.5f, zt::ffglqs::ParamRange::Range{0.0f, 1.0f}));
        setupFramework(kText, false, 3, 1);
    }
};

zt::ffgl::CFFGLPlugin* create() { return new ClockProbe(); }

const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTCP", "ZT Clock Probe", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
