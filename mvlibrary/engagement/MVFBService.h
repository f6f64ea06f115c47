#pragma once
// Social service objects: what the game shows of the social network (the player's profile, the app
// requests the player received, profile pictures) kept in a notifying data store saved as
// "mvfbservice.json", every change announced under the prefix "kFacebookService" on the default
// notification centre. Screens call the service and listen to its notifications; they never ask the
// client MVFB directly. The program's one service is the global `fbService`, started at start-up.
//
// Notifications: {"kFacebookService", key} with (value, key) for the data keys "userInfo",
// "inboundRequests" and "pictures", and {"kFacebookService", "loggedIn"} with true after a
// successful connect and false after every disconnect.

#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/store/MVAsyncData.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct FBPictureOptions {
    mv::Value userId;  // nil: the stored profile's "id", looked up when the answer arrives
    double width = 40, height = 40;
};

class FBService final : public mv::Object {
public:
    static constexpr std::string_view kDefaultFileName = "mvfbservice.json";
    static constexpr std::string_view kDefaultPrefix = "kFacebookService";

    // `config`: filename, notificationsPrefix, shouldNotifyNils (copied; the caller's record is
    // left as it is).
    FBService(platform::Engine& engine, const mv::TablePtr& config);
    std::string_view typeName() const override { return "MVFBService"; }

    const mv::TablePtr& config() const { return config_; }
    const AsyncDataStorePtr& asyncData() const { return asyncData_; }
    bool active() const { return active_; }

    void start();
    void stop();
    void connect();
    void disconnect();
    void broadcastCurrentState();
    void fetchUserInfo();
    void fetchInboundRequests();
    using PictureOptions = FBPictureOptions;
    void fetchPicture(PictureOptions options = {});
    void sendRequest(const mv::TablePtr& request, MVFB::Callback callback = {});
    // Deletes the request remotely and, unless doNotDeleteLocal, removes that very record (not an
    // equal copy) from the stored list, which is then stored again.
    void deleteRequest(const mv::TablePtr& request, MVFB::Callback callback = {},
                       bool doNotDeleteLocal = false);
    void deleteAllInboundRequests();

    // The end of every fetch: drops what the service cannot use, stores and saves the rest.
    void dataReceived(const std::string& key, const mv::Value& value);
    void onFacebookLogin(const mv::Value& response);
    void onFacebookLogout(const mv::Value& response);

private:
    std::weak_ptr<FBService> weak();
    void postLoggedIn(bool loggedIn);
    void sendEventHit(const char* action);

    platform::Engine& engine_;
    mv::TablePtr config_;
    AsyncDataStorePtr asyncData_;
    bool active_ = false;
};

using FBServicePtr = std::shared_ptr<FBService>;

// The module MVFBService: makes service objects.
class MVFBService final : public mv::Object {
public:
    explicit MVFBService(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVFBService"; }
    static std::shared_ptr<MVFBService> of(platform::Engine& engine);

    // A new, inactive service over a new store.
    FBServicePtr newService(const mv::TablePtr& config = nullptr) const;

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
