// Where the stage clock's wrappers (stage_clock.cpp) meet the plugin's
// glBeginQuery and glEndQuery calls, one file per system.
//
// Linux (stage_hook_glew.cpp): the plugin and zt share the system's
// libGLEW.so, so the wrappers go into GLEW's table of entry points before
// each timed frame.
// Windows (stage_hook_windows.cpp): the plugin DLL carries a GLEW of its
// own, which asks opengl32's wglGetProcAddress for its entry points when the
// plugin first loads GL. Right after the DLL is loaded, its import of
// wglGetProcAddress is pointed at a function that hands out the wrappers for
// those two names and the real entry points for all others.
#pragma once

#include <GL/glew.h>

namespace zt::cli::stage_hook {

// The wrappers, and the entry points they forward to.
void GLAPIENTRY timedBeginQuery(GLenum target, GLuint query);
void GLAPIENTRY timedEndQuery(GLenum target);
extern PFNGLBEGINQUERYPROC realBeginQuery;
extern PFNGLENDQUERYPROC realEndQuery;

// For a plugin library just loaded, before it loads its GL entry points.
void routeLibrary(void* module);
// Before each timed frame: the wrappers in place (again each time: a
// plugin's loader set-up may rewrite what they replaced).
void install();
// What install() replaced, back.
void uninstall();

}  // namespace zt::cli::stage_hook
