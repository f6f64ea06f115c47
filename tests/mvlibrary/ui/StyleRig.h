#pragma once
// An engine with the style factory loaded over a default sheet of the test's own.

#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class StyleRig : public ::testing::Test {
protected:
    StyleRig() {
        // As the game configures it before any load: the plain name of the controls library is the
        // toolkit's copy (the loader remembers what it answered for a name).
        engine.globals().set("MVRequireConfig", mv::record({{"controls", "mvlibrary.controls"}}));
        engine.globals().set("configMVStyle", config);
        style = mvlibrary::MVStyle::of(engine);
    }

    // The message a call stops with; empty when it does not stop.
    static std::string failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const mv::Error& e) {
            return e.what();
        }
        return {};
    }
    std::size_t printedCount(const std::string& line) const {
        std::size_t n = 0;
        for (const auto& p : *printed)
            n += p == line;
        return n;
    }

    testing_support::TempDir resources;  // where a test writes its images
    platform::Engine engine{platform::EngineOptions{.resourceDir = resources.path()}};
    Printed printed = capturePrints(engine);
    // Like the default sheet of the game: categories for the builders, none for gradients.
    mv::TablePtr config = mv::record({{"text", mv::table()},
                                      {"cell", mv::table()},
                                      {"buttons", mv::table()},
                                      {"background", mv::table()}});
    std::shared_ptr<mvlibrary::MVStyle> style;
};
