/*
 * Decides whether a request for a full-screen ad goes ahead and which network serves it. A request
 * passes the screen's rule, the call count and the lock in `waiting_`, then a network is drawn by
 * weight and asked from a timer. Its answer comes back through `answered`, which frees the lock
 * and on failure schedules `backfill`; that re-enters `showInterstitial` with a fixed key until a
 * network loads or none is left. Networks should be added before the screen rules, because rules
 * attach their overrides and caching to networks already registered.
 */
#include "mvlibrary/ads/MVInterstitial.h"

#include "mvlibrary/ads/AdsDocument.h"
#include "mvlibrary/core/MVMath.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/time/Clock.h"
#include "platform/time/Timers.h"

#include <algorithm>
#include <limits>

namespace mvlibrary::ads {

namespace {
// This key skips both the default list and the network table. As it is not a default, a screen
// uses it only when its rule names it.
constexpr std::string_view kHtmlInterstitial = "html_interstitial";
constexpr std::string_view kHtmlInterstitialModule = "MVAds.MVInterstitialHTML";
}  // namespace

// Serves both as the set of accepted keys and as the network list of a rule that names none. Its
// order matters in `backfill`, where ties go to the later key.
const std::vector<std::string>& MVInterstitial::defaultNetworks() {
    static const std::vector<std::string> keys = {
        "chartboost", "playhaven",  "revmob",  "mopub",    "revmob_native",     "vungle",
        "mmedia",     "jumptap",    "smaato",  "applovin", "dummyInterstitial", "inmobi",
        "adx",        "mobilecore", "nativex", "leadbolt"};
    return keys;
}

std::optional<std::string> MVInterstitial::getNetworkModule(std::string_view key) {
    if (key == kHtmlInterstitial) return std::string(kHtmlInterstitialModule);
    const auto& keys = defaultNetworks();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) return std::nullopt;
    const auto entry = adNetworkEntry(key);
    if (!entry) return std::nullopt;
    return std::string(entry->module);
}

// Minus infinity makes the time since the last attempt infinite, so the first request cannot fall
// within a cut-off.
MVInterstitial::MVInterstitial(platform::Engine& engine)
    : engine_(engine), lastAttempt_(-std::numeric_limits<double>::infinity()) {
    // This entry must stay in the map: `ruleFor` falls back to it with `at`, which throws if it is
    // missing. A cut-off of -1 never blocks, since elapsed time is not below it.
    rules_[std::string(kDefaultScreen)] = ScreenRule{0.3, true, defaultNetworks(), -1, false};
    if (const auto file = MVTableToFile::of(engine_)) {
        const mv::Value saved = file->readRecord(std::string(kFileName));
        // The count continues from the saved one, so calls skipped at the start are counted across
        // runs, not per run.
        if (const auto n = document::number(saved.tableOr(nullptr), "showCount")) showCount_ = *n;
    }
}

std::shared_ptr<MVInterstitial> MVInterstitial::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAds.MVInterstitial").as<MVInterstitial>();
}

void MVInterstitial::post(std::string_view signal) {
    NotificationCentre::defaultCentre(engine_)->notify(mv::Value(signal));
}

void MVInterstitial::registerNetwork(const std::string& key, std::shared_ptr<AdNetworkModule> module,
                                     double weight, double backfill, bool cache) {
    // Replaces the whole registration, including its per-screen overrides, which start empty
    // again.
    networks_[key] = Registration{std::move(module), weight, backfill, cache, {}};
}

void MVInterstitial::addNetwork(const mv::TablePtr& entry) {
    if (debug_) {
        platform::print(
            engine_, "MVInterstitial :: Warning :: Interstitial in Debug Mode, will load only Dummy Module");
        return;
    }
    const auto key = document::text(entry, "name");
    if (!document::flag(entry, "enabled", false) || !key) return;
    const auto path = getNetworkModule(*key);
    if (!path) return;
    const auto module = loadAdNetworkModule(engine_, *path);
    if (!module) {
        platform::print(engine_, "MVAds :: Warning :: Couldn't load module for network \t" + *key);
        return;
    }
    // The module keeps these functions and this object keeps the module; a strong pointer here
    // would form a cycle that never frees either.
    const std::weak_ptr<MVInterstitial> weak = std::static_pointer_cast<MVInterstitial>(shared_from_this());
    try {
        (void)module->init(
            document::record(entry, "networkParams"),
            [weak] {
                if (const auto self = weak.lock()) self->post(kMVInterstitialClickedEvent);
            },
            [weak] {
                if (const auto self = weak.lock()) self->post(kMVInterstitialClosedEvent);
            });
    } catch (const ConfigurationError& e) {
        platform::print(engine_, e.what());
        return;
    }
    // Without a weight a network is never drawn, yet the default priority of 1 still makes it a
    // backfill.
    registerNetwork(*key, module, document::numberOf(entry, {"interstitialWeight", "weight"}, 0),
                    document::numberOf(entry, {"interstitialBackfillPriority"}, 1),
                    document::flag(entry, "cache", false));
}

