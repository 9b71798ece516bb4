// A GL context, a plugin library loaded through the headless host and a
// session that checks the GL contract after every call.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/host.h"

class PluginTest : public ::testing::Test {
protected:
    void Load(const char* path) {
        std::string error;
        context = zthost::GLContext::create(error);
        ASSERT_TRUE(context) << error;
        plugin = zthost::PluginLibrary::open(path, error);
        ASSERT_TRUE(plugin) << error;
        session = std::make_unique<zthost::Session>(*context, *plugin);
    }

    void TearDown() override {
        if (session) {
            session.reset();
        }
        plugin.reset();
        context.reset();
    }

    // Every call so far left the context as the host gave it.
    void ExpectContractIntact() {
        ASSERT_TRUE(session);
        for (const std::string& v : session->contractViolations()) ADD_FAILURE() << v;
        session->clearContractViolations();
    }

    std::unique_ptr<zthost::GLContext> context;
    std::unique_ptr<zthost::PluginLibrary> plugin;
    std::unique_ptr<zthost::Session> session;
};
