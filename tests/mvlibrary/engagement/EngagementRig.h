#pragma once
// An engine for the rating and feedback modules: fresh folders (or a documents folder that outlives
// it), build settings of a chosen version code, a Google Play release build with a recording analytics
// tracker, a pinned wall clock, and alerts answered by the test.

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/services/ServicesRig.h"
#include "platform/core/Events.h"
#include "platform/device/NativeModules.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Files.h"
#include "platform/time/Clock.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Seconds since the epoch of a fixed moment (2026-03-02 10:00:00 UTC).
inline constexpr double kMoment = 1772445600;

struct EngagementRig : ServicesRig {
    explicit EngagementRig(std::string documents = {}, double versionCode = 100, bool debug = false)
        : ServicesRig(std::move(documents), true, debug) {
        std::filesystem::create_directories(resources.path() + "/assets");
        const std::string settings = R"({"appName": "ZAVRU", "version": "1.2.3", "versionCode": )" +
                                     mv::Value(versionCode).toString() + "}";
        EXPECT_TRUE(platform::files::write(resources.path() + "/assets/MVBuildSettings.json", settings).ok());
        analyticsConfig("");
        engine.wallClock().pin(kMoment);
        engine.nativeUI().setAlertAnswerer([this](const platform::Alert& alert) -> std::optional<int> {
            alerts.push_back(alert);
            if (answers.empty()) return std::nullopt;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
    }

    // The alerts seen on screen (once per poll while open), and the answers to give, in order.
    std::vector<platform::Alert> alerts;
    std::vector<int> answers;

    const platform::Alert* shown() { return engine.nativeUI().currentAlert(); }
    // Answers the alert on screen with a button (0: dismissed) and delivers the answer.
    void answer(int button) {
        ASSERT_TRUE(engine.nativeUI().answerAlert(button)) << "no alert or no such button";
        engine.nativeUI().poll();
    }
    // "category|action|label|value" of every analytics event but the installation's.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& call : tracker->calls("sendEventHit")) {
            if (call.args.size() > 1 && call.args[1] == mv::Value("Install")) continue;
            std::string line;
            for (const mv::Value& a : call.args)
                line += (line.empty() ? "" : "|") + a.toString();
            out.push_back(line);
        }
        return out;
    }
    // Every posting of a usage event, as "name argument", from the moment this is called.
    std::shared_ptr<std::vector<std::string>> recordUsage(const std::vector<std::string>& names) {
        auto seen = std::make_shared<std::vector<std::string>>();
        const auto centre = mvlibrary::MVInteractionManager::of(engine)->notificationCenter();
        for (const auto& name : names) {
            centre->registerListener(name, [seen, name](mv::Args a) -> mv::Value {
                seen->push_back(name + " " + mv::arg(a, 1).toString());
                return {};
            });
        }
        return seen;
    }
    void postSystem(const char* type) {
        auto event = mv::record({{"name", "system"}, {"type", type}});
        engine.runtime().dispatchEvent(event);
    }
    mv::Value onDisk(const std::string& name) const {
        const auto text = platform::files::read(docs + "/" + name);
        if (!text) return {};
        return mv::json::decode(*text).value_or(mv::Value());
    }
};

}  // namespace testing_support
