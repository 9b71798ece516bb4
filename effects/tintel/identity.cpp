// What this library reports to hosts, the factory of its instances and the
// library's entry points.
#include "effects/tintel/viza_tintel.h"
#include "ffgl/plugin_info.h"

namespace {

// The caller owns the new object. Its constructor already declares the parameters, so it can
// answer table queries before GL exists.
zt::ffgl::CFFGLPlugin* createInstance() { return new zt::tintel::VIZA_Tintel(); }

// Constructing this static object registers it, which has to happen before the host's first call.
// The identifier fills its 4 bytes exactly; the name takes 12 of 16.
const zt::ffgl::PluginInfo kPluginInfo(createInstance, zt::ffgl::PluginIdentity{
                                                       "ZT29",
                                                       "Zenti Tintel",
                                                       2,
                                                       1,
                                                       ZT_VERSION_MAJOR,
                                                       ZT_VERSION_MINOR,
                                                       zt::ffgl::kEffect,
                                                       "",
                                                       "",
                                                   });

}  // namespace

ZT_FFGL_ENTRY_POINTS()
