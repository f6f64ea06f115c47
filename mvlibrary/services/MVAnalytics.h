#pragma once
// The analytics facade: the one way the program reports usage (event, screen, social, purchase,
// timing and error hits) to the build's web-analytics tracker, plus events to the event-log service.
// At load it creates the tracker for the store, asks for the remote analytics settings and starts
// sending unhandled errors as error hits; one frame later it reports the installation, once.
//
// The file store loads this module while the settings store is still loading, so nothing here may
// read the settings during the load: the installation check waits for a 0 ms timer.

#include "mvlibrary/services/MVGoogleAnalytics.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
struct HttpReply;
}  // namespace platform

namespace mvlibrary {

// The event-log service: the platform's (on a device and on this desktop), or the empty one.
class EventLogService {
public:
    virtual ~EventLogService() = default;
    virtual void init(const std::string& apiKey) = 0;
    virtual void logEvent(const std::string& name, const mv::TablePtr& parameters) = 0;
};

// The program-wide event-log service handle: the global record "eventLog" with `init(key)` and
// `logEvent(name, parameters)`, made empty when missing. The facade logs through it, so an older module
// that replaces its operations replaces them for every caller.
inline constexpr std::string_view kEventLogGlobal = "eventLog";
mv::TablePtr eventLogHandle(platform::Engine& engine);

class MVAnalytics final : public mv::Object, public ErrorHitSender {
public:
    MVAnalytics(platform::Engine& engine, std::shared_ptr<AnalyticsTracker> tracker,
                std::shared_ptr<EventLogService> eventLog);
    std::string_view typeName() const override { return "MVAnalytics"; }

    static std::shared_ptr<MVAnalytics> of(platform::Engine& engine);

    void setScreenName(const std::string& screenName);
    void sendViewHit();
    void dispatchLocalHits();
    mv::Value isDryRunEnabled();
    void setDryRun(bool enabled);
    void setLocalDispatchPeriod(double seconds);
    void setAppOptOut(bool optOut);
    void setSampleRate(double percent);
    void sendPurchaseHit(const std::string& prodId);
    void sendSocialHit(const std::string& network, const std::string& action, const mv::Value& target = {});
    // Note the order: the value comes second.
    void sendTimingHit(const mv::Value& category, const mv::Value& value, const mv::Value& name,
                       const mv::Value& label);
    void sendEventHit(const mv::Value& category, const mv::Value& action, const mv::Value& label = {},
                      const mv::Value& value = {});
    // category -> action -> {label, value}: one event hit per action.
    void sendMultipleHits(const mv::TablePtr& hitConfig);
    // "GameLevel-[Pack%d-]Level%d" as the screen name.
    void setGameLevel(int packOrLevel, std::optional<int> level = std::nullopt);
    void sendSegmentedValueHit(const mv::Value& category, const mv::Value& action,
                               const std::vector<double>& segments, double value);
    void sendErrorHit(const std::string& description) override;
    void logEvent(const std::string& name, const mv::TablePtr& parameters = nullptr);

    // step, 2·step, ... up to and including maxValue.
    static std::vector<double> buildSegments(double step, double maxValue);
    // The bucket label of `value` ("<100", "100~200", ">300"); nothing for an empty list.
    static std::optional<std::string> segmentLabel(const std::vector<double>& segments, double value);
    // A bound as labels write it: the shortest form with up to 14 significant digits.
    static std::string formatBound(double bound);

    // The tracker's label of the build's store for the installation hit.
    static std::string installLabel(const mv::TablePtr& store);

    // Load-time steps, run by the module's registration.
    void start(const mv::TablePtr& config);
    // The reply to the analytics settings request.
    void onSettingsDocument(const platform::HttpReply& reply);

private:
    void installCheck();
    // The platform's service initialised with the store's key; the empty one on a simulator or, with
    // the warning, without the service's configuration.
    std::shared_ptr<EventLogService> startEventLog(const mv::TablePtr& config, const mv::TablePtr& store);

    platform::Engine& engine_;
    std::shared_ptr<AnalyticsTracker> tracker_;
    bool choosesEventLog_ = false;  // no service was given: the start takes the platform's
    std::shared_ptr<EventLogService> eventLog_;
};

using MVAnalyticsPtr = std::shared_ptr<MVAnalytics>;

}  // namespace mvlibrary

namespace mvlibrary {

// The tracker of debug builds: each operation prints one line, its text and then its arguments
// separated by tabs, and sends nothing; isDryRunEnabled answers true.
class DebugConsoleTracker final : public AnalyticsTracker {
public:
    explicit DebugConsoleTracker(platform::Engine& engine) : engine_(engine) {}
    mv::Value call(std::string_view operation, std::vector<mv::Value> args) override;
    static std::string_view textOf(std::string_view operation);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
