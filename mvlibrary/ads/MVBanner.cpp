/*
 * Chooses a banner network, asks it for an ad and follows the request until a banner is shown, has
 * failed or was cancelled. Networks are added first; showBanner then draws one by weight, and
 * request() locks it and starts a time-out. Network modules answer through a callback and draw
 * their own banner, while plug-ins answer through a runtime event whose content is written to a
 * page and opened in a web panel. Both paths meet in answer(), which starts cycling on success and
 * leads to a backfill on failure. While a lock is held, a new request is queued instead of sent.
 */
#include "mvlibrary/ads/MVBanner.h"

#include "mvlibrary/ads/AdsDocument.h"
#include "mvlibrary/core/MVDevices.h"
#include "mvlibrary/core/MVMath.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Files.h"
#include "platform/time/Clock.h"
#include "platform/time/Timers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace mvlibrary::ads {

namespace {

// A plug-in offered as a record {init(self, params), requestAd(self)}, as the platform's are.
class RecordPlugin final : public WebBannerPlugin {
public:
    explicit RecordPlugin(mv::TablePtr record) : record_(std::move(record)) {}
    void init(const mv::TablePtr& networkParams) override {
        // init is optional in the record, but requestAd is not: addNetwork wraps a record only
        // after finding that function in it.
        if (const mv::Value f = record_->get("init"); f.isFunction())
            f(mv::Value(record_), networkParams ? mv::Value(networkParams) : mv::Value());
    }
    void requestAd() override { record_->get("requestAd")(mv::Value(record_)); }

private:
    mv::TablePtr record_;
};

constexpr std::string_view kStyleTag = "<style type=\"text/css\">";
constexpr std::string_view kDummyBanner = "dummyBanner";

// Keys served by a network module. The key also needs an entry in adNetworkEntry before
// getNetworkModule gives a path.
const std::vector<std::string>& moduleKeys() {
    static const std::vector<std::string> keys = {"mopub",   "revmob", "revmob_native", "mmedia",
                                                  "jumptap", "smaato", "amazon",        "applovin",
                                                  "inmobi",  "adx",    "dummyBanner"};
    return keys;
}

// Keys served by a web banner plug-in, which delivers content through the mediated ad event
// instead of drawing a banner itself.
const std::vector<std::string>& pluginKeys() {
    static const std::vector<std::string> keys = {"mediated_inneractive", "mediated_tapit",
                                                  "mediated_customHtml", "mediated_houseads",
                                                  "mediated_inmobi"};
    return keys;
}

bool listed(const std::vector<std::string>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Whether the path lies inside the folder (not the folder itself, not beside it).
bool inside(const std::string& path, const std::string& folder) {
    // Normalising resolves ".." in the text of the path before comparing. For the folder /tmp/a,
    // the path /tmp/a/../b/x becomes /tmp/b/x, whose relative form ../b/x starts with ".." and is
    // rejected.
    const std::filesystem::path p = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path base = std::filesystem::path(folder).lexically_normal();
    if (!p.is_absolute() || !base.is_absolute()) return false;
    const std::filesystem::path rel = p.lexically_relative(base);
    // An empty result means no relative path could be formed, and "." is the folder itself.
    // /tmp/a/x against /tmp/a gives "x" and passes.
    return !rel.empty() && rel != "." && *rel.begin() != "..";
}

}  // namespace

// A URL that yields no file path counts as outside.
bool fileUrlInside(std::string_view url, const std::string& folder) {
    const auto path = platform::files::pathOfFileUrl(url);
    return path && inside(*path, folder);
}

std::string viewportMetaTag(const nativeinfo::NativeInputs& device) {
    if (device.platform.android) {
        return "<meta name=\"viewport\" content=\"width=320; initial-scale=1; minimum-scale=1; "
               "maximum-scale=2; user-scalable=0;\"/>";
    }
    if (device.platform.iPad) {
        // The scale is the inverse of contentScaleY, with 1 standing in when that is 0. A value of
        // 0.5 gives 2; 0.2 gives 5, which is above 4 and is halved to 2.5.
        double s = device.contentScaleY != 0 ? 1 / device.contentScaleY : 1;
        if (s > 4) s /= 2;
        char number[32];
        // Up to 14 significant digits are written without trailing zeros, so 2 prints as "2"; the
        // longest such number fits in the 32 characters.
        std::snprintf(number, sizeof number, "%.14g", s);
        const std::string n = number;
        return "<meta name=\"viewport\" content=\"width=320; initial-scale=" + n + "; minimum-scale=" + n +
               "; maximum-scale=" + n + "; user-scalable=0;\"/>";
    }
    return "<meta name=\"viewport\" content=\"width=320; user-scalable=0;\"/>";
}

std::string webBannerStyle() {
    return "#adContainer { width: 320; height: 50; display: table-cell; vertical-align: middle; } "
           "#adContainer img { max-width: 100%; max-height: 100%; display: block; margin: 0px auto; }";
}

// Adds the style to the end of an existing style block, or else in a new block at the end of the
// head. A page with neither place comes back unchanged.
std::string insertWebBannerStyle(const std::string& page, const std::string& style) {
    if (const std::size_t tag = page.find(kStyleTag); tag != std::string::npos) {
        const std::size_t close = page.rfind("</style>");
        // The last closing tag must follow the opening tag that was found; otherwise the text
        // would land outside the block, and the head is tried instead.
        if (close != std::string::npos && close >= tag + kStyleTag.size()) {
            std::string out = page;
            out.insert(close, style);
            return out;
        }
    }
    if (page.find("<head>") != std::string::npos) {
        const std::size_t close = page.rfind("</head>");
        if (close != std::string::npos) {
            std::string out = page;
            out.insert(close, std::string(kStyleTag) + style + "</style>");
            return out;
        }
    }
    return page;
}

// Each character is replaced in a single pass, so the ampersand of an entity just written is not
// escaped again: a&b' becomes a&amp;b&#39;.
std::string escapeHtml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Single quotes matter here because imageAdPage puts both URLs into single-quoted
        // attributes.
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The viewport goes in as it stands because it is markup already; the two URLs are plain text and
// are escaped.
std::string imageAdPage(const std::string& viewport, const std::string& adUrl, const std::string& imageUrl) {
    return "<html><head>" + viewport +
           "</head><body style=\"margin:0; padding:0;\"><div id=\"adContainer\"><a href='" +
           escapeHtml(adUrl) + "'><img src='" + escapeHtml(imageUrl) + "'/></a></div></body></html>";
}

MVBanner::MVBanner(platform::Engine& engine) : engine_(engine) {
    if (const auto info = requireLibrary(engine_, "MVNativeInfo").as<nativeinfo::NativeInfo>())
        userAgent_ = info->getUserAgent();
    // This record is published as a global for the plug-ins. Its functions capture the user agent
    // by value and the engine by reference, not the banner, so they do not depend on the banner's
    // lifetime. getPlatform is added later by startListening().
    host_ = mv::record({
        {"clientIPAddress", ""},
        {"PLATFORM_IOS", 0},
        {"PLATFORM_ANDROID", 1},
        {"getUserAgentString", mv::Value([agent = userAgent_](mv::Args) { return mv::Value(agent); })},
        {"viewportMetaTagForPlatform", mv::Value([&engine](mv::Args) {
             return mv::Value(viewportMetaTag(nativeinfo::nativeInputsOf(engine)));
         })},
    });
    engine_.globals().set("MediationHost", mv::Value(host_));
}

MVBanner::~MVBanner() {
    // The listener exists only once a plug-in key was added, so a banner that used network modules
    // alone has nothing to remove.
    if (!adListener_.isNil()) engine_.runtime().removeEventListener(kMediatedAdResponse, adListener_);
}

std::shared_ptr<MVBanner> MVBanner::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAds.MVBanner").as<MVBanner>();
}

