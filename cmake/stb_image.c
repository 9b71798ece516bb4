/* stb_image's implementation for the Windows build, which has no Debian
   libstb to link: the header compiled once with its implementation switched
   on (cmake/WindowsDeps.cmake). */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
