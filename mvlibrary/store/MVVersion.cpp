/*
 * Moves saved data to the configured version, one number at a time, with the version reached kept
 * in the settings store. init() decides the path: with no stored version it runs the set-up steps
 * and records the configured version directly, otherwise it hands over to forwardToVersion(). That
 * loop finds each fixture's function through functionOf(), runs it, and records progress through
 * setVersion() before going on. The module registration at the end builds the object from the
 * engine's settings and configuration.
 */
#include "mvlibrary/store/MVVersion.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <exception>
#include <string>
#include <utility>

namespace mvlibrary {

MVVersion::MVVersion(platform::Engine& engine, MVSettingsFilePtr settings, mv::TablePtr config)
    : engine_(engine), settings_(std::move(settings)), config_(std::move(config)) {
    mv::check(settings_ != nullptr, "ERROR : MVVersion : settings store not found!");
}

void MVVersion::init() {
    mv::check(config_ != nullptr, "ERROR : MVVersion : init - MVVersionConfig not found!");
    // A stored version of any kind, even 0, means the set-up is not run again.
    if (!settings_->read(std::string(kVersionKey)).isNil()) {
        forwardToVersion(config_->number("version"));
        return;
    }
    if (const mv::TablePtr steps = config_->table("initialSetup")) {
        for (const mv::Value& step : steps->items()) {
            if (step.isFunction()) {
                step();
            } else if (step.isTable()) {
                const mv::Value module = require(engine_, step.table()->string("module"));
                const mv::Value init =
                    module.isTable() ? module.table()->get(step.table()->get("init")) : mv::Value();
                if (init.isFunction()) init();
            }
        }
    }
    // Recorded only after every step has run: if one throws, the key stays unset and the next
    // launch repeats the whole set-up, including steps that had succeeded. No fixtures run on this
    // path, so the set-up must itself produce data of the configured version.
    setVersion(config_->get("version"));
}

void MVVersion::forwardToVersion(double targetVersion) {
    // A stored value that is not a number counts as 0, so migration then starts with fixture 1.
    double current = settings_->read(std::string(kVersionKey)).numberOr(0);
    if (targetVersion < current) {
        platform::print(
            engine_,
            "WARNING : MVVersion : forwardToVersion - update version is older that current version!");
        return;
    }
    const mv::TablePtr fixtures = config_ ? config_->table("fixtures") : nullptr;
    // With 3 stored and a target of 5, fixture 4 runs and 4 is recorded, then fixture 5; if that
    // fails, 4 stays stored.
    while (current < targetVersion) {
        // A version without a fixture counts as passed and is still recorded.
        const mv::Value fixture = fixtures ? fixtures->get(current + 1) : mv::Value();
        bool passed = true;
        if (!fixture.isNil()) {
            // Looked up outside the try: a fixture naming no function stops with an assertion,
            // while an error thrown by running it is a failed step.
            const mv::Value run = functionOf(fixture, "load");
            try {
                passed = run().truthy();
            } catch (const std::exception& e) {
                // A step that breaks is a step that failed: the data stays at the last version reached.
                platform::print(engine_, std::string("WARNING : MVVersion : forwardToVersion - ") + e.what());
                passed = false;
            }
        }
        if (!passed) {
            platform::print(engine_,
                            "WARNING : MVVersion : forwardToVersion - failed when running fixture #" +
                                mv::Value(current + 1).toString() +
                                "! (current version: " + mv::Value(current).toString() + ")");
            return;
        }
        current += 1;
        setVersion(current);
    }
}

mv::Value MVVersion::functionOf(const mv::Value& fixture, std::string_view field) {
    if (fixture.isFunction()) return fixture;
    mv::check(fixture.isTable(),
              "ERROR : MVVersion : loadFixture - fixture is neither a function nor a record!");
    const mv::Value name = fixture.table()->get(std::string(field));
    const mv::Value module = require(engine_, fixture.table()->string("module"));
    const mv::Value f = module.isTable() ? module.table()->get(name) : mv::Value();
    mv::check(f.isFunction(),
              "ERROR : MVVersion : loadFixture - load method " + name.toString() + " not found!");
    return f;
}

mv::Value MVVersion::loadFixture(const mv::Value& fixture) {
    return functionOf(fixture, "load")();
}

void MVVersion::setVersion(const mv::Value& version) {
    // Refuses nil too, so a configuration without a version cannot be recorded as one.
    mv::check(version.isNumber(), "ERROR : MVVersion : setVersion - expected number on version (got " +
                                      std::string(mv::typeName(version.type())) + "instead)!");
    settings_->write(std::string(kVersionKey), version);
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVVersion", [](platform::Engine& engine) {
    engine.globals().set("kMVVersionNumber", std::string(MVVersion::kVersionKey));
    return mv::Value(std::make_shared<MVVersion>(engine, MVSettingsFile::of(engine),
                                                 requireConfig(engine, "MVVersionConfig").tableOr(nullptr)));
});

}  // namespace

}  // namespace mvlibrary