// The list is built on the first call and then shared: the 11 module keys come first, followed by
// the 5 plug-in keys.
const std::vector<std::string>& MVBanner::getAvailableNetworks() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all = moduleKeys();
        all.insert(all.end(), pluginKeys().begin(), pluginKeys().end());
        return all;
    }();
    return keys;
}

std::optional<std::string> MVBanner::getNetworkModule(std::string_view key) {
    if (!listed(moduleKeys(), key)) return std::nullopt;
    const auto entry = adNetworkEntry(key);
    if (!entry) return std::nullopt;
    return std::string(entry->module);
}

bool MVBanner::isPluginKey(std::string_view key) {
    return listed(pluginKeys(), key);
}

void MVBanner::startListening() {
    // Each plug-in key added comes through here, and this test keeps the event from being
    // subscribed more than once.
    if (!adListener_.isNil()) return;
    // The platform value is known from the first plug-in on, before the plug-in loads.
    const bool android = devices::detectPlatform(devices::deviceProfileOf(engine_)).android;
    // The numbers match PLATFORM_ANDROID and PLATFORM_IOS in the host record, so a plug-in can
    // compare getPlatform() with them.
    platformValue_ = mv::Value(android ? 1 : 0);
    host_->set("getPlatform", mv::Value([value = platformValue_](mv::Args) { return value; }));
    // This needs an owning shared pointer, so listening could not start in the constructor.
    const std::weak_ptr<MVBanner> weak = std::static_pointer_cast<MVBanner>(shared_from_this());
    adListener_ = mv::Value([weak](mv::Args args) {
        const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
        if (const auto self = weak.lock(); self && event) self->onAdResponse(event);
        return false;
    });
    engine_.runtime().addEventListener(kMediatedAdResponse, adListener_);
}

