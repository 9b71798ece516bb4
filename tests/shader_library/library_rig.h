// Runs small GLSL programs built around the common shader library on the
// real GL driver and reads their results back as floats.
//
// A program is: an FFGL-style fragment header with the uniforms the library
// needs, the definitions block, the safe-math prelude, the rewritten library,
// then a test main. The test main gets up to three argument vectors A, B, C
// per output pixel (fetched from float textures) and must set `vec4 R`; one
// case is one output pixel, so a table of inputs runs in a single draw.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace zt::ztlib {

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

using Args = std::array<Vec4, 3>;

struct RunOptions {
    // Float uniforms by name, 1 to 4 components; e.g. {"Scope", {1}}.
    std::map<std::string, std::vector<float>> uniforms;
    // Bound to inputTexture (unit 0) in a texture of this hardware size
    // (0 = the picture's size); maxUV follows unless set in `uniforms`.
    std::optional<zt::media::Picture> input;
    unsigned inputHardwareWidth = 0;
    unsigned inputHardwareHeight = 0;
    // Bound to maskField (unit 1) as RGBA32F with linear filtering;
    // fieldTexel follows its size unless set in `uniforms`.
    std::optional<zt::media::Picture> maskField;
    // The test main passes through the safe-math rewriting like effect code.
    bool rewriteMain = true;
    // Lay the cases out in rows of at most this many pixels.
    int rowLength = 256;
};

class LibraryRig {
public:
    // Needs a current GL context.
    LibraryRig() = default;

    // Evaluates `body` once per case. On a compile or link failure returns
    // nothing and puts the GL log in `error`.
    std::optional<std::vector<Vec4>> run(const std::string& body, const std::vector<Args>& cases,
                                         const RunOptions& options, std::string& error);

    // The whole fragment text of a program with this test main.
    static std::string fragmentSource(const std::string& body, bool rewriteMain);
};

// Compiles and links vertex + fragment on the current context; empty string
// on success, else the stage's or the program's log.
std::string compileAndLink(const std::string& vertex, const std::string& fragment);

}  // namespace zt::ztlib
