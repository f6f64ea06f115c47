#pragma once
// The game run in the test's own process, as `zavru --headless` runs it, with actions of the test at
// chosen frames or moments: what the end-to-end suites of the screens, the shop and the saves share.

#include "game/app/EntrySequence.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeUI.h"
#include "platform/display/Display.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace game_run_rig {

using Action = std::function<void(platform::Engine&)>;

// What `zavru --headless --seed 1 --clock 2027-01-10T12:00:00` adds: a seeded run on a set day.
inline const std::vector<std::string_view> kSeededDay = {"--seed", "1", "--clock", "2027-01-10T12:00:00"};

// The program over `documents` with the input script `script` (written to `scriptFile`), the limit
// `limit` ("--seconds" or "--frames" and its value) and the options `more`; `setUp` runs after the
// entry sequence, to add the test's own frame steps. Answers the program's exit code, -1 when the
// options were refused.
inline int run(const std::string& documents, const std::string& scriptFile, const std::string& script,
               const std::string& limit, const std::string& value, const Action& setUp,
               const std::vector<std::string_view>& more = {}) {
    std::ofstream(scriptFile) << script;
    std::vector<std::string_view> args = {"--headless", limit,     value,     "--documents",
                                          documents,    "--input", scriptFile};
    args.insert(args.end(), more.begin(), more.end());
    const auto parsed = platform::parseCommandLine(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    if (!parsed.options) return -1;
    return platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        if (setUp) setUp(engine);
    });
}

// Runs each action at the EnterFrame of the first frame at or after its moment (ms of game time).
inline void actAtMoments(platform::Engine& engine, std::map<double, Action>& actions) {
    engine.addFrameStep(platform::FramePhase::EnterFrame, [&engine, &actions](double now) {
        while (!actions.empty() && actions.begin()->first <= now) {
            actions.begin()->second(engine);
            actions.erase(actions.begin());
        }
    });
}

// Writes down each alert as "title: message" and answers it with its first button, at the frame it
// shows.
inline void answerAlerts(platform::Engine& engine, std::vector<std::string>& alerts) {
    engine.addFrameStep(platform::FramePhase::EnterFrame, [&engine, &alerts](double) {
        while (const platform::Alert* alert = engine.nativeUI().currentAlert()) {
            alerts.push_back(alert->title + ": " + alert->message);
            if (!engine.nativeUI().answerAlert(1)) break;
        }
    });
}

// Cuts a file to half its length, as damage from outside would.
inline void halve(const std::string& path) {
    const std::string text = platform::files::read(path).value_or("");
    ASSERT_FALSE(text.empty()) << path;
    ASSERT_TRUE(platform::files::write(path, text.substr(0, text.size() / 2)).ok()) << path;
}

// Runs each action at the start of its frame's EnterFrame phase.
inline void actAtFrames(platform::Engine& engine, const std::map<std::uint64_t, Action>& actions) {
    engine.addFrameStep(platform::FramePhase::EnterFrame, [&engine, &actions](double) {
        const auto it = actions.find(engine.frameCount());
        if (it != actions.end()) it->second(engine);
    });
}

// The program over the folder D of `dir` for `frames` frames with the input script `script`, its prints
// kept out of the test's output, doing each action at the start of its frame's EnterFrame phase.
inline int runFrames(const testing_support::TempDir& dir, const std::string& script, int frames,
                     const std::map<std::uint64_t, Action>& actions = {}) {
    return run(dir / "D", dir / "script.json", script, "--frames", std::to_string(frames),
               [&](platform::Engine& engine) {
                   capturePrints(engine);
                   actAtFrames(engine, actions);
               });
}

// A script's tap (began, then ended 50 ms later) at (x, y) in content units, `ms` after the start.
inline std::string tap(double ms, double x, double y) {
    return R"({"time": )" + std::to_string(ms) + R"(, "type": "touch", "phase": "began", "x": )" +
           std::to_string(x) + R"(, "y": )" + std::to_string(y) + "},\n" + R"({"time": )" +
           std::to_string(ms + 50) + R"(, "type": "touch", "phase": "ended", "x": )" + std::to_string(x) +
           R"(, "y": )" + std::to_string(y) + "}";
}

// The record a document holds; null when it is missing or holds no record.
inline mv::TablePtr record(const std::string& path) {
    const auto text = platform::files::read(path);
    const auto value = text ? mv::json::decode(*text) : std::nullopt;
    return value ? value->tableOr(nullptr) : nullptr;
}

// The record the document `name` of the folder D of `dir` holds.
inline mv::TablePtr document(const testing_support::TempDir& dir, const std::string& name) {
    return record(dir / ("D/" + name));
}

// A tap on the middle of an object, as the player's finger would give it.
inline void tapOn(platform::Engine& engine, const platform::DisplayObject& object) {
    const platform::Bounds b = object.contentBounds();
    engine.input().touch("began", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 7);
    engine.input().touch("ended", (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 7);
}

}  // namespace game_run_rig
