/*
 * Passes a game's analytics on along two paths: hits go as named operations to a tracker, and
 * named events go to a separate event log. When the module loads, the registration at the end
 * picks the tracker by the debug flag and calls start(), which names the property, schedules the
 * install check, asks a configured address for a sample rate and listens for unhandled errors. The
 * callbacks it hands out hold the facade weakly, so a shared_ptr must own it before start() runs,
 * and they do nothing once it is gone. Events go through a handle in the engine's globals; start()
 * points it at the facade's own event log unless another module has filled it first.
 */
#include "mvlibrary/services/MVAnalytics.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/EventLog.h"
#include "platform/io/Http.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace mvlibrary {

namespace {

// Settings key that marks the install hit as sent. Under another name, existing installs would be
// reported again.
constexpr const char* kLoggedInstall = "kLoggedInstall";

// The empty event-log service: every call does nothing.
class EmptyEventLog final : public EventLogService {
public:
    void init(const std::string&) override {}
    void logEvent(const std::string&, const mv::TablePtr&) override {}
};

// The platform's event-log service, the native module's record.
class PlatformEventLog final : public EventLogService {
public:
    explicit PlatformEventLog(mv::TablePtr service) : service_(std::move(service)) {}
    void init(const std::string& apiKey) override {
        // The function is looked up at every call, so a record without it turns the call into a
        // no-op.
        if (const mv::Value op = service_->get("init"); op.isFunction()) op(apiKey);
    }
    void logEvent(const std::string& name, const mv::TablePtr& parameters) override {
        if (const mv::Value op = service_->get("logEvent"); op.isFunction())
            op(name, parameters ? mv::Value(parameters) : mv::Value());
    }

private:
    mv::TablePtr service_;
};

// The per-store entry of a record of per-store values: Google Play, else Apple, else Amazon.
mv::Value storeEntry(const mv::TablePtr& record, const mv::TablePtr& store) {
    // The first flag set wins, and a missing record, a missing store or a store with none of the
    // flags gives an empty value, which callers must expect.
    if (!record || !store) return {};
    if (store->boolean("google")) return record->get("android");
    if (store->boolean("apple")) return record->get("iOS");
    if (store->boolean("amazon")) return record->get("amazon");
    return {};
}

}  // namespace

// ------------------------------------------------------------------------------ the debug printer

std::string_view DebugConsoleTracker::textOf(std::string_view operation) {
    // The returned view points at a literal, so it outlives the call. An operation without an
    // entry gives an empty text, and its line then shows the arguments alone.
    static const std::pair<std::string_view, std::string_view> texts[] = {
        {"newTracker", "MVAnalytics :: debug :: Creating new tracker with id: "},
        {"setScreenName", "MVAnalytics :: debug :: Setting screen name: "},
        {"sendViewHit", "MVAnalytics :: debug :: Sending view hit"},
        {"dispatchLocalHits", "MVAnalytics :: debug :: Dispatching local hits"},
        {"isDryRunEnabled", "MVAnalytics :: debug :: Is dry run enabled ? yes"},
        {"setDryRun", "MVAnalytics :: debug :: Setting dry run to "},
        {"setLocalDispatchPeriod", "MVAnalytics :: debug :: Setting dispatch period"},
        {"setAppOptOut", "MVAnalytics :: debug :: Setting opt out to "},
        {"setSampleRate", "MVAnalytics :: debug :: Setting sample rate to "},
        {"sendPurchaseHit", "MVAnalytics :: debug :: Sending purchase hit"},
        {"sendSocialHit", "MVAnalytics :: debug :: Sending social hit "},
        {"sendTimingHit", "MVAnalytics :: debug :: Sending timing hit "},
        {"sendEventHit", "MVAnalytics :: debug :: Sending event hit "},
        {"sendErrorHit", "MVAnalytics :: debug :: Sending error hit "},
    };
    for (const auto& [op, text] : texts)
        if (op == operation) return text;
    return {};
}

