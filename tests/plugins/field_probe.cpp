// A framework effect that shows one of the framework's textures instead of a
// look, chosen by its "Show" option, so host tests can read the analysis
// fields back as float pixels:
//   0 the frame input at the effect's (possibly displaced) coordinate
//   1 maskField  2 motionField  3 physField  4 revealField
//   5 the frame input at the undisplaced coordinate
//   6 maskField  7 physField, each texel as stored (no filtering), for an
//     output the size of the field grid
// Its text does not mention the body's motion (nor the low-passed field,
// whose name would say so), so the framework applies the generic inertial
// displacement to it.
#include <memory>

#include "ffgl/plugin_info.h"
#include "framework/fx_base.h"

namespace {

const char kText[] = R"glsl(
void main()
{
    vec2 uv0 = fxUV0 / maxUV;
    int show = int( Show + 0.5 );
    if( show == 0 )      fragColor = texture( inputTexture, i_uv );
    else if( show == 1 ) fragColor = texture( maskField, uv0 );
    else if( show == 2 ) fragColor = texture( motionField, uv0 );
    else if( show == 3 ) fragColor = texture( physField, uv0 );
    else if( show == 4 ) fragColor = texture( revealField, uv0 );
    else if( show == 5 ) fragColor = texture( inputTexture, fxUV0 );
    else if( show == 6 ) fragColor = texelFetch( maskField, ivec2( uv0 * vec2( textureSize( maskField, 0 ) ) ), 0 );
    else                 fragColor = texelFetch( physField, ivec2( uv0 * vec2( textureSize( physField, 0 ) ) ), 0 );
}
)glsl";

class FieldProbe : public zt::framework::FXBase {
public:
    FieldProbe() {
        addParam(std::make_shared<zt::ffglqs::ParamOption>(
            "Show", std::vector<std::string>{"Input", "Mask", "Motion", "Physics", "Reveal", "Still", "Mask texels",
                                             "Physics texels"},
            0));
        setupFramework(kText, true, 0, 2);
    }
};

zt::ffgl::CFFGLPlugin* create() { return new FieldProbe(); }

const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTFP", "ZT Field Probe", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
