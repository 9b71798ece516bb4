// A framework effect with a state memory updated three times a frame, whose
// fxState leaves a trace of every pass, so host tests read the memory back
// as float pixels.
//   fxState, first quarter: r the pass chain of this frame (r = r * 4 +
//     stateIter + 1, restarted by pass 0: 1, 6, 27 when the passes run
//     0, 1, 2, each reading the one before), g frames since the memory was
//     last cleared, b stateDt, a -5 (stored as 0)
//   fxState, second quarter: 1e6 (stored near 65000), stateIter, resolution.x,
//     1 / stateTexel.x
// Main with "Show" at 0, four columns: the first-quarter cell, the
// second-quarter cell, then stateDt as the main pass sees it; with "Show"
// at 1, every pixel: the size of stateTex and 1 / stateTexel.
#include <memory>

#include "ffgl/plugin_info.h"
#include "framework/fx_base.h"

namespace {

const char kText[] = R"glsl(
// Handles inertia itself (it ignores it), so the framework leaves uv alone.
vec4 fxState( vec2 uv )
{
    vec4 prev = stateCell( uv );
    if( uv.x < 0.25 )
    {
        float chain = ( stateIter == 0 ? 0.0 : prev.r ) * 4.0 + float( stateIter + 1 );
        float frames = prev.g + ( stateIter == 0 ? 1.0 : 0.0 );
        return vec4( chain, frames, stateDt, -5.0 );
    }
    if( uv.x < 0.5 ) return vec4( 1.0e6, float( stateIter ), resolution.x, 1.0 / stateTexel.x );
    return vec4( 0.0 );
}

void main()
{
    vec2 uv = i_uv / maxUV;
    if( Show > 0.5 )
    {
        fragColor = vec4( vec2( textureSize( stateTex, 0 ) ), 1.0 / stateTexel );
        return;
    }
    int column = int( uv.x * 4.0 );
    if( column == 0 )      fragColor = stateCell( vec2( 0.125, 0.5 ) );
    else if( column == 1 ) fragColor = stateCell( vec2( 0.375, 0.5 ) );
    else                   fragColor = vec4( stateDt, 0.0, 0.0, 1.0 );
}
)glsl";

class StateProbe : public zt::framework::FXBase {
public:
    StateProbe() {
        addParam(std::make_shared<zt::ffglqs::ParamRange>("Show", 0.0f, zt::ffglqs::ParamRange::Range{0.0f, 1.0f}));
        EnableState(1.0f, 3);
        setupFramework(kText, false, 0, 2);
    }
};

zt::ffgl::CFFGLPlugin* create() { return new StateProbe(); }

const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTSP", "ZT State Probe", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