// Builds one line from the operation's text and its arguments, each preceded by a tab. The dry-run
// query is the one operation with an answer, and that answer stays true whatever setDryRun was
// given.
mv::Value DebugConsoleTracker::call(std::string_view operation, std::vector<mv::Value> args) {
    std::string line(textOf(operation));
    for (const mv::Value& a : args)
        line += "\t" + a.toString();
    platform::print(engine_, line);
    return operation == "isDryRunEnabled" ? mv::Value(true) : mv::Value();
}

// ----------------------------------------------------------------------------------- the facade

MVAnalytics::MVAnalytics(platform::Engine& engine, std::shared_ptr<AnalyticsTracker> tracker,
                         std::shared_ptr<EventLogService> eventLog)
    : engine_(engine), tracker_(std::move(tracker)), choosesEventLog_(eventLog == nullptr),
      eventLog_(eventLog ? std::move(eventLog) : std::make_shared<EmptyEventLog>()) {}

std::shared_ptr<MVAnalytics> MVAnalytics::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAnalytics").as<MVAnalytics>();
}

// The name goes first so that the view hit that follows counts for the new screen. A caller who
// adds sendViewHit() reports a second view.
void MVAnalytics::setScreenName(const std::string& screenName) {
    tracker_->call("setScreenName", {screenName});
    tracker_->call("sendViewHit", {});
}
void MVAnalytics::sendViewHit() {
    tracker_->call("sendViewHit", {});
}
void MVAnalytics::dispatchLocalHits() {
    tracker_->call("dispatchLocalHits", {});
}
mv::Value MVAnalytics::isDryRunEnabled() {
    return tracker_->call("isDryRunEnabled", {});
}
void MVAnalytics::setDryRun(bool enabled) {
    tracker_->call("setDryRun", {enabled});
}
void MVAnalytics::setLocalDispatchPeriod(double seconds) {
    tracker_->call("setLocalDispatchPeriod", {seconds});
}
void MVAnalytics::setAppOptOut(bool optOut) {
    tracker_->call("setAppOptOut", {optOut});
}
void MVAnalytics::setSampleRate(double percent) {
    tracker_->call("setSampleRate", {percent});
}
void MVAnalytics::sendPurchaseHit(const std::string& prodId) {
    tracker_->call("sendPurchaseHit", {prodId});
}

void MVAnalytics::sendSocialHit(const std::string& network, const std::string& action,
                                const mv::Value& target) {
    // One social action makes two hits: the social one, and an event under "MV-Social" with the
    // network as its action and the action as its label. The target travels in the first one only.
    tracker_->call("sendSocialHit", {network, action, target});
    sendEventHit("MV-Social", network, action);
}

void MVAnalytics::sendTimingHit(const mv::Value& category, const mv::Value& value, const mv::Value& name,
                                const mv::Value& label) {
    tracker_->call("sendTimingHit", {category, value, name, label});
}

void MVAnalytics::sendEventHit(const mv::Value& category, const mv::Value& action, const mv::Value& label,
                               const mv::Value& value) {
    tracker_->call("sendEventHit", {category, action, label, value});
}

// Reads a nested table, category to action to a record of label and value: {Shop = {Open = {label
// = "x", value = 2}}} sends the event Shop, Open, "x", 2. A category whose content is not a table
// is skipped, while an action whose content is not a table is still sent, without label and value.
void MVAnalytics::sendMultipleHits(const mv::TablePtr& hitConfig) {
    if (!hitConfig) return;
    hitConfig->forEach([&](const mv::Value& category, const mv::Value& actions) {
        const mv::TablePtr byAction = actions.tableOr(nullptr);
        if (!byAction) return;
        byAction->forEach([&](const mv::Value& action, const mv::Value& hit) {
            const mv::TablePtr record = hit.tableOr(nullptr);
            sendEventHit(category, action, record ? record->get("label") : mv::Value(),
                         record ? record->get("value") : mv::Value());
        });
    });
}

