// A program compiled on the first frame that needs it. A failed compile
// latches until the GL resources are released, so a broken text is not
// compiled again on every frame.
#pragma once

#include "ffgl/program.h"

namespace zt::pipeline {

class LazyProgram {
public:
    // True when the program is ready, compiling it first if it was not tried.
    bool ensure(const char* vertex, const char* fragment) {
        if (!program_.isReady() && !failed_ && !program_.compile(vertex, fragment)) failed_ = true;
        return program_.isReady();
    }
    void release() {
        program_.release();
        failed_ = false;
    }
    ffgl::Program& program() { return program_; }

private:
    ffgl::Program program_;
    bool failed_ = false;
};

}  // namespace zt::pipeline