void MVInterstitial::addScreensInfo(const mv::TablePtr& rules) {
    if (!rules) return;
    rules->forEach([this](const mv::Value& tagValue, const mv::Value& ruleValue) {
        const mv::TablePtr info = ruleValue.tableOr(nullptr);
        if (!tagValue.isString() || !info) return;
        const std::string tag = tagValue.string();
        // Each rule is built from defaults and replaces the tag's previous one entirely; nothing
        // carries over. The probability defaults to 1, not to the 0.3 of the built-in default
        // rule.
        ScreenRule rule;
        rule.probability = document::numberOf(info, {"prob"}, 1);
        rule.enabled = document::flag(info, "enabled", true);
        rule.networks = defaultNetworks();
        rule.cutOff = cutOffTimer_;
        if (const mv::TablePtr list = info->table("networks")) {
            // A given list replaces the defaults, so an empty one leaves the screen without
            // networks.
            rule.networks.clear();
            for (const mv::Value& item : list->items()) {
                std::string key;
                if (item.isString()) {
                    key = item.string();
                } else if (const mv::TablePtr named = item.tableOr(nullptr)) {
                    const auto name = document::text(named, "name");
                    if (!name) continue;
                    key = *name;
                    if (auto it = networks_.find(key); it != networks_.end()) {
                        // Both values are optional, and one left out falls back to the network's
                        // general value. An entry for a network not yet registered still joins the
                        // list, but its override is dropped.
                        it->second.overrides[tag] =
                            Override{document::number(named, "interstitialWeight"),
                                     document::number(named, "interstitialBackfillPriority")};
                    }
                } else {
                    continue;
                }
                // A repeated key keeps its first place, so it cannot enter the draw twice.
                if (std::find(rule.networks.begin(), rule.networks.end(), key) == rule.networks.end())
                    rule.networks.push_back(key);
            }
        }
        // The flag is kept beside the -1 so that a later `setConfiguration` does not put the
        // general cut-off back.
        if (document::flag(info, "ignoreCutOff", false)) {
            rule.ignoreCutOff = true;
            rule.cutOff = -1;
        }
        for (const std::string& key : rule.networks) {
            const auto it = networks_.find(key);
            if (it != networks_.end() && it->second.cache && it->second.module)
                it->second.module->cacheScreen(tag);
        }
        rules_[tag] = std::move(rule);
    });
}

// The cut-off is in seconds and is written into the existing rules as well, so settings may arrive
// before or after the screens.
void MVInterstitial::setConfiguration(const mv::TablePtr& settings) {
    cutOffTimer_ = document::numberOf(settings, {"cutOffTimer"}, -1);
    showAfterCalls_ = document::numberOf(settings, {"showAfterCalls"}, 0);
    // A rule that ignores the cut-off keeps ignoring it.
    for (auto& [tag, rule] : rules_)
        rule.cutOff = rule.ignoreCutOff ? -1 : cutOffTimer_;
}

void MVInterstitial::setDebugMode(bool on) {
    // Set before the module is loaded: even if loading fails, requests without a fixed key offer
    // only the placeholder and real networks are not drawn.
    debug_ = on;
    if (!on) return;
    const auto module = loadAdNetworkModule(engine_, "MVAds.MVDummyInterstitial");
    if (!module) {
        platform::print(engine_, "MVAds :: Warning :: Couldn't load module for network \tdummyInterstitial");
        return;
    }
    const std::weak_ptr<MVInterstitial> weak = std::static_pointer_cast<MVInterstitial>(shared_from_this());
    (void)module->init(
        mv::table(),
        [weak] {
            if (const auto self = weak.lock()) self->post(kMVInterstitialClickedEvent);
        },
        [weak] {
            if (const auto self = weak.lock()) self->post(kMVInterstitialClosedEvent);
        });
    registerNetwork("dummyInterstitial", module, 100, 1, false);
}