void MVBanner::addNetwork(const mv::TablePtr& entry) {
    if (debug_) {
        platform::print(engine_, "MVBanner :: Warning :: Banner in Debug Mode, will load only Dummy Module");
        return;
    }
    if (!document::flag(entry, "enabled", false)) return;
    const std::string key = document::text(entry, "name").value_or("");
    const mv::TablePtr params = document::record(entry, "networkParams");
    const auto cannotLoad = [&] {
        platform::print(engine_, "Warning :: MVAds :: Couldn't load module for network \t" + key);
    };
    // The registration is filled in locally and stored at the very end, so an early return leaves
    // an earlier registration under the same key in place.
    Registration registration;
    if (const auto path = getNetworkModule(key)) {
        registration.module = loadAdNetworkModule(engine_, *path);
        if (!registration.module) return cannotLoad();
        try {
            (void)registration.module->init(params);
        } catch (const ConfigurationError& e) {
            platform::print(engine_, e.what());
            return;
        }
    } else if (isPluginKey(key)) {
        startListening();
        const std::string name = libPath(engine_) + std::string(kWebBannerPluginPrefix) + key;
        // An absent plug-in is asked about quietly before loading, so only the warning below shows.
        if (engine_.modules().exists(name)) {
            const mv::Value loaded = mvlibrary::require(engine_, name);
            // A plug-in may be a native object or a record. The record is wrapped only when the
            // native cast gave nothing, so the rest of the class sees one interface.
            registration.plugin = loaded.as<WebBannerPlugin>();
            if (const mv::TablePtr record = loaded.tableOr(nullptr);
                !registration.plugin && record && record->get("requestAd").isFunction())
                registration.plugin = std::make_shared<RecordPlugin>(record);
        }
        if (!registration.plugin) return cannotLoad();
        try {
            // A configuration error drops this network with a message, and the caller can go on
            // with the next entry. Other exceptions are not caught here.
            registration.plugin->init(params);
        } catch (const ConfigurationError& e) {
            platform::print(engine_, e.what());
            return;
        }
    } else {
        platform::print(engine_, "Warning :: MVAds :: Couldn't find module for network \t" + key);
        return;
    }
    // Without a weight the network gets 0 and draw() passes over it, but the default priority of 1
    // still lets backfill() pick it.
    registration.weight = document::numberOf(entry, {"bannerWeight", "weight"}, 0);
    registration.backfillPriority = document::numberOf(entry, {"bannerBackfillPriority"}, 1);
    networks_[key] = std::move(registration);
}

