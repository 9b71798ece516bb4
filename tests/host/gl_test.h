// Fixture for tests that need a current GL context of their own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/gl_context.h"

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context = zt::host::GLContext::create(error);
        ASSERT_TRUE(context) << error;
    }

    std::unique_ptr<zt::host::GLContext> context;
};