const MVInterstitial::ScreenRule* MVInterstitial::rule(const std::string& tag) const {
    const auto it = rules_.find(tag);
    return it == rules_.end() ? nullptr : &it->second;
}

const MVInterstitial::ScreenRule& MVInterstitial::ruleFor(const std::string& name) const {
    if (const ScreenRule* r = rule(name)) return *r;
    return rules_.at(std::string(kDefaultScreen));
}

double MVInterstitial::weightFor(const Registration& r, const std::string& name) const {
    const auto it = r.overrides.find(name);
    return it != r.overrides.end() && it->second.weight ? *it->second.weight : r.weight;
}

double MVInterstitial::backfillFor(const Registration& r, const std::string& name) const {
    const auto it = r.overrides.find(name);
    return it != r.overrides.end() && it->second.backfillPriority ? *it->second.backfillPriority
                                                                  : r.backfillPriority;
}

// Saved on each call. A failed write is ignored and costs only the count kept for the next run.
void MVInterstitial::count() {
    showCount_ += 1;
    if (const auto file = MVTableToFile::of(engine_))
        (void)file->write(mv::Value(mv::record({{"showCount", showCount_}})), std::string(kFileName));
}

// Handles two kinds of call. Without a key it is a fresh request: it is counted, tested against
// probability and cut-off, and drawn by weight. With a key, as `backfill` calls it, those steps
// are skipped, but the enabled flag, the skipped calls and the lock still apply.
void MVInterstitial::showInterstitial(const std::optional<std::string>& tag,
                                      const std::optional<std::string>& networkKey) {
    const std::string name = tag ? *tag : std::string(kDefaultScreen);
    // A copy: a network's answer may replace the rules while this runs.
    const ScreenRule rule = ruleFor(name);
    // Counted before any test, so requests on disabled screens and requests that are later ignored
    // count too.
    if (!networkKey) count();
    if (!rule.enabled) return;
    // With `showAfterCalls_` at 3 and a count starting from 0, calls 1 to 3 stop here and the
    // fourth goes on.
    if (showCount_ <= showAfterCalls_) {
        platform::print(engine_, "MVAds :: WARNING :: Still skipping calls");
        return;
    }
    // One request is out at a time; a second is dropped, not queued.
    if (!waiting_.empty()) {
        platform::print(engine_, "MVAds :: WARNING :: Already waiting for an interstitial, ignoring call");
        return;
    }
    mv::TablePtr candidates = mv::table();
    if (networkKey) {
        candidates->append(mv::Value(mv::record({{"number", *networkKey}, {"freq", 1}})));
    } else {
        // With a probability of 0.3, draws below 0.3 go on and the others end the request. This
        // comes before the time is stored, so a lost draw does not start a new cut-off.
        if (engine_.random().next() >= rule.probability) return;
        const double now = engine_.clock().nowMs() / 1000;
        // Measured from the last attempt, whether or not an ad appeared. With a cut-off of 60 and
        // an attempt at second 100, second 159 is refused and second 160 passes.
        if (now - lastAttempt_ < rule.cutOff) return;
        lastAttempt_ = now;
        if (debug_) {
            candidates->append(mv::Value(mv::record({{"number", "dummyInterstitial"}, {"freq", 1}})));
        } else {
            for (const std::string& key : rule.networks) {
                const auto it = networks_.find(key);
                if (it == networks_.end()) continue;
                const double weight = weightFor(it->second, name);
                // A weight of 0 keeps a network out of the draw only; it can still serve as a
                // backfill.
                if (weight > 0)
                    candidates->append(mv::Value(mv::record({{"number", key}, {"freq", weight}})));
            }
        }
    }
    std::string chosen;
    if (candidates->length() == 0) {
        platform::print(engine_,
                        "MVAds :: Warning :: Trying to display interstitial with no network enabled");
        return;
    } else if (candidates->length() == 1) {
        chosen = candidates->items().front().table()->string("number");
    } else {
        chosen = math::drawNumberFromDistribution(candidates, engine_.random()).stringOr("");
    }
    // Stops an unregistered key before the lock is taken; otherwise the lock would block further
    // requests until the wait ran out.
    if (networks_.find(chosen) == networks_.end()) return;
    ask(name, chosen);
}

