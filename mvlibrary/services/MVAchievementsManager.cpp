/*
 * Measures posted events against the conditions of configured achievements and keeps the progress
 * in a file. load pairs each achievement with a progress record by id, and clean zeroes what must
 * not last between runs. postEvent finds the tracked achievements that name the event, updates
 * their conditions and passes finished ones to complete, which marks, saves and announces them.
 * The tracked set is built on first use and stays until a reload or reset, so a new level or a
 * completion does not change it by itself. The level is kept in the settings, apart from the
 * progress, and moves on only through updateLevel or setCurrentLevel.
 */
#include "mvlibrary/services/MVAchievementsManager.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/store/MVSaveOnExit.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

#include <cmath>

namespace mvlibrary {

namespace {

// The record under `key`, made (or put in place of a value of another kind) when needed.
mv::TablePtr ensure(const mv::TablePtr& parent, const std::string& key) {
    mv::TablePtr t = parent->get(key).tableOr(nullptr);
    if (!t) {
        t = mv::table();
        // The new record is linked into its parent before it is returned, so what callers write
        // there becomes part of the saved progress.
        parent->set(key, t);
    }
    return t;
}

// The same for a numbered list, where steps count from 1.
mv::TablePtr ensureAt(const mv::TablePtr& list, std::size_t index) {
    mv::TablePtr t = list->get(static_cast<double>(index)).tableOr(nullptr);
    if (!t) {
        t = mv::table();
        list->set(static_cast<double>(index), t);
    }
    return t;
}

// Equality is exact on doubles. An unknown name is found only when an event reaches the condition,
// not when the configuration is loaded.
bool compare(const std::string& name, double v, double goal) {
    if (name == "evalEqual") return v == goal;
    if (name == "evalNotEqual") return v != goal;
    if (name == "evalGreater") return v > goal;
    if (name == "evalGreaterOrEqual") return v >= goal;
    if (name == "evalLower") return v < goal;
    if (name == "evalLowerOrEqual") return v <= goal;
    throw mv::Error("MVAchievementsManager : unknown evalFunc " + name);
}

// The zero case keeps an empty map or list from dividing by zero.
double mean(double sum, std::size_t n) {
    return n == 0 ? 0 : sum / static_cast<double>(n);
}

}  // namespace

std::shared_ptr<MVAchievementsManager> MVAchievementsManager::make(platform::Engine& engine,
                                                                   const mv::TablePtr& config) {
    mv::check(config != nullptr, "MVAchievementsManager : a configuration is required");
    // The manager writes defaults into its configuration, so it works on a copy.
    auto manager = std::make_shared<MVAchievementsManager>(engine, table::copy(config));
    // The hook needs a weak pointer to a finished shared object, which the constructor could not
    // supply. Being weak, it does not keep a discarded manager alive.
    saveOnSuspendAndExit(engine, std::weak_ptr<MVAchievementsManager>(manager),
                         [](MVAchievementsManager& m) { (void)m.save(); });
    manager->init();
    return manager;
}

MVAchievementsManager::MVAchievementsManager(platform::Engine& engine, mv::TablePtr config)
    : engine_(engine), config_(std::move(config)) {
    file_ = config_->string("json", kDefaultFile);
    levelKey_ = config_->string("currentLevelKey", kDefaultLevelKey);
    config_->set("json", file_);
    config_->set("currentLevelKey", levelKey_);
    const mv::Value size = config_->get("achievementsBufferSize");
    // Without a numeric size the buffer stays unset, and then no achievement is tracked and posted
    // events have no effect. A fraction is cut off, so 2.9 tracks two.
    if (size.isNumber()) bufferSize_ = static_cast<int>(size.number());
}

bool MVAchievementsManager::isCompleted(const mv::TablePtr& progress) {
    return progress && progress->get("completed").truthy();
}

// Creates the progress record on first use. The const percentage methods read `saved_` directly
// instead, so asking for a percentage adds nothing to the file.
mv::TablePtr MVAchievementsManager::progressOf(const mv::TablePtr& achievement) {
    return ensure(saved_, achievement->get("id").toString());
}

void MVAchievementsManager::load() {
    // A configuration with no "achievements" table is itself taken as the list.
    const mv::TablePtr list = config_->table("achievements") ? config_->table("achievements") : config_;
    achievements_.clear();
    for (const mv::Value& a : list->items())
        if (a.isTable()) achievements_.push_back(a.table());
    const auto store = MVTableToFile::of(engine_);
    const mv::Value read = store ? store->readRecord(file_, platform::Folder::Documents) : mv::Value();
    // A missing store and a file that holds no record both mean starting with empty progress.
    saved_ = read.isTable() ? read.table() : mv::table();
    for (std::size_t i = 0; i < achievements_.size(); ++i) {
        const mv::TablePtr& a = achievements_[i];
        // The default id is the position among the entries kept above, so the third gets 3. Saved
        // progress is found by id: inserting or reordering achievements without ids would attach
        // old progress to the wrong ones.
        if (a->get("id").isNil()) a->set("id", static_cast<double>(i + 1));
        mv::TablePtr progress = progressOf(a);
        // A stored entry of the wrong shape counts as none.
        if (!progress->get("conditions").isNil() && !progress->get("conditions").isTable())
            progress->set("conditions", mv::Value());
        if (!progress->get("sequentialConditions").isNil() &&
            !progress->get("sequentialConditions").isTable())
            progress->set("sequentialConditions", mv::Value());
    }
}

// load must come first, since clean works on the progress it read; the save then writes the
// cleaned state back.
void MVAchievementsManager::init() {
    load();
    clean();
    (void)save();
    totalLevels_ = 0;
    // This is the highest level number, not a count: achievements at levels 0, 1 and 4 give 4.
    for (const auto& a : achievements_)
        totalLevels_ = std::max(totalLevels_, static_cast<int>(a->number("level", 0)));
    currentLevel_ = getCurrentLevel();
    showBanner_ = true;
}

bool MVAchievementsManager::save() {
    const auto store = MVTableToFile::of(engine_);
    return store && store->write(mv::Value(saved_), file_, platform::Folder::Documents);
}

// Puts conditions back to zero and not completed, except those marked `persists`, which only get a
// progress record if they lack one. It serves both the start of a run and steps whose turn has not
// come. The achievement's own `completed` mark is not touched.
void MVAchievementsManager::cleanConditions(const mv::TablePtr& conditions, const mv::TablePtr& progress) {
    if (!conditions) return;
    conditions->forEach([&](const mv::Value& event, const mv::Value& condition) {
        const mv::TablePtr p = ensure(progress, event.toString());
        const mv::TablePtr c = condition.tableOr(nullptr);
        if (c && c->get("persists").truthy()) return;
        p->set("accumulatedValue", 0);
        p->set("completed", false);
    });
}

void MVAchievementsManager::clean() {
    for (const auto& a : achievements_) {
        const mv::TablePtr progress = progressOf(a);
        cleanConditions(a->table("conditions"), ensure(progress, "conditions"));
        if (const mv::TablePtr steps = a->table("sequentialConditions")) {
            const mv::TablePtr stepsProgress = ensure(progress, "sequentialConditions");
            for (std::size_t i = 1; i <= steps->length(); ++i)
                cleanConditions(steps->get(static_cast<double>(i)).tableOr(nullptr),
                                ensureAt(stepsProgress, i));
        }
    }
}

// Answers the stored level without changing `currentLevel_`. A stored value that is not a number
// is replaced by 0.
int MVAchievementsManager::getCurrentLevel() {
    const auto settings = MVSettingsFile::of(engine_);
    if (!settings) return 0;
    const mv::Value level = settings->read(levelKey_);
    if (!level.isNumber()) {
        (void)settings->write(levelKey_, 0);
        return 0;
    }
    return static_cast<int>(level.number());
}

// An absent level changes nothing. The tracked achievements stay those of the former level until
// getCurrentAchievements is asked to reload.
void MVAchievementsManager::setCurrentLevel(std::optional<int> level) {
    if (!level) return;
    currentLevel_ = *level;
    if (const auto settings = MVSettingsFile::of(engine_)) (void)settings->write(levelKey_, *level);
}

std::vector<mv::TablePtr> MVAchievementsManager::getAchievementsForLevel(int level) const {
    std::vector<mv::TablePtr> out;
    for (const auto& a : achievements_)
        if (static_cast<int>(a->number("level", 0)) == level) out.push_back(a);
    return out;
}

void MVAchievementsManager::hit(const char* action, const mv::TablePtr& achievement) {
    // Analytics is optional here. The hit carries the `achievementID` field, which is separate
    // from the `id` that progress is stored under.
    if (const auto analytics = MVAnalytics::of(engine_))
        analytics->sendEventHit(std::string(kCategory), action, achievement->get("achievementID"));
}

std::pair<std::vector<mv::TablePtr>, MVAchievementsManager::Lookup>
MVAchievementsManager::getCurrentAchievements(bool reload) {
    // The list and the lookup are built together and must stay in step; later calls answer them as
    // they are unless `reload` is set. Both are returned as copies, so a caller can walk them
    // while a rebuild replaces the members.
    if (!tracked_ || reload) {
        tracked_ = true;
        current_.clear();
        lookup_.clear();
        if (bufferSize_) {
            for (const auto& a : getAchievementsForLevel(currentLevel_)) {
                if (static_cast<int>(current_.size()) >= *bufferSize_) break;
                const mv::TablePtr progress = progressOf(a);
                // Completed achievements take no room in the buffer: with size 2 and the first one
                // completed, the second and third are tracked.
                if (isCompleted(progress)) continue;
                current_.push_back(a);
                std::vector<std::string> events;
                auto addEvents = [&](const mv::TablePtr& conditions) {
                    if (!conditions) return;
                    conditions->forEach([&](const mv::Value& e, const mv::Value&) {
                        const std::string name = e.toString();
                        // Each event name counts once per achievement. If the achievement stood
                        // twice under one event, postEvent would add the posted value twice to a
                        // cumulative condition.
                        if (std::find(events.begin(), events.end(), name) == events.end())
                            events.push_back(name);
                    });
                };
                addEvents(a->table("conditions"));
                if (const mv::TablePtr steps = a->table("sequentialConditions"))
                    for (const mv::Value& s : steps->items())
                        addEvents(s.tableOr(nullptr));
                for (const auto& e : events)
                    lookup_[e].push_back(a);
                // The mark in the progress record keeps the opening hit from being sent again on a
                // rebuild, and in later runs once it has been saved.
                if (!progress->get("open").truthy()) {
                    progress->set("open", true);
                    hit("Open Achievement", a);
                }
                a->set("savedInfo", progress);
                // These fields serve whoever reads the achievement; decisions in this class go by
                // the progress record.
                a->set("completed", progress->get("completed").truthy());
                a->set("open", true);
            }
        }
    }
    return {current_, lookup_};
}

// Achievements are uncompleted when they enter the tracked set, so this answers those completed
// since it was last built.
std::vector<mv::TablePtr> MVAchievementsManager::getCurrentCompletedAchievements() {
    std::vector<mv::TablePtr> out;
    for (const auto& a : getCurrentAchievements().first)
        if (isCompleted(progressOf(a))) out.push_back(a);
    return out;
}

void MVAchievementsManager::updateCondition(const mv::TablePtr& condition, const mv::TablePtr& progress,
                                            double value) {
    const std::string name = condition->string("evalFunc", "evalGreaterOrEqual");
    const double goal = condition->number("value", 0);
    double compared = value;
    if (condition->get("cumulative").truthy()) {
        // With 4 accumulated, a posted 3 and a goal of 5, the sum 7 is stored and, under the
        // default evalGreaterOrEqual, completes the condition.
        compared = progress->number("accumulatedValue", 0) + value;
        progress->set("accumulatedValue", compared);
    }
    // The result is written afresh each time, so a condition that is not cumulative can go back to
    // uncompleted when a later event brings a lower value.
    progress->set("completed", compare(name, compared, goal));
}

bool MVAchievementsManager::conditionsComplete(const mv::TablePtr& conditions,
                                               const mv::TablePtr& progress) const {
    // No conditions, or an empty map, count as complete, so an achievement with only one kind of
    // condition is not held back by the other. A condition without a progress record counts as
    // incomplete.
    if (!conditions) return true;
    bool all = true;
    conditions->forEach([&](const mv::Value& event, const mv::Value&) {
        const mv::TablePtr p = progress ? progress->get(event).tableOr(nullptr) : nullptr;
        if (!isCompleted(p)) all = false;
    });
    return all;
}

void MVAchievementsManager::postEvent(const std::string& event, const mv::TablePtr& params) {
    // Works on a copy of the lookup, and completions are announced only after the loop, so
    // listeners cannot disturb the walk.
    const Lookup lookup = getCurrentAchievements().second;
    const auto it = lookup.find(event);
    if (it == lookup.end()) return;
    // An event without a numeric value counts as 0, so it adds nothing to a cumulative condition.
    const double value = params ? params->number("value", 0) : 0;
    std::vector<mv::TablePtr> done;
    for (const auto& a : it->second) {
        const mv::TablePtr progress = progressOf(a);
        // A completed achievement stays in the lookup until the next rebuild; this check keeps it
        // from being completed and announced again.
        if (isCompleted(progress)) continue;
        const mv::TablePtr conditions = a->table("conditions");
        const mv::TablePtr plainProgress = ensure(progress, "conditions");
        if (conditions) {
            if (const mv::TablePtr c = conditions->get(event).tableOr(nullptr))
                updateCondition(c, ensure(plainProgress, event), value);
        }
        bool stepsComplete = true;
        const mv::TablePtr steps = a->table("sequentialConditions");
        const mv::TablePtr stepsProgress = ensure(progress, "sequentialConditions");
        if (steps) {
            bool previous = true;
            for (std::size_t i = 1; i <= steps->length(); ++i) {
                const mv::TablePtr step = steps->get(static_cast<double>(i)).tableOr(nullptr);
                const mv::TablePtr stepProgress = ensureAt(stepsProgress, i);
                // A step counts the event only while every step before it is complete. With step 1
                // done and step 2 open, the event goes to step 2 and step 3 is reset. Steps
                // already complete are evaluated again too, so one that falls back to incomplete
                // resets those after it. Because `previous` is renewed within the pass, one event
                // can finish several steps in a row.
                if (previous) {
                    if (const mv::TablePtr c = step ? step->get(event).tableOr(nullptr) : nullptr)
                        updateCondition(c, ensure(stepProgress, event), value);
                    previous = conditionsComplete(step, stepProgress);
                } else {
                    cleanConditions(step, stepProgress);
                }
                stepsComplete = stepsComplete && conditionsComplete(step, stepProgress);
            }
        }
        // Plain conditions and steps must both be complete at the same time, whichever was
        // finished first.
        if (conditionsComplete(conditions, plainProgress) && stepsComplete) done.push_back(a);
    }
    if (!done.empty()) complete(done);
}

// Writes the shared event name into the record it is given; listeners tell the kinds apart by
// `phase`.
void MVAchievementsManager::post(const mv::TablePtr& event) {
    event->set("name", "achievements");
    engine_.runtime().dispatchEvent(event);
}

// Does not ask whether an achievement was already completed, so forcing one a second time sends
// its hit and the event again. Callers that want a single announcement must check first, as
// postEvent does.
void MVAchievementsManager::complete(const std::vector<mv::TablePtr>& list) {
    const mv::TablePtr achievements = mv::table();
    for (const auto& a : list) {
        a->set("completed", true);
        progressOf(a)->set("completed", true);
        hit("Complete Achievement", a);
        achievements->append(a);
    }
    // At once: a completion lost to a kill would be announced again later.
    (void)save();
    post(mv::record({{"phase", "completed"}, {"achievements", achievements}, {"showBanner", showBanner_}}));
}

void MVAchievementsManager::forceCompleteAchievement(const mv::TablePtr& achievement) {
    if (achievement) complete({achievement});
}

void MVAchievementsManager::updateLevel() {
    const auto level = getAchievementsForLevel(currentLevel_);
    // A level without achievements is never passed. With levels 0 and 1 configured, finishing
    // level 1 moves to 2 and stays there; a gap in the numbering stops progress the same way.
    if (level.empty()) return;
    for (const auto& a : level)
        if (!isCompleted(progressOf(a))) return;
    // One level per call, even when the next one is already complete.
    setCurrentLevel(currentLevel_ + 1);
    post(mv::record({{"phase", "levelup"}}));
}

void MVAchievementsManager::reset() {
    tracked_ = false;
    current_.clear();
    lookup_.clear();
    // The empty progress must be written before load, which reads the file back and would
    // otherwise bring the old progress in again.
    saved_ = mv::table();
    (void)save();
    load();
    // The achievement records outlive the reload, so the marks put on them while tracked are
    // cleared by hand.
    for (const auto& a : achievements_) {
        a->set("completed", false);
        a->set("open", false);
        a->set("savedInfo", mv::Value());
    }
    setCurrentLevel(0);
}

double MVAchievementsManager::getConditionCompletePercent(const mv::TablePtr& condition,
                                                          const mv::TablePtr& progress) const {
    if (isCompleted(progress)) return 100;
    const mv::Value goal = condition ? condition->get("value") : mv::Value();
    // With 6 accumulated and a goal of 8 this gives 75. A goal of zero, below zero or absent gives
    // 0 until the condition is completed. Conditions that are not cumulative never add to the
    // accumulated value, so they normally go straight from 0 to 100.
    if (goal.isNumber() && goal.number() > 0)
        return 100 * (progress ? progress->number("accumulatedValue", 0) : 0) / goal.number();
    return 0;
}

double MVAchievementsManager::getConditionsCompletePercent(const mv::TablePtr& conditions,
                                                           const mv::TablePtr& progress) const {
    if (!conditions) return 0;
    double sum = 0;
    std::size_t n = 0;
    conditions->forEach([&](const mv::Value& event, const mv::Value& c) {
        sum += getConditionCompletePercent(c.tableOr(nullptr),
                                           progress ? progress->get(event).tableOr(nullptr) : nullptr);
        ++n;
    });
    // Conditions weigh the same whatever their goals: one at 100 and one at 50 give 75.
    return mean(sum, n);
}

double MVAchievementsManager::getSequentialConditionsCompletePercent(const mv::TablePtr& steps,
                                                                     const mv::TablePtr& progress) const {
    if (!steps) return 0;
    double sum = 0;
    for (std::size_t i = 1; i <= steps->length(); ++i)
        sum += getConditionsCompletePercent(steps->get(static_cast<double>(i)).tableOr(nullptr),
                                            progress ? progress->get(static_cast<double>(i)).tableOr(nullptr)
                                                     : nullptr);
    // Each step weighs the same however many conditions it holds; of four steps, one finished and
    // three untouched give 25.
    return mean(sum, steps->length());
}

namespace {

// The mean percentage of the persisting conditions of a map; 0 when it has none.
template <class Percent>
double persistingPercent(const mv::TablePtr& conditions, const mv::TablePtr& progress, Percent percent) {
    if (!conditions) return 0;
    double sum = 0;
    std::size_t n = 0;
    conditions->forEach([&](const mv::Value& event, const mv::Value& c) {
        const mv::TablePtr condition = c.tableOr(nullptr);
        // Other conditions are left out of the count as well as the sum, so they do not pull the
        // mean down.
        if (!condition || !condition->get("persists").truthy()) return;
        sum += percent(condition, progress ? progress->get(event).tableOr(nullptr) : nullptr);
        ++n;
    });
    return mean(sum, n);
}

}  // namespace

double MVAchievementsManager::getAchievementCompletePercent(const mv::TablePtr& achievement) const {
    const mv::TablePtr progress = saved_->get(achievement->get("id").toString()).tableOr(nullptr);
    double sum = 0;
    std::size_t parts = 0;
    if (const mv::TablePtr conditions = achievement->table("conditions")) {
        sum += getConditionsCompletePercent(conditions, progress ? progress->table("conditions") : nullptr);
        ++parts;
    }
    if (const mv::TablePtr steps = achievement->table("sequentialConditions")) {
        sum += getSequentialConditionsCompletePercent(
            steps, progress ? progress->table("sequentialConditions") : nullptr);
        ++parts;
    }
    // Plain conditions and the whole sequence count as one part each: 80 for the first and 40 for
    // the second give 60. An achievement with neither counts as 100.
    return parts == 0 ? 100 : sum / static_cast<double>(parts);
}

// The same split into parts as getAchievementCompletePercent, but counting only conditions that
// survive clean, which is the share of progress that lasts into the next run.
double MVAchievementsManager::getPersistAchievementCompletePercent(const mv::TablePtr& achievement) const {
    const mv::TablePtr progress = saved_->get(achievement->get("id").toString()).tableOr(nullptr);
    const auto percent = [this](const mv::TablePtr& c, const mv::TablePtr& p) {
        return getConditionCompletePercent(c, p);
    };
    double sum = 0;
    std::size_t parts = 0;
    if (const mv::TablePtr conditions = achievement->table("conditions")) {
        sum += persistingPercent(conditions, progress ? progress->table("conditions") : nullptr, percent);
        ++parts;
    }
    if (const mv::TablePtr steps = achievement->table("sequentialConditions")) {
        const mv::TablePtr stepsProgress = progress ? progress->table("sequentialConditions") : nullptr;
        double stepSum = 0;
        for (std::size_t i = 1; i <= steps->length(); ++i)
            stepSum += persistingPercent(
                steps->get(static_cast<double>(i)).tableOr(nullptr),
                stepsProgress ? stepsProgress->get(static_cast<double>(i)).tableOr(nullptr) : nullptr,
                percent);
        // A step with no persisting condition adds 0 yet still counts: two steps, one at 100 and
        // one without any, give 50.
        sum += mean(stepSum, steps->length());
        ++parts;
    }
    return parts == 0 ? 100 : sum / static_cast<double>(parts);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVAchievementsManager", [](platform::Engine& engine) {
    // The "new" function keeps a plain pointer, so the engine must outlive the module's record. An
    // argument that is not a table arrives as null and is refused by make.
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", mv::Value([e](mv::Args args) {
                                      return mv::Value(
                                          MVAchievementsManager::make(*e, mv::arg(args, 0).tableOr(nullptr)));
                                  })}}));
});
}  // namespace

}  // namespace mvlibrary
