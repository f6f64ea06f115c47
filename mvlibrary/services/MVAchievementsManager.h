#pragma once
// The achievements manager: levelled achievements, each completed by conditions on the named events
// a game posts, either all at once (plain conditions) or step by step (sequential conditions).
//
// Achievements are the configuration's records (copied deeply when the manager is made); the manager
// writes `id`, `savedInfo`, `completed` and `open` into them. Progress lives in its own JSON document
// ("MVAchievementsManagerFile.json" in the documents folder unless `json` says otherwise), keyed by
// each achievement's `id` as a text (its position from 1 when it has none); the current level lives
// in the settings under `currentLevelKey`. Only `achievementsBufferSize` achievements of the current
// level are tracked at once; without that field nothing is tracked.
//
// A condition compares either each event's own value (so it can turn incomplete again) or, when
// `cumulative`, the running sum. Progress of conditions without `persists` restarts with every new
// manager. Completions are announced synchronously by the runtime event "achievements" (phase
// "completed" with `achievements` and `showBanner`; phase "levelup"), and reported as the analytics
// hits "Open Achievement" and "Complete Achievement" (category "MV-Achievement", label
// `achievementID`). A completion writes the progress document at once, so a kill cannot lose it; a
// progress entry of the wrong shape is read as an empty one.
//
// Percentages of the persisting part count, per step, the mean of that step's persisting
// conditions (0 for a step without one).

#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVAchievementsManager final : public mv::Object {
public:
    static constexpr std::string_view kDefaultFile = "MVAchievementsManagerFile.json";
    static constexpr std::string_view kDefaultLevelKey = "MVAchievementsManagerCurrentLevel";
    static constexpr std::string_view kCategory = "MV-Achievement";

    using Lookup = std::map<std::string, std::vector<mv::TablePtr>>;

    // `new(config)`: a deep copy of the configuration (or of the list it is), saved on suspend and
    // exit, then `init`. A missing configuration is a programming error.
    static std::shared_ptr<MVAchievementsManager> make(platform::Engine& engine, const mv::TablePtr& config);
    MVAchievementsManager(platform::Engine& engine, mv::TablePtr config);
    std::string_view typeName() const override { return "MVAchievementsManager"; }

    void init();
    void postEvent(const std::string& event, const mv::TablePtr& params);
    void reset();
    void clean();
    int getCurrentLevel();
    void setCurrentLevel(std::optional<int> level);
    void updateLevel();
    std::vector<mv::TablePtr> getAchievementsForLevel(int level) const;
    std::pair<std::vector<mv::TablePtr>, Lookup> getCurrentAchievements(bool reload = false);
    std::vector<mv::TablePtr> getCurrentCompletedAchievements();
    void updateCurrentAchievements() { (void)getCurrentAchievements(true); }
    double getConditionCompletePercent(const mv::TablePtr& condition, const mv::TablePtr& progress) const;
    double getConditionsCompletePercent(const mv::TablePtr& conditions, const mv::TablePtr& progress) const;
    double getSequentialConditionsCompletePercent(const mv::TablePtr& steps,
                                                  const mv::TablePtr& progress) const;
    double getAchievementCompletePercent(const mv::TablePtr& achievement) const;
    double getPersistAchievementCompletePercent(const mv::TablePtr& achievement) const;
    void forceCompleteAchievement(const mv::TablePtr& achievement);
    void setShowBanner(bool flag) { showBanner_ = flag; }
    bool showBanner() const { return showBanner_; }

    const std::vector<mv::TablePtr>& achievements() const { return achievements_; }
    // The progress record of an achievement (made when missing).
    mv::TablePtr progressOf(const mv::TablePtr& achievement);
    int totalLevels() const { return totalLevels_; }
    bool save();

private:
    void load();
    void complete(const std::vector<mv::TablePtr>& list);
    void post(const mv::TablePtr& event);
    void hit(const char* action, const mv::TablePtr& achievement);
    void cleanConditions(const mv::TablePtr& conditions, const mv::TablePtr& progress);
    void updateCondition(const mv::TablePtr& condition, const mv::TablePtr& progress, double value);
    bool conditionsComplete(const mv::TablePtr& conditions, const mv::TablePtr& progress) const;
    static bool isCompleted(const mv::TablePtr& progress);

    platform::Engine& engine_;
    mv::TablePtr config_;
    std::string file_, levelKey_;
    std::optional<int> bufferSize_;
    std::vector<mv::TablePtr> achievements_;
    mv::TablePtr saved_;
    bool tracked_ = false;
    std::vector<mv::TablePtr> current_;
    Lookup lookup_;
    int currentLevel_ = 0, totalLevels_ = 0;
    bool showBanner_ = true;
};

}  // namespace mvlibrary
