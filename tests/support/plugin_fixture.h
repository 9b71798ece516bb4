// A GL context, a plugin library loaded through the headless host and a
// session that checks the GL contract after every call; helpers to make an
// instance and reach parameters by name. Public, so free helper functions
// of a test can drive it too. The base of every folder's host fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "tests/support/plugin_path.h"

namespace zt::testing {

class PluginTest : public ::testing::Test {
public:
    void load(const char* path) {
        std::string error;
        context = host::GLContext::create(error);
        ASSERT_TRUE(context) << error;
        plugin = host::PluginLibrary::open(pluginPath(path), error);
        ASSERT_TRUE(plugin) << error;
        session = std::make_unique<host::Session>(*context, *plugin);
    }

    // A plugin linked into the test itself, reached through its entry points.
    void loadInProcess(PlugMainFn plugMain, SetLogCallbackFn setLogCallback) {
        std::string error;
        context = host::GLContext::create(error);
        ASSERT_TRUE(context) << error;
        plugin = host::PluginLibrary::fromEntryPoints(plugMain, setLogCallback);
        session = std::make_unique<host::Session>(*context, *plugin);
    }

    void TearDown() override {
        parameters_.reset();
        session.reset();
        plugin.reset();
        context.reset();
    }

    void* instantiate(const zt::ffgl::ViewportRecord& viewport) {
        // The binding of an earlier frame may name a target that is gone.
        session->setBinding(host::HostBinding{0, viewport});
        void* instance = session->instantiate(viewport);
        EXPECT_NE(instance, nullptr);
        return instance;
    }

    // The plugin's table, read once.
    const host::ParameterTable& Parameters() const {
        if (!parameters_) parameters_ = host::ParameterTable::read(*plugin);
        return *parameters_;
    }

    // The index of a parameter by name; one past the table, and a failure,
    // when there is none.
    uint32_t param(const char* name) const {
        if (const std::optional<uint32_t> index = Parameters().indexOf(name)) return *index;
        ADD_FAILURE() << "no parameter " << name;
        return static_cast<uint32_t>(Parameters().size());
    }

    void set(void* instance, const char* name, float value) {
        EXPECT_EQ(plugin->setParameter(instance, param(name), value), zt::ffgl::kSuccess) << name;
    }

    // Every call so far left the context as the host gave it.
    void expectContractIntact() {
        ASSERT_TRUE(session);
        for (const std::string& v : session->contractViolations()) ADD_FAILURE() << v;
        session->clearContractViolations();
    }

    std::unique_ptr<host::GLContext> context;
    std::unique_ptr<host::PluginLibrary> plugin;
    std::unique_ptr<host::Session> session;

private:
    mutable std::optional<host::ParameterTable> parameters_;
};

}  // namespace zt::testing
