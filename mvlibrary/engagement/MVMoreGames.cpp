/*
 * Shows a page of further games, either through the ads module's own network or in a web panel
 * under a title bar built here. open() blocks the back key, announces the page and picks one of
 * the two ways. Links in the web panel go through handleLink(), which can let them load, close the
 * page or pass them to the store application. close() removes the panel and posts the closed
 * notification, and the listener set by open() answers that by releasing the back key.
 */
#include "mvlibrary/engagement/MVMoreGames.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/ui/MVBackKeyListeners.h"
#include "mvlibrary/ui/MVUI.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"
#include "platform/display/DisplayFactory.h"

#include <utility>

namespace mvlibrary {

namespace {

constexpr const char* kCloseButtonImage = "mvlibrary/MVAssets/MVClose_button.png";

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr() stops at the end of the text, so a text shorter than the prefix compares unequal
    // and needs no length test.
    return text.substr(0, prefix.size()) == prefix;
}

// "http://host" or "https://host" at the start of `url`.
bool onWebHost(std::string_view url, std::string_view host) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (startsWith(url, scheme) && startsWith(url.substr(scheme.size()), host)) return true;
    }
    return false;
}

mv::Value adsFacade(platform::Engine& engine) {
    // By name: the ads stand above nothing this module needs, and a build without them has no network.
    if (!engine.modules().exists(libPath(engine) + "MVAds")) return {};
    return requireLibrary(engine, "MVAds");
}

}  // namespace

MVMoreGames::MVMoreGames(platform::Engine& engine) : engine_(engine) {
    // Existence is tested before requiring, so a game without this configuration gets a warning
    // and an empty record. That record keeps config_ non-null for the url lookup in open().
    if (engine_.modules().exists(libConfigPath(engine_) + "MVMoreGamesConfig"))
        config_ = requireConfig(engine_, "MVMoreGamesConfig").tableOr(nullptr);
    if (!config_) {
        platform::print(engine_, "WARNING : MVMoreGamesConfig not found");
        config_ = mv::table();
    }
    // The result is dropped on purpose: the call makes the ads module load now, and later uses ask
    // for it again.
    adsFacade(engine_);
}

std::shared_ptr<MVMoreGames> MVMoreGames::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVMoreGames").as<MVMoreGames>();
}

bool MVMoreGames::hasMoreGamesNetwork() {
    const mv::TablePtr ads = adsFacade(engine_).tableOr(nullptr);
    const mv::Value has = ads ? ads->get("hasMoreGamesNetwork") : mv::Value();
    // A missing ads module, a missing function and a false answer all count as having no network.
    return has.isFunction() && has().truthy();
}

void MVMoreGames::open(std::optional<std::string> address) {
    // A second page over the first could never be closed: the first one's view would stay.
    if (isOpen()) return;
    const auto centre = NotificationCentre::defaultCentre(engine_);
    const auto backKeys = MVBackKeyListeners::of(engine_);

    // A listener that still waits for a closed notification is kept, so the same wait is not
    // registered twice.
    if (closedListener_.isNil() && centre) {
        // The listener is held by the centre as well, and a strong pointer in it would keep this
        // object alive for as long as it is registered.
        std::weak_ptr<MVMoreGames> self = std::static_pointer_cast<MVMoreGames>(shared_from_this());
        closedListener_ = mv::Value([self](mv::Args) {
            const auto games = self.lock();
            if (!games) return;
            platform::Engine& engine = games->engine_;
            // Deregistering needs the very value that was registered, so it has to come before the
            // field is cleared. The cleared field lets the next open() register anew.
            if (const auto c = NotificationCentre::defaultCentre(engine))
                c->deregister(kMoreGamesClosedNotification, games->closedListener_);
            games->closedListener_ = mv::Value();
            if (const auto keys = MVBackKeyListeners::of(engine)) keys->removeBackKeyBlocker();
        });
        centre->registerListener(kMoreGamesClosedNotification, closedListener_);
    }
    if (backKeys) backKeys->addBackKeyBlocker();
    // The notification and the analytics event come before the choice of page, so they are sent
    // for the network's page as well as for the web panel.
    if (centre) centre->notify(mv::Value(std::string(kMoreGamesOpenedNotification)));
    if (const auto analytics = MVAnalytics::of(engine_))
        analytics->sendEventHit("MV-General", "Opened More Games");

    // With a network the ads module shows its own page, and no group or web panel is made here, so
    // an address passed in is not used.
    if (hasMoreGamesNetwork()) {
        const mv::TablePtr ads = adsFacade(engine_).tableOr(nullptr);
        if (const mv::Value show = ads ? ads->get("showMoreGames") : mv::Value(); show.isFunction()) show();
        return;
    }

    // An address from the caller wins over the configured one, even when it is an empty text.
    std::string url = address ? *address : config_->string("url");
    const mv::TablePtr store = engine_.globals().table("MVStore");
    // The suffix begins with "&" and so continues a query that the address already has: "page?a=1"
    // becomes "page?a=1&store=amz".
    if (store && store->boolean("amazon")) url += "&store=amz";
    build(url);
}

