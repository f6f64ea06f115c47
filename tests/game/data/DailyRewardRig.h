#pragma once
// The game's records, its item model and the real analytics facade (over a recording tracker) on a
// headless engine whose wall clock is pinned to a local time of a chosen time zone.

#include "game/data/DailyRewardManager.h"
#include "game/data/GTMItemData.h"
#include "game/data/GameItemsData.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVCredits.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeModules.h"
#include "platform/io/Files.h"
#include "platform/time/Clock.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::string old_;
    bool had_ = false;
};

// The moment of a local time "YYYY-MM-DD HH:MM:SS" in the current zone.
inline double localTime(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
    platform::DateFields f;
    f.year = year, f.month = month, f.day = day, f.hour = hour, f.min = min, f.sec = sec;
    return platform::WallClock::fromLocal(f);
}

struct DailyRewardRig {
    TempDir ownDocuments;
    std::string docs;
    platform::Engine engine;
    Printed printed = capturePrints(engine);
    std::shared_ptr<platform::FakeNativeModule> tracker;
    std::vector<std::string> heard;  // the phases of "kDailyReward" in the order posted

    // `documents`: a folder that outlives this launch; empty: its own.
    DailyRewardRig(double wallTime, std::string documents = {})
        : docs(documents.empty() ? ownDocuments.path() : std::move(documents)),
          engine(platform::EngineOptions{.documentsDir = docs, .resourceDir = ZAVRU_RESOURCE_DIR}) {
        engine.wallClock().pin(wallTime);
        tracker = engine.nativeModules().installFake("MVNGoogleAnalytics");
        engine.require("MVConfig");
        mvlibrary::MVRequire::of(engine);
        const mv::TablePtr raw =
            mvlibrary::require(engine, "Configs.GTMItemData").table()->get("new")().table();
        engine.globals().set("GameItemsData", mv::Value(game::ItemDataTableParser(engine).parse(raw)));
        auto phase = [this](const char* name) {
            return mv::Value([this, name](mv::Args) { heard.push_back(name); });
        };
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListeners(
            mv::record({{"kDailyReward", mv::record({{"started", phase("started")},
                                                     {"claimed", phase("claimed")},
                                                     {"expired", phase("expired")}})}}));
    }

    game::DailyRewardManagerPtr manager() {
        return game::DailyRewardManager::create(
            engine, mvlibrary::require(engine, "Configs.DailyRewardConfig").table());
    }
    void at(double wallTime) { engine.wallClock().pin(wallTime); }
    double coins() { return mvlibrary::MVCredits::of(engine)->getCredits("kCreditSoftCurrency"); }
    double gems() { return mvlibrary::MVCredits::of(engine)->getCredits("kCreditHardCurrency"); }
    bool flappyUnlocked() {
        return game::GameItemsData::of(engine)->item("kVehicleFlappy")->unlockable()->isUnlocked();
    }
    mv::Value onDisk(const std::string& name) const {
        const auto t = platform::files::read(docs + "/" + name);
        if (!t) return {};
        return mv::json::decode(*t).value_or(mv::Value());
    }
    // The saved record as "day N active|waiting", from the settings document on the disk.
    std::string savedRecord() const {
        const mv::Value settings = onDisk("MVSettingsFile.json");
        const mv::TablePtr r = settings.isTable() ? settings.table()->table("kDailyReward") : nullptr;
        if (!r) return "none";
        return "day " + r->get("day").toString() +
               (r->get("active") == mv::Value(true) ? " active" : " waiting");
    }
    // The saved alarm schedule as "phase@epoch" lines.
    std::vector<std::string> savedAlarms() const {
        std::vector<std::string> out;
        const mv::Value list = onDisk("dailyrewardalarms.json");
        if (!list.isTable()) return out;
        for (const mv::Value& a : list.table()->items()) {
            if (a.table()->has("~joint")) continue;  // which joint write the schedule belongs to
            const mv::TablePtr n = a.table()->table("notification");
            out.push_back((n ? n->get(2).toString() : "?") + "@" +
                          std::to_string(static_cast<long long>(a.table()->number("time"))));
        }
        return out;
    }
    void postSystem(const char* type) {
        engine.runtime().dispatchEvent(mv::record({{"name", "system"}, {"type", type}}));
    }
};

}  // namespace testing_support