// The position is read when a banner is next requested or a page is opened; one already on screen
// is not moved.
void MVBanner::setBannerPosition(double x, double y) {
    x_ = x;
    y_ = y;
}

void MVBanner::setConfiguration(const mv::TablePtr& settings) {
    // The period is in seconds. A value of 0 or less turns cycling off, because answer() starts
    // the timer only above 0.
    cyclingPeriod_ = document::numberOf(settings, {"cyclingPeriod"}, 30);
}

void MVBanner::setDebugMode(bool on) {
    // The flag is set before the dummy module is loaded, so even if loading fails, addNetwork
    // refuses entries and request() asks for the dummy key.
    debug_ = on;
    if (!on) return;
    Registration registration;
    registration.module = loadAdNetworkModule(engine_, "MVAds.MVDummyBanner");
    if (!registration.module) {
        platform::print(engine_, "Warning :: MVAds :: Couldn't load module for network \tdummyBanner");
        return;
    }
    (void)registration.module->init(mv::table());
    registration.weight = 100;
    registration.backfillPriority = 1;
    networks_[std::string(kDummyBanner)] = std::move(registration);
}

std::string MVBanner::draw() {
    const mv::TablePtr distribution = mv::table();
    for (const auto& [key, r] : networks_)
        if (r.weight > 0) distribution->append(mv::Value(mv::record({{"number", key}, {"freq", r.weight}})));
    // With no weight above 0 this gives an empty name, which request() does not find and answers
    // with its warning.
    return math::drawNumberFromDistribution(distribution, engine_.random()).stringOr("");
}

// While a request is outstanding the wanted network is only noted, and a later call overwrites an
// earlier one. Without a key the draw happens now, not when the queue is served.
void MVBanner::showBanner(const std::optional<std::string>& key) {
    if (!locks_.empty()) {
        queued_ = key ? *key : draw();
        return;
    }
    request(key ? *key : draw());
}

void MVBanner::request(const std::string& key) {
    // In debug mode the key that was asked for or drawn is overridden, so networks added earlier
    // stay registered but are not requested.
    current_ = debug_ ? std::string(kDummyBanner) : key;
    const auto it = networks_.find(current_);
    if (it == networks_.end()) {
        platform::print(
            engine_,
            "MVAds :: Warning : Trying to display banner from unavailable network or no network enabled");
        return;
    }
    const std::string network = current_;
    // The lock and the time-out are in place before the network is called, because it may answer
    // inside that call and answer() needs both.
    locks_[network] = Lock::Waiting;
    const std::weak_ptr<MVBanner> weak = std::static_pointer_cast<MVBanner>(shared_from_this());
    // Silence for kTimeoutMs is treated exactly like a refusal by the network.
    timeoutTimer_ = engine_.timers().start(kTimeoutMs, mv::Value([weak, network](mv::Args) {
                                               if (const auto self = weak.lock())
                                                   self->answer(false, network);
                                           }));
    // Copies: an answer inside the call may replace the registration.
    const Registration registration = it->second;
    if (registration.plugin) {
        // Clearing hidden_ lets onAdResponse open the page when the content arrives. For a
        // plug-in, active_ is set only in showPage, once there is a panel to close.
        hidden_ = false;
        registration.plugin->requestAd();
    } else if (registration.module) {
        // This is set before the call so that a hide triggered from inside it reaches the module.
        active_ = true;
        registration.module->showBanner(x_, y_, anchor_, [weak](bool loaded, const std::string& answered) {
            if (const auto self = weak.lock()) self->answer(loaded, answered);
        });
    }
}

