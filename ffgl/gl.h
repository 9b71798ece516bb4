// Every GL user includes this instead of a system GL header, so GLEW's
// entry points are the ones called.
#pragma once

#include <GL/glew.h>