void MVMoreGames::build(const std::string& address) {
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    platform::DisplayFactory& display = engine_.display();
    group_ = display.newGroup();

    // The rectangle is placed by its centre: a left edge of 0 and a width of 320 give x = 160.
    auto background = display.newRect(s.screenLeft + s.screenWidth / 2, s.screenTop + s.screenHeight / 2,
                                      s.screenWidth, s.screenHeight, group_.get());
    background->setFillColor(0, 0, 0);
    background->isHitTestable = true;
    // Answering true marks touches and taps as handled, so they do not reach the objects beneath
    // the page.
    background->addEventListener("touch", mv::Value([](mv::Args) { return true; }));
    background->addEventListener("tap", mv::Value([](mv::Args) { return true; }));

    const auto ui = MVUI::of(engine_);
    if (ui) {
        auto title = ui->newLabel(mv::record({
            {"bounds", mv::list({s.screenLeft, s.screenTop + 23, s.screenWidth, 20})},
            {"text", "More Games"},
            {"font", "Helvetica-Bold"},
            {"size", 20},
            {"textColor", mv::list({255, 255, 255, 255})},
            {"shadow", true},
            {"shadowOffSetY", -1},
        }));
        group_->insert(title);
    }

    std::weak_ptr<MVMoreGames> self = std::static_pointer_cast<MVMoreGames>(shared_from_this());
    // The panel leaves a 44 unit bar for the title and the close button, and its height shrinks by
    // the same amount so that it ends at the screen's bottom. With top 0 and height 480 it starts
    // at 44 and is 436 high.
    const mv::TablePtr frame = mv::record({{"x", s.screenLeft},
                                           {"y", s.screenTop + 44},
                                           {"width", s.screenWidth},
                                           {"height", s.screenHeight - 44}});
    // The panel gets the answer of handleLink() for each event, or false once this object is gone.
    webView_ = engine_.nativeUI().openWebPanel(address, "", frame, [self](const mv::TablePtr& event) {
        const auto games = self.lock();
        return games && event && games->handleLink(event);
    });

    // Without the UI module the page has neither title nor close button, and it is then closed by
    // a link or by a call to close().
    if (ui) {
        auto closeButton = ui->newButton(mv::record({
            {"defaultSrc", kCloseButtonImage},
            {"defaultX", 44},
            {"defaultY", 44},
            {"overSrc", kCloseButtonImage},
            {"overX", 44},
            {"overY", 44},
            {"id", "closeBtn"},
            {"emboss", true},
            {"onPress", mv::Value([](mv::Args) { return true; })},
            {"onRelease", mv::Value([self](mv::Args) {
                 if (const auto games = self.lock()) games->close();
                 return true;
             })},
        }));
        // 22 is half of the button's 44, so a button placed by its centre sits flush in the upper
        // right corner of the bar.
        closeButton->x = s.screenRight - 22;
        closeButton->y = s.screenTop + 22;
        group_->insert(closeButton);
    }
}

