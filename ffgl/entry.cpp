// The two exported entry points. Compiled into each plugin library itself
// (not taken from a static archive) so the linker always keeps them.
#include "ffgl/plugin_info.h"

FFGL_EXPORT FFMixed FFGL_CALL plugMain(uint32_t functionCode, FFMixed inputValue, void* instanceID) {
    return ffgl::Dispatch(functionCode, inputValue, instanceID);
}

FFGL_EXPORT void FFGL_CALL SetLogCallback(void (*log)(char* message)) { ffgl::SetHostLogCallback(log); }
