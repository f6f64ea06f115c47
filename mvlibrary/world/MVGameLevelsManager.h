#pragma once
// The levels manager: an ordered list of levels, numbered from 1, with their lock states and the
// current level, kept as one record in the settings store under `key` ("MVGameLevelsManager"), and
// the moves to the next or previous level, unlocking it on request.
//
// Options of `create` (defaults filled in place): `key`, `initialLevel` (1), `levels` (the caller's
// level records: `name`, `locked`, `savedInfos`). The manager writes `locked`, `index`,
// `previousIndex`, `nextIndex` and `savedInfos` into a level record. The saved record is
// {currentLevel, levels = [{locked, ...}]}; it is the settings store's own value, so what the game
// puts into a level's `savedInfos` is written with the store's next save.

#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVGameLevelsManager final : public mv::Object {
public:
    static constexpr std::string_view kDefaultKey = "MVGameLevelsManager";
    MVGameLevelsManager(MVSettingsFilePtr settings, const mv::TablePtr& options);
    static std::shared_ptr<MVGameLevelsManager> create(platform::Engine& engine, const mv::TablePtr& options);
    std::string_view typeName() const override { return "MVGameLevelsManager"; }

    // The work of construction; the saved record is written at once.
    void initWithParams(const mv::TablePtr& options);

    // A level's number or name. A name no level bears (or a value of another kind) stops with
    // "ERROR : MVGameLevelsManager : setLevel - number expected got <kind> instead."; any number
    // becomes the current level unchecked and is saved. Always true.
    bool setLevel(const mv::Value& indexOrName);
    mv::TablePtr getLevel();
    mv::TablePtr getLevelForIndex(double number);
    mv::TablePtr getLevelForName(const std::string& name);
    // True when the current level changed; false when the target lies outside the list or is locked
    // and `unlock` is false.
    bool goToNextLevel(bool unlock = false);
    bool goToPreviousLevel(bool unlock = false);
    void setLevelLockedByIndex(double number, bool locked);
    void setLevelLockedByName(const std::string& name, bool locked);
    // The level's number, or nil.
    mv::Value levelIndexByName(const std::string& name) const;

    double currentLevel() const;
    std::size_t levelCount() const { return levels_ ? levels_->length() : 0; }
    const mv::TablePtr& savedRecord() const { return saved_; }
    const std::string& key() const { return key_; }

private:
    bool goTo(double target, bool unlock);
    void save();

    MVSettingsFilePtr settings_;
    std::string key_;
    mv::TablePtr levels_;
    mv::TablePtr saved_;
    mv::TablePtr names_ = mv::table();
};

using MVGameLevelsManagerPtr = std::shared_ptr<MVGameLevelsManager>;

}  // namespace mvlibrary
