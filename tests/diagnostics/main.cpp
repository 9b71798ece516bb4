/*
 * Runs the tests, or, when started with the child flag and a frame count, one pass timing child
 * instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "diag_support.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], zt::diagtest::kPassTimingChildFlag) == 0) {
        return zt::diagtest::RunPassTimingChild(std::atoi(argv[2]), argc >= 4 && std::strcmp(argv[3], "set-late") == 0);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
