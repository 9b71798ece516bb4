// A compiled and linked GL program. Identical programs in one GL context are
// shared through a process-wide cache, so a second instance of an effect
// compiles nothing; uniform locations are cached per handle.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ffgl/gl.h"

namespace zt::ffgl {

struct ProgramCacheEntry;

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Compiles and links (or adopts the cached program with the same texts in
    // the current context). Releases whatever the handle held first.
    bool compile(const std::string& vertex, const std::string& fragment);
    bool compile(const std::string& vertex, const std::string& geometry, const std::string& fragment);
    void release();

    bool isReady() const { return program_ != 0; }
    GLuint name() const { return program_; }

    // -1 when the program has no such uniform; answers are cached.
    GLint location(const char* uniform);
    // Setters act on the program current in GL; a missing uniform is ignored.
    void setInt(const char* uniform, GLint v);
    void setFloat(const char* uniform, float v);
    void setVec2(const char* uniform, float x, float y);
    void setVec4(const char* uniform, float x, float y, float z, float w);

private:
    void clearLocations();

    GLuint program_ = 0;
    ProgramCacheEntry* entry_ = nullptr;
    // Keys are views into names_, so a lookup by C string never allocates.
    std::deque<std::string> names_;
    std::unordered_map<std::string_view, GLint> locations_;
};

// Number of shader stages compiled by this process so far; benchmarks use it
// to show that a cached program costs no compile.
unsigned long shaderCompileCount();

}  // namespace zt::ffgl
