#pragma once
// The more-games page: the maker's catalogue of other games, in the own screen of the ads' more-games
// network when the ads document registered one, otherwise as a full-screen page around a native web
// view of the configured address. While the page is open, store links become store-app links and
// close it, and the link "vexa:close" closes it; closing posts "kMoreGamesClosedNotification" once.
//
// The ads facade is reached by name ("MVAds", a record whose functions hasMoreGamesNetwork and
// showMoreGames are called without arguments); while it is absent there is no more-games network.

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr std::string_view kMoreGamesOpenedNotification = "kMoreGamesOpenedNotification";
inline constexpr std::string_view kMoreGamesClosedNotification = "kMoreGamesClosedNotification";

class MVMoreGames final : public mv::Object {
public:
    // The stores' web hosts the link handler turns into store-app links.
    static constexpr std::string_view kAppStoreHost = "itunes.apple.com";
    static constexpr std::string_view kPlayStorePath = "play.google.com/store/apps";

    explicit MVMoreGames(platform::Engine& engine);
    std::string_view typeName() const override { return "MVMoreGames"; }
    static std::shared_ptr<MVMoreGames> of(platform::Engine& engine);

    // Opens the page at `address` (absent: the configured one). Does nothing while the page is open.
    void open(std::optional<std::string> address = std::nullopt);
    bool isOpen() const { return webView_ != 0; }
    // The page's group and its web view (a panel of the native UI); empty while closed.
    const std::shared_ptr<platform::Group>& page() const { return group_; }
    std::int64_t webView() const { return webView_; }
    const mv::TablePtr& config() const { return config_; }

    // The web view's link events: answers whether the view loads the address.
    bool handleLink(const mv::TablePtr& event);
    // Removes the web view and the page and posts the closed notification; nothing when closed.
    void close();

    // An App Store link as the store app's link ("itms-apps://..."); nothing for other addresses.
    static std::optional<std::string> appStoreAppLink(std::string_view url);
    // A Google Play link as "market://details?id=<id>", the id running up to the next "?"; nothing
    // for other addresses.
    static std::optional<std::string> playStoreAppLink(std::string_view url);

private:
    void closeLater(double ms);
    bool hasMoreGamesNetwork();
    void build(const std::string& address);

    platform::Engine& engine_;
    mv::TablePtr config_;
    mv::Value closedListener_;
    std::shared_ptr<platform::Group> group_;
    std::int64_t webView_ = 0;
};

}  // namespace mvlibrary