void MVBanner::answer(bool loaded, const std::string& key) {
    // An answer that names no network is credited to the one requested last.
    const std::string network = key.empty() ? current_ : key;
    const std::weak_ptr<MVBanner> weak = std::static_pointer_cast<MVBanner>(shared_from_this());
    const auto it = locks_.find(network);
    if (it == locks_.end()) {
        // Late: after its time-out, or a banner already on screen reporting again.
        if (loaded) {
            backfills_.clear();
            platform::print(engine_,
                            "MVBanner :: Warning :: Somehow reached an unreachable state (late response)");
        } else {
            // The hide runs from a timer, after the network's own callback has returned.
            engine_.timers().start(1, mv::Value([weak](mv::Args) {
                                       if (const auto self = weak.lock()) self->hideBanner();
                                   }));
        }
        return;
    }
    const Lock state = it->second;
    engine_.timers().cancel(timeoutTimer_);
    timeoutTimer_.reset();
    if (!loaded) {
        // The lock stays held until failed() runs, so requests made in between are queued. The
        // state is passed along because hideBanner() in failed() marks the lock as cancelled
        // before the state is looked at.
        engine_.timers().start(1, mv::Value([weak, network, state](mv::Args) {
                                   if (const auto self = weak.lock()) self->failed(network, state);
                               }));
        return;
    }
    backfills_.clear();
    if (state == Lock::Waiting) {
        locks_.erase(network);
        if (cyclingPeriod_ > 0) {
            // The period is turned into milliseconds, so 30 gives 30000. When the timer fires, the
            // old banner is hidden and a new draw is made, whose success starts the next period.
            cycleTimer_ = engine_.timers().start(cyclingPeriod_ * 1000, mv::Value([weak](mv::Args) {
                                                     const auto self = weak.lock();
                                                     if (!self) return;
                                                     self->hideBanner();
                                                     self->showBanner();
                                                 }));
        }
        return;
    }
    // The banner came after a hide: it leaves at once, and what was asked meanwhile is asked now.
    const std::optional<std::string> taken = queued_;
    queued_.reset();
    // The lock has to go before showBanner() below, which would otherwise just queue the request
    // again.
    locks_.erase(network);
    // The earlier hide found nothing on screen; a network module's banner is there now, so this hide
    // must reach it.
    if (const auto r = networks_.find(network); r != networks_.end() && r->second.module) {
        active_ = true;
        current_ = network;
    }
    hideBanner();
    // The queued key was copied out beforehand because hideBanner() clears the queue.
    if (taken) showBanner(*taken);
}

// Ends a refused or timed-out request. The queued key is saved before hideBanner() clears it, and
// the lock is erased before a new request is made.
void MVBanner::failed(const std::string& network, Lock state) {
    const std::optional<std::string> taken = queued_;
    queued_.reset();
    hideBanner();
    locks_.erase(network);
    // A banner asked for meanwhile goes ahead of a backfill. If the request was cancelled and
    // nothing is queued, no further network is tried.
    if (taken) {
        showBanner(*taken);
    } else if (state == Lock::Waiting) {
        backfill();
    }
}

void MVBanner::hideBanner() {
    // Locks are marked and not erased, because the networks still owe an answer; answer() then
    // takes a late banner down again.
    for (auto& [key, lock] : locks_)
        lock = Lock::Canceled;
    engine_.timers().cancel(cycleTimer_);
    cycleTimer_.reset();
    if (active_) {
        // An open web panel is closed first of all; the module is asked to hide only when there is
        // none.
        if (webView_) {
            engine_.nativeUI().closeWebPanel(panel_);
            webView_ = false;
            panel_ = 0;
        } else if (const auto it = networks_.find(current_); it != networks_.end() && it->second.module) {
            const std::shared_ptr<AdNetworkModule> module = it->second.module;
            module->hideBanner();
        }
    }
    active_ = false;
    hidden_ = true;
    // Hiding also withdraws a queued request, so callers that still want it must copy it first.
    queued_.reset();
}

// Picks the lowest priority above 0 among the networks not yet tried as a backfill, leaving out
// the one that just failed. With priorities 2, 1 and 0 the network with 1 is taken and the one
// with 0 is never considered; on a tie the first one met stays.
void MVBanner::backfill() {
    std::optional<std::string> best;
    double bestPriority = 0;
    for (const auto& [key, r] : networks_) {
        if (key == current_ || listed(backfills_, key) || !(r.backfillPriority > 0)) continue;
        if (!best || r.backfillPriority < bestPriority) {
            best = key;
            bestPriority = r.backfillPriority;
        }
    }
    if (!best) {
        // When no candidate is left the list is emptied, so the next failure starts a fresh round.
        backfills_.clear();
        return;
    }
    backfills_.push_back(*best);
    showBanner(*best);
}

