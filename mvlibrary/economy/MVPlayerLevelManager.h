#pragma once
// Player levels: a manager keeps one level record per settings key (level, total experience, the
// experience gained in the level, the span of the next level and a cache of the experience at which
// each level begins), computes those thresholds from a configurable progression and levels up as
// often as a gain passes thresholds. Managers over one key share the one record of the settings store.
//
// The configuration copied onto the record stays plain data, since the whole settings document is
// saved as JSON: a tabled progression that must go on past its last entry says so with the number
// `extendBy` (each further level's span grows by it), and the rule itself is code.

#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr std::string_view kGeometricProgression = "kGeometricProgression";
inline constexpr std::string_view kLinearProgression = "kLinearProgression";
inline constexpr std::string_view kConstantProgression = "kConstantProgression";
inline constexpr std::string_view kTabledProgression = "kTabledProgression";

class MVPlayerLevelManager final : public mv::Object {
public:
    // `params` is completed from the defaults in place; the record under its key is read, or made
    // and written, and the configuration copied onto it.
    MVPlayerLevelManager(platform::Engine& engine, MVSettingsFilePtr settings, mv::TablePtr params);
    std::string_view typeName() const override { return "MVPlayerLevelManager"; }

    const std::string& key() const { return key_; }
    const mv::TablePtr& savedInfo() const { return info_; }

    int getLevel() const;
    void setLevel(std::optional<int> level);
    void increaseLevel();
    std::optional<double> getExperienceForLevel(std::optional<int> level, std::optional<int> fromLevel = {});
    double calculateExperienceForLevel(int level, std::optional<int> fromLevel = {});
    double getExperienceToLevelUp();
    double getExperienceDeltaToLevelUp() const { return info_->number("experienceDeltaToLevelUp"); }
    double getCurrentExperience() const { return info_->number("currentExperience"); }
    double getExperienceDelta() const { return info_->number("currentExperienceDelta"); }
    void setCurrentExperience(std::optional<double> experience, double experienceDelta);
    void increaseExperience(std::optional<double> gain);
    bool isMaxed() const;
    // Starts a new record from the configuration copies; answers the previous record.
    mv::TablePtr reset();

    void dispatchLevelManagerEvent(std::string_view phase, const mv::TablePtr& eventInfo = nullptr);
    void dispatchLevelUpEvent();
    void dispatchExperienceChangedEvent(double increasedExperience);

private:
    static mv::TablePtr newRecord(const mv::TablePtr& config);
    void copyConfiguration(const mv::TablePtr& from);
    int clamp(int level) const;
    double span(int level, double previousSpan) const;
    bool save();

    platform::Engine& engine_;
    MVSettingsFilePtr settings_;
    std::string key_;
    mv::TablePtr info_;
};

// The module value: makes managers.
class MVPlayerLevelManagers final : public mv::Object {
public:
    explicit MVPlayerLevelManagers(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVPlayerLevelManagers"; }
    std::shared_ptr<MVPlayerLevelManager> make(const mv::TablePtr& params);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
