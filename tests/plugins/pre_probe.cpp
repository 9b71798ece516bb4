// A framework effect with a pre pass whose values test the pre target: its
// fxPre writes values beyond the half-float range and what the pre program
// receives, and its main pass shows the pre target as float pixels.
//   fxPre, left half:  -1e6, 1e6, -3.25, Level
//   fxPre, right half: resolution, 1 / preTexel
// Main with "Show" at 0: the left pre cell over the left half, the right
// cell over the right half; with "Show" at 1, every pixel: the size of
// preTex and 1 / preTexel as the main pass sees them; with "Show" at 2,
// every pixel: the pre program's resolution and the size of preTex, over
// 255, so they survive the 8-bit canvas of a reduced render scale.
// Built twice: a pixel budget of 100 (raised to the floor of 4096), and
// (ZT_PRE_FIXED) a fixed 7 x 5 target, which is 32-bit float.
#include <memory>

#include "ffgl/plugin_info.h"
#include "framework/fx_base.h"

namespace {

const char kText[] = R"glsl(
// Handles inertia itself (it ignores it), so the framework leaves uv alone.
vec4 fxPre( vec2 uv )
{
    if( uv.x < 0.5 ) return vec4( -1.0e6, 1.0e6, -3.25, Level );
    return vec4( resolution, 1.0 / preTexel );
}

void main()
{
    vec2 uv = i_uv / maxUV;
    if( Show > 1.5 )
    {
        fragColor = vec4( preCell( vec2( 0.75, 0.5 ) ).xy, vec2( textureSize( preTex, 0 ) ) ) / 255.0;
        return;
    }
    if( Show > 0.5 )
    {
        fragColor = vec4( vec2( textureSize( preTex, 0 ) ), 1.0 / preTexel );
        return;
    }
    fragColor = preCell( vec2( uv.x < 0.5 ? 0.25 : 0.75, 0.5 ) );
}
)glsl";

class PreProbe : public zt::framework::FXBase {
public:
    PreProbe() {
        addParam(std::make_shared<zt::ffglqs::ParamRange>("Show", 0.0f, zt::ffglqs::ParamRange::Range{0.0f, 2.0f}));
        addParam(std::make_shared<zt::ffglqs::ParamRange>("Level", 0.5f, zt::ffglqs::ParamRange::Range{0.0f, 4.0f}));
#ifdef ZT_PRE_FIXED
        EnablePre(0.5f, 1036800.0, 7, 5);
#else
        EnablePre(0.5f, 100.0, 0, 0);
#endif
        setupFramework(kText, false, 0, 2);
    }
};

zt::ffgl::CFFGLPlugin* create() { return new PreProbe(); }

#ifdef ZT_PRE_FIXED
const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTPF", "ZT Pre Fixed Probe", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});
#else
const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTPP", "ZT Pre Probe", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});
#endif

}  // namespace

ZT_FFGL_ENTRY_POINTS()
