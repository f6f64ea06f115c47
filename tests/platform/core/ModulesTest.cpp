#include "platform/core/Modules.h"

#include "platform/app/Engine.h"

#include <gtest/gtest.h>

namespace {

// The platform registers no module of its own; this one stands for the built-ins a game adds.
const platform::RegisterModule kBuiltin("test.Builtin", [](platform::Engine&) { return mv::Value(1); });

TEST(ModuleSystem, HiddenBuiltinsLeaveOnlyTheModulesOfTheEngine) {
    platform::Engine engine;
    auto& modules = engine.modules();
    ASSERT_FALSE(platform::ModuleRegistry::builtin().names().empty());
    const std::string builtin = platform::ModuleRegistry::builtin().names().front();
    EXPECT_TRUE(modules.exists(builtin));

    modules.setBuiltinsVisible(false);
    EXPECT_FALSE(modules.exists(builtin));
    EXPECT_THROW(modules.require(builtin), platform::ModuleError);
    modules.define("test.Own", [](platform::Engine&) { return mv::Value(7); });
    EXPECT_EQ(modules.require("test.Own"), mv::Value(7));

    // Another engine still sees every built-in module.
    platform::Engine other;
    EXPECT_TRUE(other.modules().exists(builtin));
}

}  // namespace
