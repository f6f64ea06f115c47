/*
 * Turns experience gains into levels and keeps the result in a settings record that both the
 * progress and a copy of the configuration live in. A gain enters through increaseExperience, goes
 * on to setCurrentExperience, and calls increaseLevel while thresholds are passed. Thresholds come
 * from getExperienceForLevel, which answers from the record's cache or works one out from the
 * spans of the levels below and saves it. Events go out after the record has been changed, so
 * listeners read the new state.
 */
#include "mvlibrary/economy/MVPlayerLevelManager.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvlibrary {

namespace {

// Fields copied from the caller's params onto the record. Those describing progress are left out,
// so a saved level survives a new configuration.
constexpr const char* kConfigFields[] = {
    "initialLevel",         "minLevel", "maxLevel", "initialExperience", "initialExperienceToLevelUp",
    "experienceProgression"};

// No maxLevel is given here, and without a number there the level has no upper bound.
mv::TablePtr defaults() {
    return mv::record({
        {"key", "MVPlayerLevelManager"},
        {"initialLevel", 1},
        {"minLevel", 0},
        {"initialExperience", 0},
        {"initialExperienceToLevelUp", 1500},
        {"experienceProgression", mv::record({{"type", std::string(kGeometricProgression)},
                                              {"params", mv::record({{"base", 1.32}})}})},
    });
}

// Cache keys are texts, so level 2 is found under "2". Reads and writes must both go through this
// form to meet.
std::string levelText(int level) {
    return std::to_string(level);
}

}  // namespace

MVPlayerLevelManager::MVPlayerLevelManager(platform::Engine& engine, MVSettingsFilePtr settings,
                                           mv::TablePtr params)
    : engine_(engine), settings_(std::move(settings)) {
    mv::check(settings_ != nullptr, "ERROR : MVPlayerLevelManager : no settings store");
    if (!params) params = mv::table();
    table::insertDefaultKeys(params, defaults());
    key_ = params->string("key");
    info_ = settings_->read(key_).tableOr(nullptr);
    if (!info_) {
        info_ = newRecord(params);
        save();
    }
    // Runs for a record that was read as well as for a new one, so the params given now win over
    // the configuration saved earlier.
    copyConfiguration(params);
}

mv::TablePtr MVPlayerLevelManager::newRecord(const mv::TablePtr& config) {
    const int initial = static_cast<int>(config->number("initialLevel"));
    const double experience = config->number("initialExperience");
    const double next = config->number("initialExperienceToLevelUp");
    auto cache = mv::table();
    // This entry must exist: calculateExperienceForLevel starts from the initial level's
    // threshold, and looking it up uncached would call back into the calculation without end. With
    // the defaults, the cache starts as 0 for level 1 and 1500 for level 2.
    cache->set(levelText(initial), experience);
    cache->set(levelText(initial + 1), next);
    return mv::record({{"currentLevel", initial},
                       {"currentExperience", experience},
                       {"currentExperienceDelta", 0},
                       {"experienceDeltaToLevelUp", next - experience},
                       {"experienceForLevel", cache}});
}

void MVPlayerLevelManager::copyConfiguration(const mv::TablePtr& from) {
    for (const char* field : kConfigFields)
        info_->set(field, from->get(field));
}

bool MVPlayerLevelManager::save() {
    return settings_->write(key_, mv::Value(info_));
}

int MVPlayerLevelManager::getLevel() const {
    mv::check(info_ != nullptr,
              "ERROR : MVPlayerLevelManager : getLevel - Player level manager has no info on player");
    return static_cast<int>(info_->number("currentLevel"));
}

// The minimum is applied last, so it wins if the two bounds conflict.
int MVPlayerLevelManager::clamp(int level) const {
    const mv::Value max = info_->get("maxLevel");
    if (max.isNumber()) level = std::min(level, static_cast<int>(max.number()));
    return std::max(level, static_cast<int>(info_->number("minLevel")));
}

