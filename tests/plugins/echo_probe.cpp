// A framework effect with an echo ring of past frames that writes what its
// main pass receives into the picture, so host tests read the ring back as
// float pixels. With "Show" at 0, eight columns, left to right:
//   0: echoAge
//   1: echoCount, 0, 0, 1
//   2..5: echoAt( 0..3 ) at the pixel
//   6: echoAt( 9 ) at the pixel (an index past 2 reads the oldest texture)
//   7: the frame input
// With "Show" at 1, every pixel: the sizes of echoTex0 and echoTex3.
// Built twice: three slots at 0.1 s, and (ZT_ECHO_DELAY) a count of 7 that
// must become 4, with a "Delay" parameter that sets the interval.
#include <memory>

#include "ffgl/plugin_info.h"
#include "framework/fx_base.h"

namespace {

const char kText[] = R"glsl(
// Handles inertia itself (it ignores it), so the framework leaves uv alone.
void main()
{
    vec2 uv = i_uv / maxUV;
    if( Show > 0.5 )
    {
        fragColor = vec4( vec2( textureSize( echoTex0, 0 ) ), vec2( textureSize( echoTex3, 0 ) ) );
        return;
    }
    int column = int( uv.x * 8.0 );
    if( column == 0 )      fragColor = echoAge;
    else if( column == 1 ) fragColor = vec4( float( echoCount ), 0.0, 0.0, 1.0 );
    else if( column < 6 )  fragColor = echoAt( column - 2, uv );
    else if( column == 6 ) fragColor = echoAt( 9, uv );
    else                   fragColor = texture( inputTexture, i_uv );
}
)glsl";

class EchoProbe : public zt::framework::FXBase {
public:
    EchoProbe() {
        addParam(std::make_shared<zt::ffglqs::ParamRange>("Show", 0.0f, zt::ffglqs::ParamRange::Range{0.0f, 1.0f}));
#ifdef ZT_ECHO_DELAY
        addParam(std::make_shared<zt::ffglqs::ParamRange>("Delay", 0.1f, zt::ffglqs::ParamRange::Range{0.0f, 2.0f}));
        EnableHistory(7, 0.5f, 0.1f);
#else
        EnableHistory(3, 0.5f, 0.1f);
#endif
        setupFramework(kText, false, 0, 2);
    }
};

zt::ffgl::CFFGLPlugin* create() { return new EchoProbe(); }

#ifdef ZT_ECHO_DELAY
const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTED", "ZT Echo Delay Probe", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});
#else
const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTEH", "ZT Echo Probe", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});
#endif

}  // namespace

ZT_FFGL_ENTRY_POINTS()