// With one argument it is the level, with two the first is the pack: (3) gives "GameLevel-Level3"
// and (2, 5) gives "GameLevel-Pack2-Level5". Goes through setScreenName, so a view hit is sent
// too.
void MVAnalytics::setGameLevel(int packOrLevel, std::optional<int> level) {
    std::string name = "GameLevel-";
    char part[40];
    if (level) {
        std::snprintf(part, sizeof part, "Pack%d-", packOrLevel);
        name += part;
    }
    std::snprintf(part, sizeof part, "Level%d", level ? *level : packOrLevel);
    setScreenName(name + part);
}

// Returns the multiples of step up to and including maxValue, in the ascending order segmentLabel
// relies on: (10, 35) gives 10, 20, 30, and (10, 5) gives an empty list.
std::vector<double> MVAnalytics::buildSegments(double step, double maxValue) {
    std::vector<double> bounds;
    // Written as a negation so that a NaN step is turned away as well.
    if (!(step > 0)) return bounds;  // a step that never grows would never end
    for (double i = 1;; ++i) {
        // Multiplying afresh, instead of adding step each time, keeps rounding errors from piling
        // up along the list.
        const double bound = i * step;
        if (bound > maxValue) break;
        bounds.push_back(bound);
    }
    return bounds;
}

std::string MVAnalytics::formatBound(double bound) {
    char text[40];
    // Fourteen significant digits hide binary rounding noise: 3 * 0.1 is printed as "0.3", and 10
    // as "10" without decimals.
    std::snprintf(text, sizeof text, "%.14g", bound);
    return text;
}

// Each bound belongs to the bucket above it. With 10, 20, 30: 5 gives "<10", 10 gives "10~20", 20
// gives "20~30", and 30 or more gives ">30". The bounds must ascend, since the first one greater
// than the value decides.
std::optional<std::string> MVAnalytics::segmentLabel(const std::vector<double>& segments, double value) {
    if (segments.empty()) return std::nullopt;
    if (value < segments.front()) return "<" + formatBound(segments.front());
    for (std::size_t i = 1; i < segments.size(); ++i) {
        if (value < segments[i]) return formatBound(segments[i - 1]) + "~" + formatBound(segments[i]);
    }
    return ">" + formatBound(segments.back());
}

void MVAnalytics::sendSegmentedValueHit(const mv::Value& category, const mv::Value& action,
                                        const std::vector<double>& segments, double value) {
    // An empty list has no bucket: the hit still goes out with its value, unlabelled.
    const std::optional<std::string> label = segmentLabel(segments, value);
    // The exact value goes along with its bucket: 12 in the segments 10, 20 is sent as label
    // "10~20" with value 12.
    sendEventHit(category, action, label ? mv::Value(*label) : mv::Value(), value);
}

void MVAnalytics::sendErrorHit(const std::string& description) {
    tracker_->call("sendErrorHit", {description});
}

// Fetches the shared table, creating it on first use, so whoever comes first, this facade or
// another module, both work on the same one. It is looked up anew each time and not cached, so a
// table replaced later is noticed.
mv::TablePtr eventLogHandle(platform::Engine& engine) {
    const std::string name(kEventLogGlobal);
    mv::TablePtr handle = engine.globals().table(name);
    if (!handle) {
        handle = mv::table();
        engine.globals().set(name, handle);
    }
    return handle;
}

void MVAnalytics::logEvent(const std::string& name, const mv::TablePtr& parameters) {
    // A function in the handle takes precedence, which lets another module redirect the events.
    // The early return keeps an event from being logged twice; the facade's own log is called
    // directly only while the handle has no such function.
    const mv::Value through = eventLogHandle(engine_)->get("logEvent");
    if (through.isFunction()) {
        through(mv::Value(name), parameters ? mv::Value(parameters) : mv::Value());
        return;
    }
    eventLog_->logEvent(name, parameters);
}

// Unlike storeEntry, this has a default: a missing store, or one flagged neither google nor
// amazon, counts as "Apple".
std::string MVAnalytics::installLabel(const mv::TablePtr& store) {
    if (store && store->boolean("google")) return "Google";
    if (store && store->boolean("amazon")) return "Amazon";
    return "Apple";
}

