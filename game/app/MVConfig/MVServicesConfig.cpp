#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cstdlib>
#include <string>

namespace {

// The address under the maker's service host (a build setting); empty when there is no host.
std::string serviceAddress(platform::Engine& engine, const char* path) {
    const std::string& base = engine.options().serviceUrl;
    return base.empty() ? std::string() : base + path;
}

// The registration links per store.
const platform::RegisterModule registerConfig("MVConfig.MVRegisterConfig", [](platform::Engine& engine) {
    return mv::Value(mv::record({{"iOS", serviceAddress(engine, "/zavru-register")},
                                 {"android", serviceAddress(engine, "/zavruand-register")},
                                 {"amazon", serviceAddress(engine, "/zavruamz-register")}}));
});

mv::TablePtr reminder(const char* alert) {
    return mv::record({{"alert", alert}, {"badge", 0}, {"sound", "default"}});
}

// The three reminders; only the basic one keeps to the daytime hours.
const platform::RegisterModule
    notificationsConfig("MVConfig.MVLocalNotificationsConfig", [](platform::Engine&) {
        mv::TablePtr basic = reminder("Come and play ZAVRU!");
        basic->set("timeWindow", mv::record({{"from", 7}, {"to", 20}, {"dontReschedule", false}}));
        return mv::Value(mv::record({
            {"BasicLocalNotification", basic},
            {"MorningNotification", reminder("You're due a visit to our HQ today. Don't miss your reward!")},
            {"NightNotification",
             reminder("Attention, soldier! You still haven't claimed your daily reward!")},
        }));
    });

}  // namespace

namespace {

// Game Center identifiers are build settings under the maker's reverse domain.
constexpr const char* kGameCenterPrefix = "net.vexa.zavru.";

const platform::RegisterModule gameNetworkConfig("MVConfig.MVGameNetworkConfig", [](platform::Engine&) {
    const std::string p = kGameCenterPrefix;
    return mv::Value(mv::record({
        {"achievements",
         mv::record({{"myAchievement", mv::record({{"gamecenterID", p + "achievements.myAchievement"}})}})},
        {"leaderboards",
         mv::record({{"kLeaderboardClassicHighScores",
                      mv::record({{"gamecenterID", p + "leaderboard.highscore.classic"}})},
                     {"kLeaderboardTimeAttackHighScores",
                      mv::record({{"gamecenterID", p + "leaderboard.highscore.timeAttack"}})}})},
    }));
});

const platform::RegisterModule highScoresConfig("MVConfig.MVHighScoresManagerConfig", [](platform::Engine&) {
    return mv::Value(mv::record(
        {{"categories", mv::record({{"kHighScoreCategoryClassic",
                                     mv::record({{"sort", "kSortDescending"},
                                                 {"leaderboard", "kLeaderboardClassicHighScores"}})}})}}));
});

}  // namespace

namespace {

// The push service's credentials are build settings, empty in this build; the two environment
// variables stand in for them in checks. Never printed.
std::string setting(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

const platform::RegisterModule pushConfig("MVConfig.MVPushConfig", [](platform::Engine&) {
    return mv::Value(mv::record(
        {{"appKey", setting("ZAVRU_PUSH_APP_KEY")}, {"appSecret", setting("ZAVRU_PUSH_APP_SECRET")}}));
});

}  // namespace
