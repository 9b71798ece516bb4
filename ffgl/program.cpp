/*
 * Builds GL programs from shader texts and shares them between handles through a reference-counted
 * list. compile gives up what the handle holds, then searches the list under its mutex for the
 * same context and texts; on a hit it raises the use count, otherwise it compiles the stages,
 * links them and adds an entry with a count of 1. release lowers the count, and the last holder
 * deletes the GL program and its entry. A handle's cached uniform locations belong to one program,
 * so they are dropped whenever that program changes.
 */
#include "ffgl/program.h"

#include <list>
#include <memory>
#include <mutex>

#include "ffgl/platform.h"

namespace zt::ffgl {

struct ProgramCacheEntry {
    void* context;
    std::string key;
    GLuint program;
    // Number of Program handles whose entry_ points here; the entry must outlive them.
    int useCount;
};

namespace {

struct ProgramCache {
    std::mutex mutex;
    std::list<ProgramCacheEntry> entries;  // stable addresses: handles point into it
};

ProgramCache& cache() {
    // Destroyed with the library, so a host that loads and unloads the
    // plugin repeatedly does not leak it.
    static ProgramCache instance;
    return instance;
}

unsigned long gCompileCount = 0;

std::string cacheKey(const std::string& vertex, const std::string& geometry, const std::string& fragment) {
    std::string key;
    key.reserve(vertex.size() + geometry.size() + fragment.size() + 3);
    // The separator marks where each text ends, so texts that join to the same characters still
    // differ: "ab" with "c" and "a" with "bc" would otherwise share one key. An absent geometry
    // text still leaves its separator.
    key.append(vertex).push_back('\x01');
    key.append(geometry).push_back('\x01');
    key.append(fragment).push_back('\x01');
    return key;
}

void report(const char* prefix, const std::string& log) { logMessage(std::string(prefix) + log); }

std::string shaderLog(GLuint shader) {
    // Zeroed so that the result is an empty string if GL writes nothing; longer logs are cut to
    // fit.
    char log[1024] = {0};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    return log;
}

GLuint compileStage(GLenum type, const std::string& text, const char* errorPrefix) {
    GLuint shader = glCreateShader(type);
    if (shader == 0) {
        report(errorPrefix, "could not create the shader object");
        return 0;
    }
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    // Counted before the status is read, so a stage that fails to compile counts as well.
    ++gCompileCount;
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        report(errorPrefix, shaderLog(shader));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

unsigned long shaderCompileCount() { return gCompileCount; }

Program::~Program() {
    // Without a held program there is nothing to give back, and no GL call is
    // made: the destructor may run without a context.
    if (program_ != 0 || entry_ != nullptr) release();
}

bool Program::compile(const std::string& vertex, const std::string& fragment) {
    return compile(vertex, std::string(), fragment);
}

bool Program::compile(const std::string& vertex, const std::string& geometry, const std::string& fragment) {
    // Checked before release, so a call with an empty vertex or fragment text leaves the current
    // program in place.
    if (vertex.empty() || fragment.empty()) return false;
    release();

    void* context = currentGLContext();
    std::string key = cacheKey(vertex, geometry, fragment);
    {
        ProgramCache& c = cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        for (ProgramCacheEntry& e : c.entries) {
            // Object names mean something only within their context, hence the context test. The
            // glIsProgram test passes over an entry whose program GL no longer knows, and a new
            // one is then built.
            if (e.context == context && e.key == key && glIsProgram(e.program) == GL_TRUE) {
                ++e.useCount;
                entry_ = &e;
                program_ = e.program;
                clearLocations();
                return true;
            }
        }
    }

    GLuint stages[3] = {0, 0, 0};
    int stageCount = 0;
    auto releaseStages = [&]() {
        // stageCount rises only after a stage compiles, so this deletes exactly the stages that
        // succeeded: if the fragment stage fails without a geometry stage, just the vertex shader.
        for (int i = 0; i < stageCount; ++i) glDeleteShader(stages[i]);
    };
    stages[stageCount] = compileStage(GL_VERTEX_SHADER, vertex, "Vertex Shader error: ");
    if (stages[stageCount] == 0) return false;
    ++stageCount;
    if (!geometry.empty()) {
        stages[stageCount] = compileStage(GL_GEOMETRY_SHADER, geometry, "Geometry Shader error: ");
        if (stages[stageCount] == 0) {
            releaseStages();
            return false;
        }
        ++stageCount;
    }
    stages[stageCount] = compileStage(GL_FRAGMENT_SHADER, fragment, "Fragment Shader error: ");
    if (stages[stageCount] == 0) {
        releaseStages();
        return false;
    }
    ++stageCount;

    GLuint program = glCreateProgram();
    if (program == 0) {
        releaseStages();
        return false;
    }
    for (int i = 0; i < stageCount; ++i) glAttachShader(program, stages[i]);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[1024] = {0};
        glGetProgramInfoLog(program, 1023, nullptr, log);
        report("Fragment Shader error: ", log);
        // Still attached here, the shaders are only marked for deletion; deleting the program next
        // frees them.
        releaseStages();
        glDeleteProgram(program);
        return false;
    }
    // The linked program keeps its own executable, so the shaders can go. Detaching first lets the
    // deletes take effect at once instead of when the program dies.
    for (int i = 0; i < stageCount; ++i) glDetachShader(program, stages[i]);
    releaseStages();

    ProgramCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.push_back(ProgramCacheEntry{context, std::move(key), program, 1});
    entry_ = &c.entries.back();
    program_ = program;
    clearLocations();
    return true;
}

void Program::release() {
    if (entry_ != nullptr) {
        ProgramCache& c = cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        // With two handles on one program, the first release takes the count from 2 to 1 and
        // leaves GL alone; the second reaches 0 and deletes it.
        if (--entry_->useCount <= 0) {
            if (glIsProgram(entry_->program) == GL_TRUE) glDeleteProgram(entry_->program);
            for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
                if (&*it == entry_) {
                    c.entries.erase(it);
                    break;
                }
            }
        }
        entry_ = nullptr;
    } else if (program_ != 0) {
        glDeleteProgram(program_);
    }
    program_ = 0;
    clearLocations();
}

void Program::clearLocations() {
    // The map goes first because its keys are views into the strings in names_.
    locations_.clear();
    names_.clear();
}

GLint Program::location(const char* uniform) {
    if (program_ == 0) return -1;
    std::string_view key(uniform);
    auto it = locations_.find(key);
    if (it != locations_.end()) return it->second;
    GLint loc = glGetUniformLocation(program_, uniform);
    // The map key must not view the caller's buffer, which may not last, so the name is copied.
    // Appending to a deque leaves existing strings where they are, which keeps earlier keys valid.
    // A result of -1 is stored too, so a missing uniform is asked for once per program.
    names_.emplace_back(uniform);
    locations_.emplace(std::string_view(names_.back()), loc);
    return loc;
}

void Program::setInt(const char* uniform, GLint v) {
    GLint loc = location(uniform);
    // 0 is a valid location, so only negative ones are skipped.
    if (loc >= 0) glUniform1i(loc, v);
}

void Program::setFloat(const char* uniform, float v) {
    GLint loc = location(uniform);
    if (loc >= 0) glUniform1f(loc, v);
}

void Program::setVec2(const char* uniform, float x, float y) {
    GLint loc = location(uniform);
    if (loc >= 0) glUniform2f(loc, x, y);
}

void Program::setVec4(const char* uniform, float x, float y, float z, float w) {
    GLint loc = location(uniform);
    if (loc >= 0) glUniform4f(loc, x, y, z, w);
}

}  // namespace zt::ffgl
