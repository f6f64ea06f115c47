// The older module versions are found by their versioned names and by a redirection of the plain
// name, silently, on fresh engines with the real registry.
#include "mvlibrary/EconomyRig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/objects/MVTransition.h"
#include "mvlibrary/old/ControlsV1.h"
#include "mvlibrary/old/MVAnalyticsV1.h"
#include "mvlibrary/old/MVFBV1.h"
#include "mvlibrary/old/MVFBV2.h"
#include "mvlibrary/old/MVProductsDBV1.h"
#include "mvlibrary/old/MVStyleV1.h"
#include "mvlibrary/old/MVTransitionV1.h"
#include "mvlibrary/old/MVTrialsManagerV1.h"
#include "support/PropertyBox.h"

#include <gtest/gtest.h>

namespace {

struct Box final : testing_support::PropertyBox {
    Box() : PropertyBox({{"x", 0}}) {}
};

// One row per older version: the plain name callers use, the versioned name, and a test that tells
// whether a loaded value is that older version.
struct OldModule {
    const char* plain;
    const char* versioned;
    bool (*isOld)(const mv::Value&);
};

// Enough for versions that have a class of their own, because as<T>() gives null for a value of
// another type.
template <class T>
bool is(const mv::Value& v) {
    return v.as<T>() != nullptr;
}

// This version is an MVFB object like any other, so its type alone does not identify it; the
// matchEventType flag being off does.
bool isSecondSocialClient(const mv::Value& v) {
    const auto fb = v.as<mvlibrary::MVFB>();
    return fb && !fb->version().matchEventType;
}

// MVFB has two rows, so only the versioned names are unique. The test names at the end are built
// from those.
const OldModule kOldModules[] = {
    {"MVAnalytics", "MVAnalytics-v1", is<mvlibrary::MVAnalyticsV1>},
    {"MVFB", "MVFB-v1", is<mvlibrary::MVFBV1>},
    {"MVFB", "MVFB-v2", isSecondSocialClient},
    {"MVProductsDB", "MVProductsDB-v1", is<mvlibrary::MVProductsDBV1>},
    {"MVTransition", "MVTransition-v1", is<mvlibrary::MVTransitionV1>},
    {"MVTrialsManager", "MVTrialsManager-v1", is<mvlibrary::MVTrialsManagerV1>},
    {"MVStyle", "MVStyle-v1", is<mvlibrary::MVStyleV1>},
    {"controls", "controls-v1", is<mvlibrary::ControlsV1>},
};

struct LoaderRig : testing_support::EconomyRig {
    LoaderRig() {
        engine.globals().set(
            "configMV",
            mv::record({{"debug", false}, {"libPath", "mvlibrary."}, {"libConfigPath", "MVConfig."}}));
        // The name is libConfigPath followed by the config's own name, so a lookup built from
        // configMV ends at this record.
        engine.modules().define("MVConfig.MVAnalyticsConfig", [](platform::Engine&) {
            return mv::Value(mv::record({{"android", "KEY"}}));
        });
        mvlibrary::MVRequire::of(engine);
    }
    // The first "not found" line that names the module; empty when there is none.
    std::string notFoundLine(const std::string& module) const {
        // Plain substring search: asking for "MVFB" also finds a line about "MVFB-v1", so a check
        // with the plain name covers the versioned one too.
        for (const auto& line : *printed) {
            if (line.find("not found") != std::string::npos && line.find(module) != std::string::npos)
                return line;
        }
        return {};
    }
};

class OldVersionsLoader : public ::testing::TestWithParam<OldModule> {};

TEST_P(OldVersionsLoader, TheVersionedNameFindsTheOlderModuleSilently) {
    LoaderRig rig;
    const mv::Value v = mvlibrary::require(rig.engine, GetParam().versioned);
    EXPECT_TRUE(GetParam().isOld(v));
    EXPECT_EQ(rig.notFoundLine(GetParam().plain), "");
}

TEST_P(OldVersionsLoader, ARedirectionMakesThePlainNameTheOlderModuleForEveryCaller) {
    LoaderRig rig;
    // The redirection is keyed by the name without the library prefix, and it has to be set before
    // the plain name is first required.
    rig.engine.globals().set("MVRequireConfig", mv::record({{GetParam().plain, GetParam().versioned}}));
    const std::string plain = std::string("mvlibrary.") + GetParam().plain;
    EXPECT_TRUE(GetParam().isOld(mvlibrary::require(rig.engine, plain)));
    // The full path and the short library name are two ways to ask, and both must follow the
    // redirection.
    EXPECT_TRUE(GetParam().isOld(mvlibrary::requireLibrary(rig.engine, GetParam().plain)));
    // Code that needs the current transition module still reaches it.
    const auto transitions = mvlibrary::transitionsOf(rig.engine);
    // Matters most in the MVTransition row, where the plain name now leads to the older module
    // while transitionsOf() must still give a working library.
    ASSERT_NE(transitions, nullptr);
    EXPECT_NE(transitions->to(std::make_shared<Box>(), {}), nullptr);
    EXPECT_EQ(rig.notFoundLine(GetParam().plain), "");
}

TEST_P(OldVersionsLoader, ARedirectionAfterTheFirstLoadOfThePlainNameChangesNothing) {
    LoaderRig rig;
    const std::string plain = std::string("mvlibrary.") + GetParam().plain;
    const mv::Value current = mvlibrary::require(rig.engine, plain);
    rig.engine.globals().set("MVRequireConfig", mv::record({{GetParam().plain, GetParam().versioned}}));
    // The loader remembers answers by the name asked: the entry had to come first.
    EXPECT_EQ(mvlibrary::require(rig.engine, plain), current);
    // Shows that the first load gave the current version. Without this, the equality above would
    // also hold if both answers were the older one.
    EXPECT_FALSE(GetParam().isOld(mvlibrary::require(rig.engine, plain)));
}

INSTANTIATE_TEST_SUITE_P(Names, OldVersionsLoader, ::testing::ValuesIn(kOldModules), [](const auto& info) {
    // GoogleTest allows only letters, digits and underscores in these names, so "MVFB-v1" becomes
    // "MVFB_v1". Each versioned name must contain a hyphen, since replace() throws when find() has
    // no match.
    return std::string(info.param.versioned).replace(std::string(info.param.versioned).find('-'), 1, "_");
});

}  // namespace
