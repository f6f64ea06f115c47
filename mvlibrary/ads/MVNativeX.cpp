/*
 * Turns requests for a placement into plug-in calls and the plug-in's events back into state. A
 * placement enters the queue through fetch, startFetch hands one at a time to the plug-in on a
 * timer, and the answer returns through the listener record to onEvent, which marks it ready and
 * releases the next fetch. showInterstitial reads that mark. init has to run first, since
 * pluginCall does nothing until plugin_ is set.
 */
#include "mvlibrary/ads/MVNativeX.h"

#include "mvlibrary/ads/AdsDocument.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeModules.h"
#include "platform/time/Timers.h"

namespace mvlibrary::ads {

namespace {

mv::TablePtr options(const std::string& placement) {
    return mv::record({{"placement", placement}});
}

}  // namespace

mv::Value MVNativeX::pluginCall(std::string_view operation, std::vector<mv::Value> args) {
    if (!plugin_) return {};
    const mv::Value fn = plugin_->get(std::string(operation));
    if (!fn.isFunction()) return {};
    return fn.call(mv::Args(args.data(), args.size()));
}

mv::TablePtr MVNativeX::listenerRecord() {
    if (listener_) return listener_;
    // The adapter owns this record, so the callbacks hold the adapter weakly; a strong pointer
    // would form a cycle and keep both alive.
    const std::weak_ptr<MVNativeX> weak = std::static_pointer_cast<MVNativeX>(shared_from_this());
    listener_ = mv::table();
    for (const char* name : {"adloaded", "adshown", "addismissed", "adexpired"}) {
        const std::string n = name;
        listener_->set(n, mv::Value([weak, n](mv::Args args) {
                           if (auto self = weak.lock()) self->onEvent(n, mv::arg(args, 0).tableOr(nullptr));
                       }));
    }
    return listener_;
}

std::optional<bool> MVNativeX::init(const mv::TablePtr& params, Action, Action close) {
    const mv::Value appId = params ? params->get("appId") : mv::Value();
    // Thrown before any member changes, so a failed init leaves the earlier close function and
    // plug-in in place.
    if (appId.isNil()) throw ConfigurationError("MVNativeX requires appId");
    close_ = std::move(close);
    const mv::TablePtr listener = listenerRecord();
    listener->set("didCloseCallback",
                  close_ ? mv::Value([close = close_](mv::Args) { close(); }) : mv::Value());
    auto& natives = engine_.nativeModules();
    if (!plugin_) {
        // The desktop offers no plug-in: an empty one stands in, given the replacement fetch below.
        plugin_ =
            natives.isAvailable(kPlugin) ? natives.load(std::string(kPlugin)).tableOr(nullptr) : nullptr;
        if (!plugin_) plugin_ = mv::table();
    }
    pluginCall("init", {mv::Value(kProvider), appId, mv::Value(listener)});
    // Tested after the plug-in's own init, so a fetch it installs there is kept. On a repeated
    // init the replacement is found here and stays.
    if (!plugin_->get("fetch").isFunction()) {
        const std::weak_ptr<MVNativeX> weak = std::static_pointer_cast<MVNativeX>(shared_from_this());
        plugin_->set(
            "fetch", mv::Value([weak](mv::Args) {
                auto self = weak.lock();
                if (!self) return;
                // The failed event names no placement, so onEvent marks nothing ready but still
                // clears fetching_ and lets the queue move on.
                self->engine_.timers().start(
                    0, mv::Value([weak](mv::Args) {
                        if (auto s = weak.lock())
                            s->onEvent("adloaded", mv::record({{"name", "adloaded"}, {"isError", true}}));
                    }));
            }));
    }
    return std::nullopt;
}

bool MVNativeX::hasAdReady(const std::string& placement) const {
    const auto it = ready_.find(placement);
    return it != ready_.end() && it->second;
}

// Cached in a row, placements a, b and c go out as a, c, b: a starts at once, b and c wait behind
// fetching_, and each answer takes the newest one.
void MVNativeX::startFetch() {
    if (fetching_ || queue_.empty()) return;
    fetching_ = true;
    const std::string placement = queue_.back();
    queue_.pop_back();
    const std::weak_ptr<MVNativeX> weak = std::static_pointer_cast<MVNativeX>(shared_from_this());
    engine_.timers().start(
        0, mv::Value([weak, placement](mv::Args) {
            if (auto self = weak.lock())
                self->pluginCall("fetch", {mv::Value("interstitial"), mv::Value(options(placement))});
        }));
}

void MVNativeX::fetch(const std::string& placement) {
    queue_.push_back(placement);
    startFetch();
}

void MVNativeX::refetch(const std::string& placement) {
    if (const auto it = cacheEnabled_.find(placement); it != cacheEnabled_.end() && it->second)
        fetch(placement);
}

void MVNativeX::cacheScreen(const std::string& screenTag) {
    cacheEnabled_[screenTag] = true;
    fetch(screenTag);
}

void MVNativeX::showInterstitial(const std::string& screenTag, InterstitialAnswer answer) {
    // Read once before the answer runs, so the answer given and the branch taken below agree even
    // if the callback changes the state.
    const bool ready = hasAdReady(screenTag);
    // The answer is the manager's; an error inside it must not stop the adapter.
    try {
        if (answer) answer(ready);
    } catch (...) {
    }
    if (ready) {
        pluginCall("show", {mv::Value("interstitial"), mv::Value(options(screenTag))});
    } else {
        fetch(screenTag);
    }
}

void MVNativeX::onEvent(const std::string& name, const mv::TablePtr& event) {
    const mv::Value response = event ? event->get("response") : mv::Value();
    const std::string placement = response.isString() ? response.string() : std::string();
    if (name == "adloaded") {
        if (!(event && event->get("isError").truthy()) && !placement.empty()) ready_[placement] = true;
        // Cleared on failure too, otherwise one failed load would block the queue for good.
        fetching_ = false;
        if (!showing_) startFetch();
    } else if (name == "adshown") {
        showing_ = true;
        ready_.erase(placement);
    } else if (name == "addismissed") {
        // Cleared before the close function runs, so code called from it sees no ad on screen.
        showing_ = false;
        try {
            if (close_) close_();
        } catch (...) {
        }
        refetch(placement);
        // Covers a placement that is not renewed while others wait; if refetch has just started
        // one, fetching_ makes this a no-op.
        startFetch();
    } else if (name == "adexpired") {
        ready_.erase(placement);
        refetch(placement);
    }
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVPluginWrappers.MVNativeX",
                                            [](platform::Engine& engine) {
                                                return mv::Value(std::make_shared<MVNativeX>(engine));
                                            });
}  // namespace

}  // namespace mvlibrary::ads