void MVAnalytics::installCheck() {
    // Only now is the settings store there: it was still loading when this module loaded.
    const auto settings = MVSettingsFile::of(engine_);
    // Without a settings store the mark could not be kept, so no hit is sent; otherwise every
    // start would report an install.
    if (!settings || settings->read(kLoggedInstall).truthy()) return;
    // The hit goes out before the mark is written, so an interruption between the two repeats the
    // hit at a later start and does not mark an install that was never reported.
    sendEventHit("MV-General", "Install", installLabel(engine_.globals().get("MVStore").tableOr(nullptr)));
    (void)settings->write(kLoggedInstall, true);
}

void MVAnalytics::onSettingsDocument(const platform::HttpReply& reply) {
    // A failed or empty reply leaves the tracker's sample rate as it is; so does a document that
    // is not a table, but without a message.
    if (reply.isError || reply.response.empty()) {
        platform::print(engine_, "MVAnalytics :: Error ::  Download of analytics information failed");
        return;
    }
    const std::optional<mv::Value>& document = reply.json;
    if (!document || !document->isTable()) return;
    const mv::Value rate = document->table()->get("sampleRate");
    if (rate.isNil()) {
        // A valid document that names no rate means full sampling, and this replaces whatever rate
        // the tracker had.
        setSampleRate(100);
        return;
    }
    // A rate the tracker could not use (not a percentage) leaves its own in force.
    if (rate.isNumber() && rate.number() >= 0 && rate.number() <= 100) setSampleRate(rate.number());
}

// To be called once per instance, because each call adds another error listener. Without a
// property id there is no tracker id, install check or sample rate, but the error listener and the
// event log are still set up.
void MVAnalytics::start(const mv::TablePtr& config) {
    const mv::TablePtr store = engine_.globals().get("MVStore").tableOr(nullptr);
    if (config && config->has("propertyId")) {
        const mv::Value propertyId = storeEntry(config->table("propertyId"), store);
        // The flags are tested again because an empty propertyId may mean an unknown store or a
        // missing entry. A known store gets its tracker call in both cases, an unknown one gets
        // none.
        if (store && (store->boolean("google") || store->boolean("apple") || store->boolean("amazon")))
            tracker_->call("newTracker", {propertyId});

        const std::weak_ptr<MVAnalytics> weak = std::static_pointer_cast<MVAnalytics>(shared_from_this());
        // The zero delay moves the check out of this module's loading, when the settings store may
        // not be there yet. Without timers the check is left out.
        if (const TimersPtr timers = timersOf(engine_)) {
            timers->start(0, mv::Value([weak](mv::Args) {
                              if (const auto self = weak.lock()) self->installCheck();
                          }));
        }

        const std::string url = config->string("url");
        const auto onReply = [weak](const platform::HttpReply& reply) {
            if (const auto self = weak.lock()) self->onSettingsDocument(reply);
        };
        if (url.empty()) {
            // No address is configured: the request fails as an unreachable host would.
            engine_.defer([onReply] {
                // Deferred so that the reply arrives after start() has returned, as a real one
                // would. isError alone selects the failure branch; the response text is not looked
                // at.
                platform::HttpReply reply;
                reply.isError = true;
                reply.response = "no address";
                onReply(reply);
            });
        } else {
            // decodeJson is needed because onSettingsDocument reads the parsed document and not
            // the response text.
            engine_.http().request(platform::HttpRequest{.url = url, .decodeJson = true}, onReply);
        }
    } else {
        platform::print(engine_, "MVAnalytics:: WARNING :: Analytics configuration not found");
    }

    // The runtime keeps the listener, so a strong pointer here would keep the facade alive along
    // with it.
    const std::weak_ptr<MVAnalytics> weak = std::static_pointer_cast<MVAnalytics>(shared_from_this());
    engine_.runtime().addEventListener("unhandledError", mv::Value([weak](mv::Args args) {
                                           const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
                                           const auto self = weak.lock();
                                           if (self && event)
                                               self->sendErrorHit(event->string("errorMessage"));
                                           // Not handled here: whoever stops on it still does.
                                       }));

    // The event-log service: the facade keeps its own, and offers it through the program-wide handle
    // unless another module has set the handle already.
    if (choosesEventLog_) {
        // Replaces the empty log the constructor put in place when it was given none.
        eventLog_ = startEventLog(config, store);
    } else if (config && config->has("flurry")) {
        // A log handed to the constructor is kept and merely initialised, and only when the
        // configuration has a key for this store.
        const mv::Value key = storeEntry(config->table("flurry"), store);
        if (key.isString()) eventLog_->init(key.string());
    }
    // This has to come after eventLog_ has its final value: the functions below capture that very
    // object weakly, and bound to the earlier empty log they would drop events once it was
    // replaced. Only logEvent is tested, so an init set on its own is overwritten.
    if (const mv::TablePtr handle = eventLogHandle(engine_); !handle->get("logEvent").isFunction()) {
        std::weak_ptr<EventLogService> service = eventLog_;
        handle->set("init", mv::Value([service](mv::Args a) {
                        if (auto s = service.lock()) s->init(mv::arg(a, 0).stringOr(""));
                    }));
        handle->set("logEvent", mv::Value([service](mv::Args a) {
                        if (auto s = service.lock())
                            s->logEvent(mv::arg(a, 0).stringOr(""), mv::arg(a, 1).tableOr(nullptr));
                    }));
    }
}

