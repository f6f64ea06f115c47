#pragma once
// The HTML interstitial (network key "html_interstitial"): fetches an HTML page from the address the
// ads document names and shows it full-screen in a web popup, under a veil that takes every touch and
// with a close button in the top-right corner.
//
// Network parameters: "requestUrl" (required), "requestType" ("POST" posts a form, anything else is a
// GET) and "requestParams" (names to values). A GET sends each value encoded for a query; a POST sends
// the values as they stand, since a server of that ad service reads them so. The page is written to
// "interstitialHTML.html" in the temporary folder before it is shown. Once a page was stored, every
// later request shows it again without fetching, unless the file has gone meanwhile.
//
// The popup loads only "file://" addresses inside the temporary folder; any other link closes the
// interstitial as clicked and, 10 ms later, goes to the system.

#include "mvlibrary/ads/AdNetworkModule.h"
#include "platform/display/Display.h"
#include "platform/io/Http.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary::ads {

// A value as a query expects it: each line break becomes a carriage return and a line break, then
// every byte other than an ASCII letter, digit or blank becomes "%XX" (upper-case hex), then every
// blank becomes "+".
std::string encodeQueryValue(std::string_view value);

class MVInterstitialHTML final : public AdNetworkModule {
public:
    static constexpr std::string_view kNetworkKey = "html_interstitial";
    static constexpr std::string_view kPageName = "interstitialHTML.html";
    // How far the popup lies inside each edge of the visible screen.
    static constexpr double kInset = 22;

    explicit MVInterstitialHTML(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVInterstitialHTML"; }

    // Keeps the parameters and the click and close functions; answers nothing. Without a
    // "requestUrl" the entry is refused.
    std::optional<bool> init(const mv::TablePtr& params, Action click = {}, Action close = {}) override;
    void showInterstitial(const std::string& screenTag, InterstitialAnswer answer) override;
    void interstitialEnabled(bool enabled) override { enabled_ = enabled; }
    void cacheScreen(const std::string& screenTag) override;

    // The request one fetch sends, from the kept parameters.
    platform::HttpRequest pageRequest() const;
    bool cached() const { return cached_; }
    // The veil and close button on screen, or null; the popup's id, 0 when none is open.
    std::shared_ptr<platform::Group> interstitial() const;
    std::int64_t webPanel() const { return panel_; }

private:
    // Fetches a page; `done` gets the page, or none when the fetch failed.
    void fetch(std::function<void(std::optional<std::string>)> done);
    // Writes the page file; false (and a printed reason) when it cannot be written.
    bool store(const std::string& page);
    std::string pagePath() const;
    void display();
    bool linkRequested(const mv::TablePtr& event);
    void dismiss(bool clicked);
    void removeViews();

    platform::Engine& engine_;
    std::string url_;
    bool post_ = false;
    mv::TablePtr params_;
    bool enabled_ = false;
    bool cached_ = false;
    Action click_, close_;
    std::weak_ptr<platform::Group> layer_;
    std::int64_t panel_ = 0;
};

}  // namespace mvlibrary::ads
