/*
 * Obtains an HTML page for a full-screen ad and shows it in a web panel above a dark veil. init
 * keeps the request's parameters and must come first, since fetch yields no page without an
 * address. Pages travel from fetch through store into one temporary file, which display opens;
 * cacheScreen stops after storing, so that a later showInterstitial can go straight to display.
 * The close button and a followed link both end in dismiss, which takes the views down before it
 * reports. Callbacks hold the module weakly, so a reply that arrives after its destruction is
 * dropped unanswered.
 */
#include "mvlibrary/ads/MVInterstitialHTML.h"

#include "mvlibrary/ads/AdsDocument.h"
#include "mvlibrary/ads/MVBanner.h"
#include "mvlibrary/ads/MVDummyInterstitial.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"
#include "platform/device/SystemInfo.h"
#include "platform/display/DisplayFactory.h"
#include "platform/io/Files.h"
#include "platform/time/Timers.h"

#include <algorithm>
#include <cctype>

namespace mvlibrary::ads {

// The carriage returns go in first, so the second pass encodes them like other bytes: "a b&"
// followed by a line break becomes "a+b%26%0D%0A".
std::string encodeQueryValue(std::string_view value) {
    std::string lines;
    for (const char c : value) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : lines) {
        // Where char is signed, a byte above 127 would be negative and index outside kHex. As
        // unsigned, 0xC3 splits into 12 and 3 and gives "%C3".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The checks come before the first assignment, so a refused entry leaves the parameters kept
// earlier unchanged.
std::optional<bool> MVInterstitialHTML::init(const mv::TablePtr& params, Action click, Action close) {
    const auto url = document::text(params, "requestUrl");
    if (!url || url->empty()) throw ConfigurationError("MVInterstitialHTML requires requestUrl");
    // The document may name any host for its page, but only a web address.
    std::string scheme = url->substr(0, url->find(':'));
    // Schemes are compared in lower case, so "HTTPS" passes too. Without a colon the whole text
    // lands in scheme and the next test refuses it.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (url->find("://") != scheme.size() || (scheme != "http" && scheme != "https"))
        throw ConfigurationError("MVInterstitialHTML requires an http or https requestUrl");
    url_ = *url;
    post_ = document::text(params, "requestType").value_or("") == "POST";
    params_ = document::record(params, "requestParams");
    click_ = std::move(click);
    close_ = std::move(close);
    return std::nullopt;
}

// Each pair ends in "&", the last one included: a parameter "size" of "a b" gives "size=a+b&" in a
// GET and "size=a b&" in a POST. Names go out unencoded in both.
platform::HttpRequest MVInterstitialHTML::pageRequest() const {
    platform::HttpRequest request;
    std::string pairs;
    if (params_) {
        params_->forEach([&](const mv::Value& key, const mv::Value& value) {
            const std::string name = key.toString();
            const std::string text = value.toString();
            pairs += name + "=" + (post_ ? text : encodeQueryValue(text)) + "&";
        });
    }
    if (post_) {
        request.method = "POST";
        request.url = url_;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "text/html"}};
        request.body = pairs;
        return request;
    }
    // An address that already has a query takes the pairs after it.
    std::string separator = "?";
    // An address ending in "page" gets "?", "page?a=1" gets "&", and "page?" or "page?a=1&" gets
    // nothing, since its last character already separates.
    if (const auto q = url_.find('?'); q != std::string::npos)
        separator = (url_.back() == '?' || url_.back() == '&') ? "" : "&";
    request.url = url_ + separator + pairs;
    return request;
}

std::string MVInterstitialHTML::pagePath() const {
    return engine_.folders().path(std::string(kPageName), platform::Folder::Temporary);
}

// With no address kept, done runs before fetch returns; otherwise it runs from the HTTP reply. It
// is not called at all once the module is gone, so callers can't count on it for clean-up.
void MVInterstitialHTML::fetch(std::function<void(std::optional<std::string>)> done) {
    if (url_.empty()) {
        done(std::nullopt);
        return;
    }
    const std::weak_ptr<MVInterstitialHTML> weak =
        std::static_pointer_cast<MVInterstitialHTML>(shared_from_this());
    engine_.http().request(pageRequest(), [weak, done = std::move(done)](const platform::HttpReply& reply) {
        if (!weak.lock()) return;
        // A server's error page is no ad.
        const bool ok =
            !reply.isError && reply.status >= 200 && reply.status < 300 && !reply.response.empty();
        done(ok ? std::optional<std::string>(reply.response) : std::nullopt);
    });
}

bool MVInterstitialHTML::store(const std::string& page) {
    if (const platform::IoStatus status = platform::files::writeAtomically(pagePath(), page); !status) {
        platform::print(engine_,
                        "MVInterstitialHTML :: Error :: the page could not be written: " + status.reason);
        return false;
    }
    return true;
}

// The tag is ignored: one page serves every screen. A failed fetch or write also clears cached_,
// so the next show asks the server again even if an older page file remains.
void MVInterstitialHTML::cacheScreen(const std::string&) {
    const std::weak_ptr<MVInterstitialHTML> weak =
        std::static_pointer_cast<MVInterstitialHTML>(shared_from_this());
    fetch([weak](std::optional<std::string> page) {
        auto self = weak.lock();
        if (!self) return;
        self->cached_ = page && self->store(*page);
    });
}

