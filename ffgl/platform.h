// The few things that differ between Windows, Linux and macOS, each behind one
// function so the rest of the code never needs a platform #if.
#pragma once

#include <string>

namespace zt::ffgl {

// Handle of the GL context current on this thread (WGL, EGL or GLX); null
// when none. Keys every per-context cache.
void* currentGLContext();

// Writes one message to the platform's debugger stream (OutputDebugStringA on
// Windows, standard error elsewhere).
void debuggerOutput(const std::string& message);

// The plugin's messages (shader compile and link failures): to the debugger
// stream and the standard output, and to the host's log when the host gave
// one through SetLogCallback.
void logMessage(const std::string& message);
void setHostLog(void (*log)(char* message));

// Loads the GL entry points once per process; false when that failed, and
// then for good.
bool ensureGLLoaded();

}  // namespace zt::ffgl
