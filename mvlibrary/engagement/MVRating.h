#pragma once
// The self-contained rating prompt: keeps its own status in the settings store, counts the
// application's starts and resumes, and when told of an event checks its conditions (a date, a
// number of uses, or a game event reaching one of its listed values) and then shows the five-star
// content on a content stack of its own, followed by its own rate or mail alert. Once the player has
// rated, sent the mail or refused, it never prompts again until reset.
//
// The status is the settings entry "kMVRatingStatus", held by reference: its changes are saved with
// the settings store's next save, and only rating, refusing and mailing write it at once. The date
// condition "kEventDays" keeps local calendar fields with the days added to the day; it is read back
// through the normalising local conversion, so days beyond a month's end roll over and the local time
// of day survives a change of daylight-saving time. The configuration record MVRatingConfig must exist.

#include "platform/core/Value.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVContentStack;
class MVSettingsFile;

class MVRating final : public mv::Object {
public:
    static constexpr const char* kStatusKey = "kMVRatingStatus";
    static constexpr const char* kApplicationRated = "kApplicationRated";
    static constexpr const char* kRatingCanceled = "kRatingCanceled";
    static constexpr const char* kEventDays = "kEventDays";
    static constexpr const char* kEventUses = "kEventUses";

    // The load: the configuration asserted, the status read (an empty one written when there is none).
    MVRating(platform::Engine& engine, mv::TablePtr config, std::shared_ptr<MVSettingsFile> settings);
    std::string_view typeName() const override { return "MVRating"; }
    static std::shared_ptr<MVRating> of(platform::Engine& engine);

    // Once, at load: the date set when the status has none, the content stack made and started, the
    // starts and resumes counted.
    void init();
    // Stores `value` under the event's name, or adds 1 to its count; then checks the conditions.
    mv::Value logEvent(const std::string& eventName, const mv::Value& value = {});
    // The condition that prompted ("kEventDays", "kEventUses" or a custom event's name), or nil.
    mv::Value checkConditionsAndDisplay();
    void displayRateAlert(const mv::Value& condition);
    void displayMailAlert(const mv::Value& condition);
    void rate();
    bool didRate() const;
    void cancelRate();
    void cancelMail();
    void mail(const mv::TablePtr& mail);
    void reset();
    void resetEvent(const mv::Value& name);
    void resetDaysEvent();

    const mv::TablePtr& status() const { return status_; }
    const std::shared_ptr<MVContentStack>& contentStack() const { return contentStack_; }

private:
    bool settled() const;
    // Forgets what prompted: the date moved on, any other condition's entry removed.
    void forget(const mv::Value& condition);
    void saveStatus();
    void showPrompt(const mv::Value& condition);

    platform::Engine& engine_;
    mv::TablePtr config_;
    std::shared_ptr<MVSettingsFile> settings_;
    mv::TablePtr status_;
    std::shared_ptr<MVContentStack> contentStack_;
};

}  // namespace mvlibrary