// A level outside the bounds is ignored, not clamped. Experience fields stay untouched, so
// increaseLevel sets them itself before calling this.
void MVPlayerLevelManager::setLevel(std::optional<int> level) {
    if (!level) return;
    const mv::Value max = info_->get("maxLevel");
    if (max.isNumber() && *level > max.number()) return;
    if (*level < info_->number("minLevel")) return;
    info_->set("currentLevel", *level);
    save();
}

// Experience between the start of `level - 1` and the start of `level`. With the default base, a
// previous span of 1500 gives 1500 * 1.32 = 1980. The ceiling limits geometric and linear growth
// only, and an unknown type repeats the previous span.
double MVPlayerLevelManager::span(int level, double previousSpan) const {
    const mv::TablePtr progression = info_->table("experienceProgression");
    const mv::TablePtr params = progression ? progression->table("params") : nullptr;
    const std::string type = progression ? progression->string("type") : std::string();
    const double base = params ? params->number("base") : 0;
    const double ceiling = params ? params->number("ceiling", std::numeric_limits<double>::infinity())
                                  : std::numeric_limits<double>::infinity();
    if (type == kGeometricProgression) return std::min(ceiling, previousSpan * base);
    if (type == kLinearProgression) return std::min(ceiling, previousSpan + base);
    if (type == kConstantProgression) return base;
    if (type == kTabledProgression) {
        const mv::TablePtr spans = params ? params->table("progressionTable") : nullptr;
        if (spans) {
            const mv::Value entry = spans->get(level);
            if (entry.isNumber()) return entry.number();
            // Past the table's last entry, each level's span grows by `extendBy`.
            const std::size_t last = spans->length();
            const mv::Value growth = params->get("extendBy");
            // With three entries, the last 500, and `extendBy` 100, level 5 gets 500 + (5 - 3) *
            // 100 = 700.
            if (growth.isNumber() && last > 0 && static_cast<std::size_t>(level) > last)
                return spans->get(static_cast<double>(last)).numberOr(0) +
                       (level - static_cast<double>(last)) * growth.number();
        }
        return previousSpan;
    }
    return previousSpan;
}

double MVPlayerLevelManager::calculateExperienceForLevel(int level, std::optional<int> fromLevel) {
    const int initial = static_cast<int>(info_->number("initialLevel"));
    const int f1 = fromLevel ? clamp(*fromLevel) : initial;
    double a = getExperienceForLevel(f1).value_or(0);
    const int f2 = fromLevel ? clamp(*fromLevel - 1) : initial;
    // The span that led to the starting level, from which the next one grows. For level 3 from
    // level 2 this is 1500 - 0, so the result is 1500 + 1980 = 3480. Callers in this class pass
    // the level just below the wanted one, so the loop runs once.
    const double s = a - getExperienceForLevel(f2).value_or(0);
    for (int l = f1 + 1; l <= level; ++l)
        a += span(l, s);
    return a;
}

// A cached threshold is answered whatever `fromLevel` says, and even if the progression has
// changed since; reset begins a new cache.
std::optional<double> MVPlayerLevelManager::getExperienceForLevel(std::optional<int> level,
                                                                  std::optional<int> fromLevel) {
    if (!level) return std::nullopt;
    mv::TablePtr cache = info_->table("experienceForLevel");
    if (!cache) {
        cache = mv::table();
        info_->set("experienceForLevel", cache);
    }
    const mv::Value cached = cache->get(levelText(*level));
    if (cached.isNumber()) return cached.number();
    const double e = calculateExperienceForLevel(*level, fromLevel);
    cache->set(levelText(*level), e);
    save();
    return e;
}

// Answers the total experience at which the next level begins, not the amount still lacking.
double MVPlayerLevelManager::getExperienceToLevelUp() {
    const int level = getLevel();
    return getExperienceForLevel(level + 1, level).value_or(0);
}

