/* stb_image's and stb_image_write's implementations for the Windows build,
   which has no Debian libstb to link: the headers compiled once with their
   implementations switched on (cmake/WindowsDeps.cmake). */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