void MVBanner::onAdResponse(const mv::TablePtr& event) {
    const std::string source = document::text(event, "source").value_or("");
    if (!event->get("available").truthy()) {
        answer(false, source);
        return;
    }
    // The lock is settled before the page is opened. If the request had been cancelled and nothing
    // was queued, answer() hides the banner, hidden_ is true and the content is dropped by the
    // next line.
    answer(true, source);
    if (hidden_) return;
    const BannerAnchor anchor = anchor_.value_or(BannerAnchor{});
    // The anchor is a share of the banner's size: with dx 0.5 the left edge lies half of kWidth to
    // the left of x_.
    const double x = x_ - anchor.dx * kWidth, y = y_ - anchor.dy * kHeight;
    std::string page;
    if (const auto html = document::text(event, "htmlContent")) {
        page = *html;
    } else {
        page = imageAdPage(viewportMetaTag(nativeinfo::nativeInputsOf(engine_)),
                           document::text(event, "adUrl").value_or(""),
                           document::text(event, "imageUrl").value_or(""));
    }
    showPage(insertWebBannerStyle(page, webBannerStyle()), x, y);
}

void MVBanner::showPage(const std::string& page, double x, double y) {
    auto& folders = engine_.folders();
    const std::string path = folders.path(std::string(kPageName), platform::Folder::Temporary);
    // A failed write returns before the open panel is touched, so a web banner already on screen
    // stays there.
    if (const platform::IoStatus status = platform::files::writeAtomically(path, page); !status) {
        platform::print(engine_,
                        "MVBanner :: Error :: the web banner's page could not be written: " + status.reason);
        return;
    }
    // One web banner at a time.
    if (webView_) engine_.nativeUI().closeWebPanel(panel_);
    // The file name is the same for each page, so the clock value in the query makes the address
    // differ once the clock has reached another whole number.
    const std::string url = std::string(kPageName) + "?" +
                            std::to_string(static_cast<long long>(std::floor(engine_.wallClock().now())));
    const mv::TablePtr frame = mv::record({{"x", x},
                                           {"y", y},
                                           {"width", kWidth},
                                           {"height", kHeight},
                                           {"hasBackground", false},
                                           {"autoCancel", false}});
    const std::weak_ptr<MVBanner> weak = std::static_pointer_cast<MVBanner>(shared_from_this());
    panel_ =
        engine_.nativeUI().openWebPanel(url, std::string(platform::folderName(platform::Folder::Temporary)),
                                        frame, [weak](const mv::TablePtr& event) {
                                            const auto self = weak.lock();
                                            // If the banner is gone by the time the panel asks,
                                            // the answer is false, as for a refused link.
                                            return self ? self->linkRequested(event) : false;
                                        });
    webView_ = true;
    active_ = true;
}

// The answer tells the panel whether to go on. Events other than links get true, file links get
// true only inside the temporary folder where the page is written, and other links are handed to
// the system with false.
bool MVBanner::linkRequested(const mv::TablePtr& event) {
    if (!event || event->string("type") != "link") return true;
    const std::string url = event->string("url");
    if (url.rfind("file://", 0) == 0)
        return fileUrlInside(url, engine_.folders().path(platform::Folder::Temporary));
    // The system takes web and mail addresses and refuses the rest.
    platform::Engine& engine = engine_;
    // The URL is opened after the panel has received its answer. The timer holds a copy of the URL
    // and the engine, so it works even if the banner has been destroyed by then.
    engine_.timers().start(10, mv::Value([&engine, url](mv::Args) { engine.services().openUrl(url); }));
    return false;
}

namespace {
// The banner is made as a shared object because its requests and timers take weak pointers to it.
const platform::RegisterModule registration("mvlibrary.MVAds.MVBanner", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVBanner>(engine));
});
}  // namespace

}  // namespace mvlibrary::ads