void MVPlayerLevelManager::increaseLevel() {
    const int level = getLevel();
    const int next = level + 1;
    const mv::Value max = info_->get("maxLevel");
    // Checked before anything is written, since setLevel would refuse the same level silently and
    // leave the experience already moved.
    if ((max.isNumber() && next > max.number()) || next < info_->number("minLevel")) return;
    const double reached = getExperienceForLevel(next, level).value_or(0);
    // Experience lands exactly on the threshold; setCurrentExperience adds what is left of the
    // gain afterwards. Going from level 1 to 2 by default stores 1500, and 3480 - 1500 = 1980 as
    // the span ahead.
    info_->set("currentExperience", reached);
    info_->set("currentExperienceDelta", 0);
    info_->set("experienceDeltaToLevelUp", getExperienceForLevel(next + 1, next).value_or(0) - reached);
    setLevel(next);
    save();
    dispatchLevelUpEvent();
}

void MVPlayerLevelManager::increaseExperience(std::optional<double> gain) {
    if (!gain || *gain < 0) return;
    setCurrentExperience(getCurrentExperience() + *gain, *gain);
}

// Takes a new total and recurses through increaseExperience once per level passed. By default, a
// gain of 4000 from zero passes 1500 and 3480, then settles at level 3 with 520 gained in it. That
// sends two level events, then one experience event carrying the last remainder, 520.
void MVPlayerLevelManager::setCurrentExperience(std::optional<double> experience, double experienceDelta) {
    if (!experience) return;
    const double threshold = getExperienceToLevelUp();
    if (threshold <= *experience) {
        const int before = getLevel();
        increaseLevel();
        // At the highest level the gain stays in the level instead of passing it again and again.
        if (getLevel() != before) {
            increaseExperience(*experience - threshold);
            return;
        }
    }
    // Must come before the next line, because it needs the old total to find the difference.
    info_->set("currentExperienceDelta", getExperienceDelta() + (*experience - getCurrentExperience()));
    info_->set("currentExperience", *experience);
    save();
    dispatchExperienceChangedEvent(experienceDelta);
}

bool MVPlayerLevelManager::isMaxed() const {
    const mv::Value max = info_->get("maxLevel");
    return max.isNumber() && getLevel() >= max.number();
}

// The old record can serve as configuration because the constructor copied those fields onto it.
// It is replaced, not cleared, so the caller gets the former progress intact. No event is sent.
mv::TablePtr MVPlayerLevelManager::reset() {
    mv::TablePtr previous = info_;
    info_ = newRecord(previous);
    copyConfiguration(previous);
    save();
    return previous;
}

// Fills `eventInfo` in place, overwriting fields of the same names. The manager must be owned by a
// shared_ptr, as those from make are, for shared_from_this to work.
void MVPlayerLevelManager::dispatchLevelManagerEvent(std::string_view phase, const mv::TablePtr& eventInfo) {
    auto event = eventInfo ? eventInfo : mv::table();
    event->set("name", "playerLevel");
    event->set("phase", phase);
    event->set("target", mv::Value(std::static_pointer_cast<mv::Object>(shared_from_this())));
    event->set("currentLevel", getLevel());
    event->set("currentExperience", getCurrentExperience());
    event->set("experienceToLevelUp", getExperienceToLevelUp());
    event->set("currentExperienceDelta", getExperienceDelta());
    event->set("experienceDeltaToLevelUp", getExperienceDeltaToLevelUp());
    engine_.runtime().dispatchEvent(event);
}

void MVPlayerLevelManager::dispatchLevelUpEvent() {
    dispatchLevelManagerEvent("levelIncrease");
}

void MVPlayerLevelManager::dispatchExperienceChangedEvent(double increasedExperience) {
    dispatchLevelManagerEvent("experienceIncrease",
                              mv::record({{"increasedExperience", increasedExperience}}));
}

std::shared_ptr<MVPlayerLevelManager> MVPlayerLevelManagers::make(const mv::TablePtr& params) {
    return std::make_shared<MVPlayerLevelManager>(engine_, MVSettingsFile::of(engine_), params);
}

namespace {

// Constructing this namespace-scope object does the registering, so nothing here calls it by name.
const platform::RegisterModule registration("mvlibrary.MVPlayerLevelManager", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVPlayerLevelManagers>(engine));
});

}  // namespace

}  // namespace mvlibrary
