#pragma once
// Data versions: keeps an installation's saved data in step with the program. The version reached is
// a number in the settings ("MVVersionNumber"). The first launch runs the configured initial set-up
// and records the program's version; later launches run the migration steps (fixtures) one by one
// from the stored version up, recording each version reached at once, so an interrupted migration
// resumes where it stopped and a failing step is tried again at the next launch.
//
// The configuration record "MVConfig.MVVersionConfig": `version` (number), `initialSetup` (optional
// list of steps: a function, or {module, init} naming a function of a module) and `fixtures` (list by
// version: fixtures[n] brings the data from n - 1 to n; a function, or {module, load}). A fixture
// succeeds by answering a true value.

#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVVersion final : public mv::Object {
public:
    static constexpr std::string_view kVersionKey = "MVVersionNumber";

    // `config` may be null (init then stops with its assertion).
    MVVersion(platform::Engine& engine, MVSettingsFilePtr settings, mv::TablePtr config);
    std::string_view typeName() const override { return "MVVersion"; }

    // The first-launch set-up, or the migrations up to the configured version.
    void init();
    // Runs the fixtures from the stored version up to `targetVersion`; never moves the data back.
    void forwardToVersion(double targetVersion);
    // Runs one fixture and answers its result.
    mv::Value loadFixture(const mv::Value& fixture);

private:
    // Records a reached version and saves the settings at once.
    void setVersion(const mv::Value& version);
    mv::Value functionOf(const mv::Value& step, std::string_view field);

    platform::Engine& engine_;
    MVSettingsFilePtr settings_;
    mv::TablePtr config_;
};

}  // namespace mvlibrary
