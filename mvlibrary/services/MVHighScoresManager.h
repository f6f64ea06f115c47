#pragma once
// High-score lists: per score category, the most recent scores (newest first) and the best scores
// (in the category's order), each at most `size` long, kept in the settings under one key; every
// score added is first posted to the category's leaderboard on the game network.

#include "platform/core/Value.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVHighScoresManager final : public mv::Object {
public:
    static constexpr const char* kDefaultSettingsKey = "kHighScoresSettingsKey";

    // `config`: {categories = {name = {sort, size, leaderboard, initialScores}}, settingsKey}; copied.
    // A configuration without `categories` is a programming error.
    MVHighScoresManager(platform::Engine& engine, const mv::TablePtr& config);
    std::string_view typeName() const override { return "MVHighScoresManager"; }

    const mv::TablePtr& config() const { return config_; }
    // The category's configuration completed with the defaults (size 10, descending).
    mv::TablePtr getConfigForCategory(const std::string& category);
    // {scores, highScores}, created and saved when missing.
    mv::TablePtr getInfoForCategory(const std::string& category);
    mv::TablePtr getScoresForCategory(const std::string& category);
    mv::TablePtr getHighScoresForCategory(const std::string& category);
    void addScoreToCategory(const std::string& category, const mv::Value& score);

private:
    std::string settingsKey() const { return config_->string("settingsKey"); }
    mv::TablePtr storedRecord() const;
    void sortScores(const mv::TablePtr& list, const mv::Value& sort) const;

    platform::Engine& engine_;
    mv::TablePtr config_;
};

}  // namespace mvlibrary
