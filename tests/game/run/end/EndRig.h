#pragma once
// The program as it starts (the entry sequence on fresh or given documents) with a content stack of
// the test's own, for the end of a run: its popups, results and settlement. Optionally with the item
// catalogue of SettlementItems.json, whose level 2 holds a free chopper, the daily reward's chopper,
// the free starting gun (locked until a test unlocks it), a priced gun and a priced side weapon,
// level 3 a priced chopper and level 4 a priced gun.

#include "game/app/EntrySequence.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeModules.h"
#include "platform/display/Display.h"
#include "platform/input/Input.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace end_rig {

// The game's resource folder, or with `settlementItems` one that links to all of it and also holds
// SettlementItems.json.
inline std::string resourcesFor(bool settlementItems, const testing_support::TempDir& folder) {
    if (!settlementItems) return ZAVRU_RESOURCE_DIR;
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(ZAVRU_RESOURCE_DIR))
        fs::create_symlink(entry.path(), folder / entry.path().filename().string());
    fs::copy_file(ZAVRU_SOURCE_DIR "/tests/game/run/end/SettlementItems.json",
                  folder / "SettlementItems.json");
    return folder.path();
}

struct EndRig {
    std::optional<testing_support::TempDir> ownDocuments;
    std::string documents;
    testing_support::TempDir resources;
    platform::Engine engine;
    Printed printed;
    std::shared_ptr<mvlibrary::MVContentStack> stack;
    std::shared_ptr<platform::FakeNativeModule> tracker;  // the analytics plug-in, recording

    // `folder`: the documents folder to use (a fresh one of its own when empty).
    explicit EndRig(bool settlementItems = false, std::string folder = {})
        : ownDocuments(folder.empty() ? std::make_optional<testing_support::TempDir>() : std::nullopt),
          documents(folder.empty() ? ownDocuments->path() : folder),
          engine(platform::EngineOptions{.documentsDir = documents,
                                         .resourceDir = resourcesFor(settlementItems, resources)}),
          printed(capturePrints(engine)) {
        if (settlementItems) {
            engine.modules().define("MVConfig.MVTagsManagerConfig", [](platform::Engine&) {
                return mv::Value(mv::record(
                    {{"fileList",
                      mv::list({"SettlementItems.json", "DefaultTagsData/Waves.json",
                                "DefaultTagsData/EnemyProgression.json", "DefaultTagsData/EnemyTypes.json",
                                "DefaultTagsData/ScreenGameConstants.json",
                                "DefaultTagsData/PlayerLevelRewards.json"})}}));
            });
        }
        tracker = engine.nativeModules().installFake("MVNGoogleAnalytics");
        game::runEntrySequence(engine);
        engine.runFrames(2);
        stack = mvlibrary::MVContentStack::create(engine);
        engine.stage()->insert(stack);
        stack->gameObject_start();
    }
    ~EndRig() {
        if (stack) stack->gameObject_stop();
    }

    void frames(int n) { engine.runFrames(n); }
    // Runs frames until `ms` of game time have passed (a frame is 1000/60 ms).
    void wait(double ms) { engine.runFrames(static_cast<int>(ms * 60 / 1000) + 1); }
    void tap(double x, double y) {
        engine.input().touch("began", x, y);
        engine.runFrame();
        engine.input().touch("ended", x, y);
        engine.runFrame();
    }
    void tap(const platform::DisplayObject& object) {
        const auto b = object.contentBounds();
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // The event hits sent, each "category|action|label|value".
    std::vector<std::string> eventHits() const {
        std::vector<std::string> out;
        for (const auto& call : tracker->calls("sendEventHit")) {
            std::string line;
            for (const mv::Value& a : call.args)
                line += (line.empty() ? "" : "|") + a.toString();
            out.push_back(line);
        }
        return out;
    }
    double balance(const std::string& credit) { return mvlibrary::MVCredits::of(engine)->getCredits(credit); }
};

}  // namespace end_rig