// Returns a log in every case, an empty one where no service can be used, because the callers use
// eventLog_ without a null check.
std::shared_ptr<EventLogService> MVAnalytics::startEventLog(const mv::TablePtr& config,
                                                            const mv::TablePtr& store) {
    requireLibrary(engine_, "MVDevices");
    const mv::TablePtr where = engine_.globals().table("platform");
    // A simulator has no event-log service; a device and this desktop offer the platform's.
    if (where && where->boolean("simulator")) return std::make_shared<EmptyEventLog>();
    const mv::TablePtr service = platform::eventLogService(engine_).tableOr(nullptr);
    // Tested before the service itself, so a missing configuration is reported even where there is
    // no service, while a missing service alone passes silently.
    if (!config || !config->has("flurry")) {
        platform::print(engine_,
                        "MVAnalytics :: Warning :: No flurry configuration found, loading empty module");
        return std::make_shared<EmptyEventLog>();
    }
    if (!service) return std::make_shared<EmptyEventLog>();
    auto log = std::make_shared<PlatformEventLog>(service);
    // Without the store's key the service is not initialised, yet it still takes the events.
    const mv::Value key = storeEntry(config->table("flurry"), store);
    if (key.isString()) log->init(key.string());
    return log;
}

namespace {

// Runs when the module is loaded, and the value it returns is the facade itself.
const platform::RegisterModule registration("mvlibrary.MVAnalytics", [](platform::Engine& engine) {
    const mv::TablePtr configMV = engine.globals().get("configMV").tableOr(nullptr);
    std::shared_ptr<AnalyticsTracker> tracker;
    if (configMV && configMV->boolean("debug")) {
        tracker = std::make_shared<DebugConsoleTracker>(engine);
    } else {
        tracker = MVGoogleAnalytics::of(engine);
        // The facade calls its tracker without a null check, so an object must stand here even
        // when there is no shared one.
        if (!tracker) tracker = std::make_shared<MVGoogleAnalytics>(nullptr);
    }
    // The null event log tells start() to choose one itself.
    auto analytics = std::make_shared<MVAnalytics>(engine, std::move(tracker), nullptr);
    // A configuration that is not a table arrives as null, which start() answers with a warning.
    analytics->start(requireConfig(engine, "MVAnalyticsConfig").tableOr(nullptr));
    return mv::Value(analytics);
});

}  // namespace

}  // namespace mvlibrary