bool MVMoreGames::handleLink(const mv::TablePtr& event) {
    // An event with an error code is handled first. Code -999 ends here and leaves the page open,
    // while any other code closes it after one second, with an alert before that only for -1009.
    // The address is still examined afterwards.
    if (const mv::Value code = event->get("errorCode"); code.isNumber()) {
        const double c = code.number();
        if (c == -1009) engine_.nativeUI().showAlert("Error", event->string("errorMessage"), {"Ok"}, {});
        if (c == -999) return false;
        closeLater(1000);
    }
    const std::string url = event->string("url");
    if (startsWith(url, "vexa:close")) {
        // The one millisecond delay lets this handler return to the panel before the panel is
        // closed.
        closeLater(1);
        return false;
    }
    // The App Store form is tried first, and the Play Store form only when that gives nothing. A
    // link that fits neither is left for the panel to load.
    std::optional<std::string> storeApp = appStoreAppLink(url);
    if (!storeApp) storeApp = playStoreAppLink(url);
    if (storeApp) {
        closeLater(1);
        engine_.nativeUI().openStoreLink(*storeApp);
        return false;
    }
    return true;
}

void MVMoreGames::closeLater(double ms) {
    const auto timers = timersOf(engine_);
    // Without timers the page closes at once, since otherwise it would stay open.
    if (!timers) return close();
    std::weak_ptr<MVMoreGames> self = std::static_pointer_cast<MVMoreGames>(shared_from_this());
    // The timer holds a weak pointer and does nothing when the object is gone. If the page has
    // been closed meanwhile, close() returns at its first test.
    timers->start(ms, mv::Value([self](mv::Args) {
                      if (const auto games = self.lock()) games->close();
                  }));
}

void MVMoreGames::close() {
    // This test also keeps the closed notification from being posted a second time for the same
    // page.
    if (!isOpen()) return;
    engine_.nativeUI().closeWebPanel(webView_);
    webView_ = 0;
    if (group_) group_->removeSelf();
    group_.reset();
    // The notification comes last, when the panel and the group are already gone. The listener
    // from open() relies on it to remove the back key blocker.
    if (const auto centre = NotificationCentre::defaultCentre(engine_))
        centre->notify(mv::Value(std::string(kMoreGamesClosedNotification)));
}

std::optional<std::string> MVMoreGames::appStoreAppLink(std::string_view url) {
    const std::string apps = "itms-apps://" + std::string(kAppStoreHost) + "/";
    if (!onWebHost(url, kAppStoreHost) && !startsWith(url, apps)) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < url.size();) {
        const std::string_view rest = url.substr(i);
        if (startsWith(rest, "http://")) {
            out += "itms-apps://";
            i += 7;
        } else if (startsWith(rest, "https://")) {
            out += "itms-apps://";
            i += 8;
        } else {
            out += url[i++];
        }
    }
    return out;
}

std::optional<std::string> MVMoreGames::playStoreAppLink(std::string_view url) {
    if (!onWebHost(url, kPlayStorePath) && !startsWith(url, "market://")) return std::nullopt;
    // The id has to be the first query parameter, because the search includes the question mark.
    // Without it there is no application to name, and handleLink() treats the link as an ordinary
    // one.
    const auto at = url.find("?id=");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = url.substr(at + 4);
    return "market://details?id=" + std::string(rest.substr(0, rest.find('?')));
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVMoreGames", [](platform::Engine& engine) {
    // The notification module is loaded before the object is made, as opening and closing the page
    // both post on the default centre.
    requireLibrary(engine, "MVNotification");
    return mv::Value(std::make_shared<MVMoreGames>(engine));
});

}  // namespace

}  // namespace mvlibrary
