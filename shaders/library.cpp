#include "shaders/library.h"

#include "shaders_glsl.h"

namespace zt::shaders {

const std::string& commonLibraryText() {
    // GLSL needs every name declared before use, so the order is binding.
    static const std::string text = [] {
        std::string s;
        for (const char* piece : {glsl::common_core, glsl::common_shading, glsl::common_studio3d, glsl::common_brand})
            s += piece;
        return s;
    }();
    return text;
}

const char* safeMathPrelude() { return glsl::safe_math_prelude; }

const char* compositionWrapper() { return glsl::composition_wrapper; }

const char* passthroughVertex() { return glsl::passthrough_vertex; }

}  // namespace zt::shaders
