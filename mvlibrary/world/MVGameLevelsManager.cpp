/*
 * Keeps the caller's level records and a saved record in step and writes the saved one to the
 * settings store after each change. `initWithParams` merges the two and builds the index from name
 * to number; the other methods rely on the tables it sets up. Moves to a neighbouring level pass
 * through `goTo`, which checks range and lock before `setLevel` stores the number. Lookups by name
 * first become a number and then take the same path as lookups by index.
 */
#include "mvlibrary/world/MVGameLevelsManager.h"

#include "mvlibrary/core/MVTable.h"
#include "platform/core/Modules.h"

#include <cmath>

namespace mvlibrary {

namespace {

// Built anew on each call, so two managers made without `levels` do not end up sharing one list.
mv::TablePtr defaults() {
    return mv::record({{"key", std::string(MVGameLevelsManager::kDefaultKey)},
                       {"initialLevel", 1},
                       {"levels", mv::table()}});
}

}  // namespace

MVGameLevelsManager::MVGameLevelsManager(MVSettingsFilePtr settings, const mv::TablePtr& options)
    : settings_(std::move(settings)) {
    mv::check(settings_ != nullptr, "ERROR : MVGameLevelsManager : no settings store");
    // The options table is written to during set-up, so a null one is replaced by an empty table
    // first.
    initWithParams(options ? options : mv::table());
}

std::shared_ptr<MVGameLevelsManager> MVGameLevelsManager::create(platform::Engine& engine,
                                                                 const mv::TablePtr& options) {
    return std::make_shared<MVGameLevelsManager>(MVSettingsFile::of(engine), options);
}

void MVGameLevelsManager::initWithParams(const mv::TablePtr& options) {
    table::insertDefaultKeys(options, defaults());
    key_ = options->string("key", kDefaultKey);
    levels_ = options->table("levels");
    if (!levels_) levels_ = mv::table();
    names_ = mv::table();
    // A key with nothing saved, or with something other than a table under it, starts from an
    // empty record.
    saved_ = settings_->read(key_).tableOr(nullptr);
    if (!saved_) saved_ = mv::table();
    // `initialLevel` counts only while no number is saved: with 4 saved and `initialLevel` 1, the
    // current level stays 4.
    if (!saved_->get("currentLevel").isNumber()) saved_->set("currentLevel", options->get("initialLevel"));
    mv::TablePtr savedLevels = saved_->table("levels");
    if (!savedLevels) {
        savedLevels = mv::table();
        saved_->set("levels", mv::Value(savedLevels));
    }
    for (std::size_t n = 1; n <= levels_->length(); ++n) {
        const mv::TablePtr level = levels_->table(static_cast<double>(n));
        // An entry that is not a table is passed over but keeps its number, so the levels after it
        // do not shift.
        if (!level) continue;
        // The saved info comes first, then the `savedInfos` the caller supplied, then an empty
        // table. What the player has reached therefore outlasts the values the game starts with.
        mv::TablePtr info = savedLevels->table(static_cast<double>(n));
        if (!info) info = level->table("savedInfos");
        if (!info) info = mv::table();
        mv::Value locked = info->get("locked");
        // A saved lock state wins over the one in the options. A level given as locked but saved
        // with `locked` false stays unlocked; the option is used only when no boolean is saved.
        if (!locked.isBoolean()) locked = mv::Value(level->boolean("locked", false));
        info->set("locked", locked);
        level->set("locked", locked);
        level->set("savedInfos", mv::Value(info));
        // The same `info` table goes into both the level and the saved record, so a change through
        // either is seen in both.
        savedLevels->set(static_cast<double>(n), mv::Value(info));
        const mv::Value name = level->get("name");
        // When two levels share a name, the later number replaces the earlier one.
        if (!name.isNil()) names_->set(name, static_cast<double>(n));
    }
    save();
}

// The result of the write is dropped on purpose, so callers get no word of a failed write and the
// record in memory stays as changed.
void MVGameLevelsManager::save() {
    (void)settings_->write(key_, mv::Value(saved_));
}

double MVGameLevelsManager::currentLevel() const {
    return saved_->number("currentLevel", 1);
}

bool MVGameLevelsManager::setLevel(const mv::Value& indexOrName) {
    // A string is always taken as a name: "3" looks for a level called "3", not for level 3. An
    // unknown name gives nil and fails the check below.
    mv::Value number = indexOrName.isString() ? names_->get(indexOrName) : indexOrName;
    mv::check(number.isNumber(), "ERROR : MVGameLevelsManager : setLevel - number expected got " +
                                     std::string(mv::typeName(number.type())) + " instead.");
    // Taken as it is: a number past the list is the caller's to give (getLevel then answers none).
    saved_->set("currentLevel", number.number());
    save();
    return true;
}

mv::TablePtr MVGameLevelsManager::getLevelForIndex(double number) {
    // Only whole numbers from 1 to the count pass. 2.5 fails the first test, and so does NaN,
    // which is unequal to itself.
    if (number != std::floor(number) || number < 1 || number > static_cast<double>(levelCount()))
        return nullptr;
    const mv::TablePtr level = levels_->table(number);
    if (!level) return nullptr;
    level->set("index", number);
    // Nil marks the end of the list. With three levels, level 1 gets no `previousIndex` and a
    // `nextIndex` of 2, while level 3 gets 2 and no `nextIndex`.
    level->set("previousIndex", number - 1 >= 1 ? mv::Value(number - 1) : mv::Value());
    level->set("nextIndex",
               number + 1 <= static_cast<double>(levelCount()) ? mv::Value(number + 1) : mv::Value());
    const mv::TablePtr savedLevels = saved_->table("levels");
    // The lock is taken again from the saved record, so the level handed out follows changes made
    // to its info since set-up.
    if (const mv::TablePtr info = savedLevels ? savedLevels->table(number) : nullptr) {
        level->set("locked", info->get("locked"));
        level->set("savedInfos", mv::Value(info));
    }
    return level;
}

mv::TablePtr MVGameLevelsManager::getLevel() {
    return getLevelForIndex(currentLevel());
}

mv::TablePtr MVGameLevelsManager::getLevelForName(const std::string& name) {
    const mv::Value n = levelIndexByName(name);
    return n.isNumber() ? getLevelForIndex(n.number()) : nullptr;
}

mv::Value MVGameLevelsManager::levelIndexByName(const std::string& name) const {
    return names_->get(name);
}

bool MVGameLevelsManager::goTo(double target, bool unlock) {
    // From level 3 of 3 the next target is 4, which returns false here before any state is
    // touched.
    if (target < 1 || target > static_cast<double>(levelCount())) return false;
    const mv::TablePtr savedLevels = saved_->table("levels");
    const mv::TablePtr info = savedLevels ? savedLevels->table(target) : nullptr;
    // A target without saved info counts as unlocked. A locked one is opened only on request, and
    // that unlocking is saved even before the move itself is.
    if (info && info->boolean("locked", false)) {
        if (!unlock) return false;
        setLevelLockedByIndex(target, false);
    }
    return setLevel(target);
}

bool MVGameLevelsManager::goToNextLevel(bool unlock) {
    return goTo(currentLevel() + 1, unlock);
}

bool MVGameLevelsManager::goToPreviousLevel(bool unlock) {
    return goTo(currentLevel() - 1, unlock);
}

void MVGameLevelsManager::setLevelLockedByIndex(double number, bool locked) {
    const mv::TablePtr savedLevels = saved_->table("levels");
    // Both copies of the flag are set: the saved info carries it into the next run, the level
    // record shows it to the game now. A number with no entry changes nothing, but the record is
    // still saved.
    if (const mv::TablePtr info = savedLevels ? savedLevels->table(number) : nullptr)
        info->set("locked", locked);
    if (const mv::TablePtr level = levels_->table(number)) level->set("locked", locked);
    save();
}

void MVGameLevelsManager::setLevelLockedByName(const std::string& name, bool locked) {
    const mv::Value n = levelIndexByName(name);
    // Unlike `setLevel`, an unknown name is ignored here without a message.
    if (n.isNumber()) setLevelLockedByIndex(n.number(), locked);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVGameLevelsManager", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    auto make = mv::Value([e](mv::Args a) -> mv::Value {
        return mv::Value(MVGameLevelsManager::create(*e, mv::arg(a, 0).tableOr(mv::table())));
    });
    return mv::Value(mv::record({{"new", make}}));
});
}  // namespace

}  // namespace mvlibrary
