// The identity a plugin library reports, and the factory of its instances.
// Each plugin library defines exactly one PluginInfo object at namespace
// scope; it registers itself during static initialisation.
#pragma once

#include <cstdint>

#include "ffgl/abi.h"

namespace zt::ffgl {

class CFFGLPlugin;

using PluginFactory = CFFGLPlugin* (*)();

struct PluginIdentity {
    const char* uniqueId;  // four characters
    const char* name;      // up to 16 characters
    uint32_t apiMajor;
    uint32_t apiMinor;
    uint32_t pluginMajor;
    uint32_t pluginMinor;
    uint32_t pluginType;
    const char* description;
    const char* about;
};

class PluginInfo {
public:
    PluginInfo(PluginFactory factory, const PluginIdentity& identity);

    const PluginInfoRecord* pluginInfo() const { return &info_; }
    const ExtendedInfoRecord* extendedInfo() const { return &extended_; }
    CFFGLPlugin* createInstance() const { return factory_(); }

private:
    PluginFactory factory_;
    PluginInfoRecord info_;
    ExtendedInfoRecord extended_;
};

// The library's one PluginInfo; null when none was defined.
const PluginInfo* registeredPlugin();

// The host's single entry point, behind the exported plugMain.
FFMixed dispatch(uint32_t functionCode, FFMixed inputValue, void* instanceID);
void setHostLogCallback(void (*log)(char* message));

}  // namespace zt::ffgl

// The library's two exports. Written once, in the source file of a plugin
// library that defines its PluginInfo, so they are part of the library's own
// objects and the linker always keeps them.
#define ZT_FFGL_ENTRY_POINTS()                                                                              \
    FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t functionCode, FFMixed inputValue, void* instanceID) { \
        return ::zt::ffgl::dispatch(functionCode, inputValue, instanceID);                                      \
    }                                                                                                     \
    FFGL_EXPORT void FFGL_CALL SetLogCallback(void (*log)(char* message)) { ::zt::ffgl::setHostLogCallback(log); }