// The answer tells whether a page was obtained, not whether it is on screen. While enabled_ is
// false, its initial value, the answer can be true with nothing displayed, so
// interstitialEnabled(true) has to come before the request.
void MVInterstitialHTML::showInterstitial(const std::string&, InterstitialAnswer answer) {
    // A stored page whose file has gone is fetched again rather than shown as an empty popup.
    if (cached_ && !platform::files::exists(pagePath())) cached_ = false;
    if (cached_) {
        platform::print(engine_, "Loading from cache");
        if (answer) answer(true);
        if (enabled_) display();
        return;
    }
    platform::print(engine_, "Requesting new ad");
    const std::weak_ptr<MVInterstitialHTML> weak =
        std::static_pointer_cast<MVInterstitialHTML>(shared_from_this());
    fetch([weak, answer = std::move(answer)](std::optional<std::string> page) {
        auto self = weak.lock();
        if (!self) return;
        if (!page) {
            if (answer) answer(false);
            return;
        }
        if (answer) answer(true);
        if (self->store(*page) && self->enabled_) self->display();
    });
}

void MVInterstitialHTML::display() {
    platform::print(engine_, "---- Displaying ----");
    // Views of an earlier display go first; otherwise the new id would overwrite panel_ and the
    // old panel could no longer be closed.
    removeViews();
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    auto& displayTree = engine_.display();
    auto layer = displayTree.newGroup();
    // The rectangle is placed by its centre: a left edge of 0 and a width of 320 give x = 160.
    auto veil = displayTree.newRect(s.screenLeft + s.screenWidth / 2, s.screenTop + s.screenHeight / 2,
                                    s.screenWidth, s.screenHeight, layer.get());
    veil->setFillColor({0, 0, 0, 0.5});
    veil->addEventListener("touch", mv::Value([](mv::Args) { return true; }));
    veil->addEventListener("tap", mv::Value([](mv::Args) { return true; }));
    const std::weak_ptr<MVInterstitialHTML> weak =
        std::static_pointer_cast<MVInterstitialHTML>(shared_from_this());
    // The offset of 22 equals kInset, which puts the button at the panel's top-right corner.
    makePlaceholderCloseButton(engine_, *layer, s.screenRight - 22, s.screenTop + 22, [weak] {
        if (auto self = weak.lock()) self->dismiss(false);
    });
    layer_ = layer;
    // A 320 by 480 screen starting at 0, 0 gives a panel at 22, 22 that measures 276 by 436.
    const mv::TablePtr frame = mv::record({{"x", s.screenLeft + kInset},
                                           {"y", s.screenTop + kInset},
                                           {"width", s.screenWidth - 2 * kInset},
                                           {"height", s.screenHeight - 2 * kInset},
                                           {"hasBackground", true}});
    // The name and folder given here must lead to the same file as pagePath, which store has just
    // written or showInterstitial has found.
    panel_ = engine_.nativeUI().openWebPanel(std::string(kPageName),
                                             std::string(platform::folderName(platform::Folder::Temporary)),
                                             frame, [weak](const mv::TablePtr& event) {
                                                 const auto self = weak.lock();
                                                 return self ? self->linkRequested(event) : false;
                                             });
}

// True lets the panel go on with the event, false stops it. Events other than links pass.
bool MVInterstitialHTML::linkRequested(const mv::TablePtr& event) {
    if (!event || event->string("type") != "link") return true;
    const std::string url = event->string("url");
    if (url.rfind("file://", 0) == 0)
        return fileUrlInside(url, engine_.folders().path(platform::Folder::Temporary));
    const std::weak_ptr<MVInterstitialHTML> weak =
        std::static_pointer_cast<MVInterstitialHTML>(shared_from_this());
    platform::Engine& engine = engine_;
    // dismiss closes the very panel whose callback is running, so it waits for a timer. The engine
    // is captured separately because the address is opened even if the module has gone or the
    // button has closed the ad meanwhile.
    engine_.timers().start(10, mv::Value([weak, &engine, url](mv::Args) {
                               if (auto self = weak.lock()) self->dismiss(true);
                               engine.services().openUrl(url);
                           }));
    return false;
}

void MVInterstitialHTML::removeViews() {
    if (auto layer = interstitial()) layer->removeSelf();
    layer_.reset();
    if (panel_ != 0) engine_.nativeUI().closeWebPanel(panel_);
    panel_ = 0;
}

void MVInterstitialHTML::dismiss(bool clicked) {
    // A second close (the button after a link, say) finds nothing on screen and reports nothing.
    if (!interstitial() && panel_ == 0) return;
    removeViews();
    // The views are already gone and the function is copied, so the report may request another ad
    // or replace the callbacks without disturbing this call.
    const Action report = clicked ? click_ : close_;
    if (report) report();
}

// A layer can still be referenced after it has left the display, so a successful lock alone
// doesn't prove that it is on screen.
std::shared_ptr<platform::Group> MVInterstitialHTML::interstitial() const {
    auto layer = layer_.lock();
    return layer && layer->alive() ? layer : nullptr;
}

namespace {
const platform::RegisterModule
    registration("mvlibrary.MVAds.MVInterstitialHTML", [](platform::Engine& engine) {
        return mv::Value(std::make_shared<MVInterstitialHTML>(engine));
    });
}  // namespace

}  // namespace mvlibrary::ads
