#pragma once
// The banner rotation: keeps one 320 x 50 banner ad on screen by drawing a network by weight, giving
// it 15 s to answer, falling back by backfill priority when it fails and replacing a loaded banner by
// a fresh draw after the cycling period; and the host of the web-banner plug-ins, whose ads it shows
// in a web popup.
//
// One request is out at a time: the network asked holds the one lock (`waiting`, or `canceled` once
// the banner is no longer wanted) and a request made meanwhile is queued, one deep. A loaded answer is
// handled at once, a failure or a time-out 1 ms later, each with the lock state read on arrival; an
// answer that finds no lock is late and leaves the time-out of the request that is out armed.
//
// Web-banner plug-ins are outside components, looked up under "MVAds.MVMediation.<key>": an object of
// the class below or a record {init(self, params), requestAd(self)} (the desktop platform's, over the
// service host). A plug-in reads the program-wide record `MediationHost`, fetches one ad on `requestAd` and
// answers with the runtime event "mediatedAdResponse". Its page is written to "webview.html" in the
// temporary folder; the popup loads only "file://" addresses inside that folder, and hands web and
// mail links to the system 10 ms later.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "mvlibrary/core/MVNativeInfo.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
class EngineTimer;
}  // namespace platform

namespace mvlibrary::ads {

// A web-banner plug-in: set up with the entry's "networkParams", then one ad per `requestAd`, each
// answered by one runtime event "mediatedAdResponse" {available, source, htmlContent, imageUrl, adUrl}.
class WebBannerPlugin : public mv::Object {
public:
    std::string_view typeName() const override { return "WebBannerPlugin"; }
    virtual void init(const mv::TablePtr& networkParams) = 0;
    virtual void requestAd() = 0;
};

inline constexpr std::string_view kMediatedAdResponse = "mediatedAdResponse";
// Where a plug-in's module is looked up, before its key.
inline constexpr std::string_view kWebBannerPluginPrefix = "MVAds.MVMediation.";

// The viewport tag of the ad pages for a device.
std::string viewportMetaTag(const nativeinfo::NativeInputs& device);
// The style rules of a web banner's page.
std::string webBannerStyle();
// The style put into a page: before the last "</style>" after a text/css style tag, else as a new
// style element before the last "</head>", else the page unchanged.
std::string insertWebBannerStyle(const std::string& page, const std::string& style);
// The page of an image ad, its link and image address escaped for the attributes.
std::string imageAdPage(const std::string& viewport, const std::string& adUrl, const std::string& imageUrl);
// Whether a "file://" address names a file inside the folder (its query and fragment aside); a web
// popup of an ad loads no other local file.
bool fileUrlInside(std::string_view url, const std::string& folder);
// A text fit to stand inside an attribute or element: & < > " ' as character references.
std::string escapeHtml(std::string_view text);

class MVBanner final : public mv::Object {
public:
    static constexpr double kWidth = 320, kHeight = 50;
    static constexpr double kTimeoutMs = 15000;
    static constexpr std::string_view kPageName = "webview.html";

    enum class Lock { Waiting, Canceled };

    struct Registration {
        std::shared_ptr<AdNetworkModule> module;  // a network module, or
        std::shared_ptr<WebBannerPlugin> plugin;  // a plug-in
        double weight = 0;
        double backfillPriority = 1;
    };

    // Takes the user-agent text once, and makes `MediationHost`.
    explicit MVBanner(platform::Engine& engine);
    ~MVBanner() override;
    std::string_view typeName() const override { return "MVBanner"; }
    static std::shared_ptr<MVBanner> of(platform::Engine& engine);

    void addNetwork(const mv::TablePtr& entry);
    // A request: the key, or none for a fresh draw.
    void showBanner(const std::optional<std::string>& key = std::nullopt);
    void hideBanner();
    void setBannerPosition(double x, double y);
    void setAnchorPoint(std::optional<BannerAnchor> anchor) { anchor_ = anchor; }
    // "cyclingPeriod" in seconds, else 30.
    void setConfiguration(const mv::TablePtr& settings);
    void setDebugMode(bool on);
    // An answer of a network: loaded or not, for its key (empty: the current network).
    void answer(bool loaded, const std::string& key);

    static const std::vector<std::string>& getAvailableNetworks();
    // The module path of a network-module key, or none.
    static std::optional<std::string> getNetworkModule(std::string_view key);
    static bool isPluginKey(std::string_view key);

    // What the plug-ins read: clientIPAddress, PLATFORM_IOS, PLATFORM_ANDROID, getPlatform,
    // getUserAgentString, viewportMetaTagForPlatform (also the global of that name).
    const mv::TablePtr& mediationHost() const { return host_; }

    const std::map<std::string, Registration>& networks() const { return networks_; }
    const std::map<std::string, Lock>& locks() const { return locks_; }
    const std::optional<std::string>& queued() const { return queued_; }
    const std::vector<std::string>& backfillList() const { return backfills_; }
    const std::string& currentNetwork() const { return current_; }
    double cyclingPeriod() const { return cyclingPeriod_; }
    bool active() const { return active_; }
    bool hidden() const { return hidden_; }
    bool debugMode() const { return debug_; }
    // The web popup on screen, or 0.
    std::int64_t webPanel() const { return webView_ ? panel_ : 0; }
    double x() const { return x_; }
    double y() const { return y_; }
    const std::optional<BannerAnchor>& anchor() const { return anchor_; }

private:
    std::string draw();
    void request(const std::string& key);
    void backfill();
    void lateFailure();
    void failed(const std::string& network, Lock state);
    void onAdResponse(const mv::TablePtr& event);
    void showPage(const std::string& page, double x, double y);
    bool linkRequested(const mv::TablePtr& event);
    void startListening();

    platform::Engine& engine_;
    std::string userAgent_;
    mv::TablePtr host_;
    mv::Value platformValue_;  // nil until the first plug-in registers
    mv::Value adListener_;     // the "mediatedAdResponse" listener, once a plug-in registered
    std::map<std::string, Registration> networks_;
    std::map<std::string, Lock> locks_;
    std::optional<std::string> queued_;
    std::vector<std::string> backfills_;
    std::string current_;
    double cyclingPeriod_ = 30;
    std::shared_ptr<platform::EngineTimer> cycleTimer_, timeoutTimer_;
    bool active_ = false, webView_ = false, hidden_ = true, debug_ = false;
    std::int64_t panel_ = 0;
    double x_ = 0, y_ = 0;
    std::optional<BannerAnchor> anchor_;
};

}  // namespace mvlibrary::ads