void MVInterstitial::ask(const std::string& name, const std::string& key) {
    // Locked now, not when the timer below fires, so a second request made in between is already
    // refused.
    waiting_.insert(key);
    const std::weak_ptr<MVInterstitial> weak = std::static_pointer_cast<MVInterstitial>(shared_from_this());
    // A network that never answers frees the manager after the wait.
    const auto wait = engine_.timers().start(kWaitMs, mv::Value([weak](mv::Args) {
                                                 if (const auto self = weak.lock()) self->waiting_.clear();
                                             }));
    // Asking from a timer lets `showInterstitial` return before the network can answer. `backfill`
    // depends on this: it notes the key after the call, and an earlier answer would clear the list
    // too soon. The wait timer is passed along so that the answer can cancel it.
    engine_.timers().start(0, mv::Value([weak, name, key, wait](mv::Args) {
                               const auto self = weak.lock();
                               if (!self) return;
                               const auto it = self->networks_.find(key);
                               if (it == self->networks_.end() || !it->second.module) return;
                               // This copy keeps the module alive through the call even if its
                               // registration is replaced meanwhile.
                               const std::shared_ptr<AdNetworkModule> module = it->second.module;
                               module->showInterstitial(name, [weak, name, key, wait](bool loaded) {
                                   if (const auto s = weak.lock()) s->answered(name, key, wait, loaded);
                               });
                           }));
}

void MVInterstitial::answered(const std::string& name, const std::string& key,
                              const std::shared_ptr<platform::EngineTimer>& wait, bool loaded) {
    // Read before the key is erased below. A failure that arrives after the wait ran out finds no
    // lock and starts no backfill, while a late success is still announced.
    const bool stillWaited = waiting_.count(key) > 0;
    if (!loaded && stillWaited) {
        const std::weak_ptr<MVInterstitial> weak =
            std::static_pointer_cast<MVInterstitial>(shared_from_this());
        // Delayed because the lock is released only at the end of this method; a direct call to
        // `backfill` would be refused as already waiting.
        engine_.timers().start(1, mv::Value([weak, name, key](mv::Args) {
                                   if (const auto self = weak.lock()) self->backfill(name, key);
                               }));
    }
    if (loaded) {
        backfills_.clear();
        post(kMVWillBlockUI);
    }
    // Left running, this timer would later clear the lock of whichever request is out by then.
    engine_.timers().cancel(wait);
    waiting_.erase(key);
}

// Picks the lowest priority above 0 among the screen's registered networks, leaving out the one
// that just failed and those in `backfills_`. With priorities a 2, b 1, c 1 in list order, c is
// chosen. Each step adds a key that was not in the list, so a run of failures comes to an end.
void MVInterstitial::backfill(const std::string& name, const std::string& failed) {
    const ScreenRule rule = ruleFor(name);
    std::optional<std::string> best;
    double bestPriority = 0;
    for (const std::string& key : rule.networks) {
        if (key == failed) continue;
        const auto it = networks_.find(key);
        if (it == networks_.end()) continue;
        if (std::find(backfills_.begin(), backfills_.end(), key) != backfills_.end()) continue;
        const double priority = backfillFor(it->second, name);
        if (!(priority > 0)) continue;
        // Ties go to the later key of the list.
        if (!best || priority <= bestPriority) {
            best = key;
            bestPriority = priority;
        }
    }
    if (!best) {
        // Emptied when nobody is left, so that the next failed request can use the same backfills
        // again.
        backfills_.clear();
        return;
    }
    showInterstitial(name, *best);
    backfills_.push_back(*best);
}

// Reaches the networks registered at this moment; the value is not stored here for ones added
// later.
void MVInterstitial::interstitialEnabled(bool enabled) {
    for (const auto& [key, registration] : networks_)
        if (registration.module) registration.module->interstitialEnabled(enabled);
}

namespace {
// The object has to be held by a shared pointer, because `addNetwork`, `ask` and other methods
// call `shared_from_this`.
const platform::RegisterModule registration("mvlibrary.MVAds.MVInterstitial", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVInterstitial>(engine));
});
}  // namespace

}  // namespace mvlibrary::ads
