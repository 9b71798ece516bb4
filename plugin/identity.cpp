// What this library reports to hosts, and the factory of its instances.
#include "effects/viza_tintel.h"
#include "ffgl/plugin_info.h"

namespace {

// Each call makes a new instance with plain new, so the caller of the factory owns the object.
CFFGLPlugin* createInstance() { return new VIZA_Tintel(); }

// Nothing in this file reads the object again; it has static storage, so it lasts, with the
// factory pointer given to it, while the library stays loaded.
const ffgl::PluginInfo kPluginInfo(createInstance, ffgl::PluginIdentity{
                                                       "ZT29",
                                                       "Zenti Tintel",
                                                       2,
                                                       1,
                                                       1,
                                                       0,
                                                       ffgl::kEffect,
                                                       "",
                                                       "",
                                                   });

}  // namespace
