// Every debris test runs with the demonstration clock: the look's time
// uniform then follows the host time, so two instances fed the same frames
// draw the same pictures. The switch is read once per process (and by the
// plugin library on its first frame), so it is set here, before any test,
// and no test's outcome depends on which test happened to run first.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("FX_DEMO_CLOCK", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
