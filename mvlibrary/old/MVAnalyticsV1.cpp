/*
 * Turns analytics hits into single-name events and prepares the event-log handle that the whole
 * program shares. The constructor does the preparation in a fixed order: it gives the handle its
 * `init` and `logEvent`, starts it with the store's key, listens for unhandled errors and finally
 * replaces `logEvent` with a printing or a guarded function. The sending methods keep no state of
 * their own; they fold their arguments into a name and look `logEvent` up in the handle at the
 * moment of the call, so they go through the replacement.
 */
#include "mvlibrary/old/MVAnalyticsV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/EventLog.h"

namespace mvlibrary {

namespace {

// The name is passed as a C string; that works because the view covers a whole literal, which ends
// in a null character.
const platform::RegisterModule registration(MVAnalyticsV1::kModuleName.data(), [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVAnalyticsV1>(engine));
});

// A callable that ignores its arguments, so callers of the handle need no special case where there
// is no service.
mv::Value nothing() {
    return mv::Value([](mv::Args) {});
}

// The key of the build's store at the configuration's top level; nil with no store named.
bool storeKey(platform::Engine& engine, const mv::TablePtr& config, mv::Value& key) {
    // False means that no store is flagged and the log is not started. True can still come with a
    // nil key, when the configuration or its field is absent.
    const mv::TablePtr store = engine.globals().table("MVStore");
    if (!store) return false;
    // The first flag that is set wins, in the order google, apple, amazon: a store record with
    // only `apple` true reads the configuration's "iOS" field.
    const char* field = store->boolean("google")   ? "android"
                        : store->boolean("apple")  ? "iOS"
                        : store->boolean("amazon") ? "amazon"
                                                   : nullptr;
    if (!field) return false;
    key = config ? config->get(field) : mv::Value();
    return true;
}

}  // namespace

MVAnalyticsV1::MVAnalyticsV1(platform::Engine& engine) : engine_(engine) {
    platform::print(engine, "Using old analytics !!!");

    requireLibrary(engine, "MVDevices");
    const mv::TablePtr handle = eventLogHandle(engine);
    const mv::TablePtr where = engine.globals().table("platform");
    const mv::Value service = where && (where->boolean("ios") || where->boolean("android"))
                                  ? platform::eventLogService(engine)
                                  : mv::Value();
    if (service.isTable()) {
        handle->set("init", service.table()->get("init"));
        handle->set("logEvent", service.table()->get("logEvent"));
    } else {
        handle->set("init", nothing());
        handle->set("logEvent", nothing());
    }

    const mv::TablePtr config = requireConfig(engine, "MVAnalyticsConfig").tableOr(nullptr);
    // The handle must have its `init` by now. A store without a key still starts the log, with
    // nil.
    if (mv::Value key; storeKey(engine, config, key)) {
        const mv::Value init = handle->get("init");
        if (init.isFunction()) init(key);
    }

    // Held weakly, so the listener does not keep the handle alive. It looks `logEvent` up when the
    // error arrives and so uses the function installed further down.
    std::weak_ptr<mv::Table> weakHandle = handle;
    engine.runtime().addEventListener(
        "unhandledError", mv::Value([weakHandle](mv::Args args) -> mv::Value {
            const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
            const auto h = weakHandle.lock();
            if (!event || !h) return {};
            const mv::Value log = h->get("logEvent");
            if (log.isFunction())
                log(mv::Value("vexaError"),
                    mv::Value(mv::record(
                        {{"error", event->get("errorMessage")}, {"stackTrace", event->get("stackTrace")}})));
            return {};
        }));

    const mv::TablePtr configMV = engine.globals().table("configMV");
    if (configMV && configMV->boolean("debug")) {
        // Events are printed from here on and no longer reach the function set above, although
        // `init` has already run.
        handle->set("logEvent", mv::Value([&engine](mv::Args a) {
                        platform::print(engine, mv::arg(a, 0).toString());
                        util::printTable(engine, mv::arg(a, 1));
                    }));
    } else {
        // Taken before the replacement: a wrapper that looked the function up in the handle would
        // call itself. `oldLogEvent` keeps the unguarded function reachable.
        const mv::Value own = handle->get("logEvent");
        handle->set("oldLogEvent", own);
        handle->set(
            "logEvent", mv::Value([own](mv::Args a) {
                // If logging "C-A" throws, "analyticsError" is logged with {event = "C-A"}; the
                // original parameters are left out of this second attempt.
                try {
                    if (own.isFunction()) own(mv::arg(a, 0), mv::arg(a, 1));
                } catch (const std::exception&) {
                    try {
                        own(mv::Value("analyticsError"), mv::Value(mv::record({{"event", mv::arg(a, 0)}})));
                    } catch (const std::exception&) {
                        // Logging the failure failed too: nothing more to do.
                    }
                }
            }));
    }
}

std::string MVAnalyticsV1::eventName(const mv::Value& category, const mv::Value& action,
                                     const mv::Value& label, const mv::Value& value) {
    mv::check(!category.isNil() && !action.isNil(),
              "ERROR : MVAnalytics : sendEventHit - category and action are required");
    // Numbers and texts are written differently, so each part goes through here.
    auto text = [](const mv::Value& v) {
        return v.isNumber() ? MVAnalytics::formatBound(v.number()) : v.toString();
    };
    std::string name = text(category) + "-" + text(action);
    // A nil part leaves no gap: "Game", "Win", no label and value 0 give "Game-Win-0", the value
    // standing where a label would.
    if (!label.isNil()) name += "-" + text(label);
    if (!value.isNil()) name += "-" + text(value);
    return name;
}

void MVAnalyticsV1::sendEventHit(const mv::Value& category, const mv::Value& action, const mv::Value& label,
                                 const mv::Value& value) {
    // The name is built first, so a missing category or action fails the check even when logging
    // does nothing.
    const std::string name = eventName(category, action, label, value);
    const mv::Value log = eventLogHandle(engine_)->get("logEvent");
    if (log.isFunction()) log(mv::Value(name));
}

void MVAnalyticsV1::sendSocialHit(const mv::Value& network, const mv::Value& action,
                                  const mv::Value& target) {
    // The network takes the category's place and the target the label's: "Net", "share" and "wall"
    // are logged as "Net-share-wall".
    sendEventHit(network, action, target);
}

}  // namespace mvlibrary
