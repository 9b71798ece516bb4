// A framework effect whose text has no main(): the wrapper's call of the
// effect finds no definition, so instantiation must fail cleanly.
#include "ffgl/plugin_info.h"
#include "framework/fx_base.h"

namespace {

class BrokenEffect : public zt::framework::FXBase {
public:
    BrokenEffect() { setupFramework("vec4 notMain() { return vec4( 1.0 ); }\n", true, 0, 2); }
};

zt::ffgl::CFFGLPlugin* create() { return new BrokenEffect(); }

const zt::ffgl::PluginInfo kInfo(create, zt::ffgl::PluginIdentity{"ZTBR", "ZT Broken", 2, 1, 1, 0, zt::ffgl::kEffect, "", ""});

}  // namespace

ZT_FFGL_ENTRY_POINTS()
