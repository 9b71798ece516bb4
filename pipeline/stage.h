// A stage of the frame: an object that owns its programs and targets. The
// framework compiles every stage at initialisation and releases every stage
// when the host takes GL away; each stage's run(const FrameContext&) draws
// its passes and returns the textures it produced.
#pragma once

namespace zt::pipeline {

class Stage {
public:
    Stage() = default;
    virtual ~Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Compiles the programs the stage needs from the first frame on; false
    // fails the instance. Programs compiled on first use are not made here.
    virtual bool init() { return true; }
    // The GL context is going: deletes the stage's programs and targets and
    // forgets their sizes, so the next frame starts afresh.
    virtual void release() = 0;
};

// What the effect adds around its main draw: called with the main program
// current and every framework texture and uniform set.
class MainDrawHooks {
public:
    virtual void beforeMainDraw(unsigned mainProgram) = 0;
    virtual void afterMainDraw() = 0;

protected:
    ~MainDrawHooks() = default;
};

}  // namespace zt::pipeline
