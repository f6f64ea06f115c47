#pragma once
// The library's client of the social network: requests that run one at a time through a waiting
// line over the engine's social plug-in, a login on demand before any request and again for missing
// permissions, the granted permissions fetched after every login, paged answers gathered into one,
// a time-out on every request, the activity indicator while a blocking request runs, and the graph
// operations built on that machinery (posts, dialogs, profile, friends, scores, pictures, app
// requests).
//
// The plug-in is the native module "facebook": login(appId, listener, permissions), logout(),
// request(path, httpMethod, params), showDialog(action, params, callback); every outcome arrives
// as an event at the listener given with the login. Events carry no request identity: an event is
// taken for the current request when its type matches the current request's kind. The desktop's
// plug-in talks to the graph of the service host; where no plug-in exists (a run without a service
// host), the client answers every plug-in login itself on the next frame with a failed login, so
// every request fails at once instead of waiting for a time-out.
//
// "kMVFBDidLogin" in the settings store remembers whether the last login or logout left the player
// logged in; it is written after every login, failed login and logout.

#include "platform/core/Value.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class PausableTimer;

// Called once with the finishing event (a record), an empty record after a time-out, or
// {isError = true} when the login made first for the request failed.
using FBCallback = std::function<void(const mv::Value& event)>;

// The options of every operation; each reads the members it names.
struct FBOptions {
    std::string userId = "me";
    std::vector<std::string> permissions;  // login: empty asks for basicPermissions
    mv::TablePtr requestParams;
    FBCallback callback;
    std::optional<bool> blockInterface;  // absent: the operation's default
    std::vector<std::string> fields;
    mv::TablePtr filters;  // field name -> required value
    bool invalidateCache = false;
    bool queuePush = false;
    mv::Value score;
    mv::TablePtr request;   // an app request; its "id" is used
    mv::TablePtr userList;  // user records with "id"
};

// How a client differs from the current one; the defaults are the current client. The library's
// older versions run this same class with other values.
struct FBVersion {
    std::vector<std::string> loginPermissions{"public_profile"};         // a login that names none
    std::vector<std::string> initialLoginPermissions{"public_profile"};  // the login made first for a request
    // Operation -> the permissions it needs; empty: the current client's sets.
    std::map<std::string, std::vector<std::string>, std::less<>> permissionsTable;
    // The permission answer's first data entry maps names to values (granted unless false); the
    // callbacks of a login and of getPermissions receive the answer's data list, or nothing.
    bool permissionsAsRecord = false;
    bool activityIndicator = true;
    // Logins made for one request's missing permissions; after them the request runs anyway, or
    // with failWhenPermissionsMissing fails with {isError = true}.
    int permissionLogins = 1;
    bool failWhenPermissionsMissing = false;
    // Social hits sent by the operations when called, and no analytics label on the requests.
    bool hitsWhenCalled = false;
    // A finishing request's callback runs after the next request has been made.
    bool callbackAfterNext = false;
    // Events are taken for the current request only when their type matches its kind.
    bool matchEventType = true;
    // "FB-Error (Login): <phase>" after a failed login or a logout, and "FB-Error (<label>): " before
    // an error event's response (else "FB-Error: ").
    bool labelledErrorHits = true;
};

class MVFB final : public mv::Object {
public:
    static constexpr std::string_view kPluginName = "facebook";
    static constexpr std::string_view kDidLoginKey = "kMVFBDidLogin";
    static constexpr double kDefaultTimeoutMs = 300000;
    static constexpr std::string_view kDefaultGraphBaseUrl = "https://graph.facebook.com/";
    // A paged answer is gathered in memory from a served list that may never end: past this many
    // pages or bytes of answer text, or at a next link to a page already answered, the request
    // fails instead.
    static constexpr int kMaxPages = 100;
    static constexpr std::size_t kMaxPagedBytes = 4u << 20;

    // Request kinds; each waits for one type of plug-in event.
    enum Kind { FB_NONE = 0, FB_LOGIN = 1, FB_LOGOUT = 2, FB_REQUEST = 3, FB_SHOW_DIALOG = 4 };
    // What turns a plug-in answer into the event a callback receives.
    enum class Processor { None, Decode, Paged, PostToWall };

    using Callback = FBCallback;

    struct Request {
        Kind type = FB_NONE;
        Callback callback;
        // A login: the names asked for; a graph request or dialog: the names it needs.
        std::vector<std::string> permissions;
        std::string path;
        std::string httpMethod;  // empty: the plug-in's default
        mv::TablePtr params;
        std::string action;
        bool cleanbuffer = false;
        Processor processResponse = Processor::None;
        mv::TablePtr processResponseParams;  // the paged processor's filters
        bool queuePush = false;
        bool blockInterface = false;
        std::string analytics;
        int permissionLogins = 0;  // logins made for its missing permissions
        std::shared_ptr<PausableTimer> timeoutTimer;
        // Paging so far: the pages answered, the bytes of their texts, and the paths they came from
        // (without the "&" added to a next link).
        int pages = 0;
        std::size_t pagedBytes = 0;
        std::set<std::string, std::less<>> pagedPaths;
    };
    using RequestPtr = std::shared_ptr<Request>;

    using Options = FBOptions;

    explicit MVFB(platform::Engine& engine, FBVersion version = {});
    std::string_view typeName() const override { return "MVFB"; }
    static std::shared_ptr<MVFB> of(platform::Engine& engine);

    static const std::vector<std::string>& basicPermissions();

    // ---- Session
    void login(Options options = {});
    void logout(Options options = {});
    void getPermissions(Options options = {});
    bool isLoggedIn() const { return loggedIn_; }
    bool didLogin() const;

    // ---- Graph operations
    void postToWall(Options options = {});
    void postPhotoToWall(Options options = {}) { postToWall(std::move(options)); }
    void postPhotoToUserAlbum(Options options = {});
    void showDialog(Options options = {});
    void showMessageDialog(Options options = {});
    void getPlatformInfo();
    void getUserInfo(Options options = {});
    void getUserFriends(Options options = {});
    void getUserFriendsWithApp(Options options = {});
    void setScore(Options options = {});
    void getScore(Options options = {});
    void deleteScore(Options options = {});
    void getPicture(Options options = {});
    void getUserListPictures(Options options = {});
    void getReceivedRequests(Options options = {});
    void showRequestDialog(Options options = {});
    void deleteRequest(Options options = {});

    // ---- The machinery the operations stand on
    void makeRequest(const RequestPtr& request);
    // Whether every permission of the operation's set is granted.
    bool hasPermissionsForRequest(std::string_view operation) const;
    std::vector<std::string> getPermissionsForRequest(std::string_view operation) const;
    // The plug-in's listener.
    void fbListener(const mv::TablePtr& event);

    // ---- State
    const std::optional<std::string>& userAccessToken() const { return token_; }
    const RequestPtr& currentRequest() const { return current_; }
    std::size_t waitingCount() const { return queue_.size(); }
    const std::map<std::string, bool>& currentPermissions() const { return permissions_; }
    const std::string& appId() const { return appId_; }
    const FBVersion& version() const { return version_; }
    double timeoutTime() const { return timeoutMs_; }

    // The address of a picture file saved in the temporary folder: one file per address, named by
    // a hash of the address and the extension of its last path segment.
    static std::string pictureFileName(const std::string& url);
    // A login through the social plug-in, the same for every version of the client: `listener` is made
    // once from `onEvent` and handed to the plug-in, which sends it the session's events. With no
    // plug-in on this machine the login fails as a refused one would: `onEvent` gets a "loginFailed"
    // session event on the next round of native callbacks, so the player is answered now rather than
    // after the time-out.
    using PluginEventHandler = std::function<void(const mv::TablePtr& event)>;
    static void loginThroughPlugin(platform::Engine& engine, mv::Value& listener,
                                   const PluginEventHandler& onEvent, const std::string& appId,
                                   const std::vector<std::string>& permissions);
    // `text` with every character but the unreserved ones (letters, digits, "-", ".", "_", "~")
    // percent-encoded, for ids and values put into graph paths.
    static std::string encodePathValue(std::string_view text);

private:
    void readConfig();
    mv::Value plugin();
    void callPlugin(const RequestPtr& request);
    void loginWithPlugin(const RequestPtr& request);
    void becomeCurrent(const RequestPtr& request);
    void addTimeOutToRequest(const RequestPtr& request);
    static void removeTimeOutFromRequest(Request& request);
    void blockScreenIfNecessary(const Request& request);
    void unblockScreen();
    Callback loginCallbackFor(const RequestPtr& request);
    void failRequest(const RequestPtr& request);
    void finishCurrentRequest(const mv::Value& event);
    void setCurrentPermissions();
    bool hasPermissions(const std::vector<std::string>& names) const;
    // Runs the current request's processor; answers whether the request is finished.
    bool process(const RequestPtr& request, const mv::TablePtr& event);
    bool processResponseDataWithFilters(const RequestPtr& request, const mv::TablePtr& event,
                                        const mv::TablePtr& filters);
    // Ends a paged request as failed; answers that it is finished.
    bool stopPaging(const mv::TablePtr& event, const char* why);
    void loginFirst(std::string_view operation, std::function<void(const mv::Value& loginEvent)> then);
    bool loginFirstFailed(std::string_view operation, const mv::Value& loginEvent) const;
    void downloadPicture(const Options& options, const mv::TablePtr& address);
    void nextUserPicture(std::shared_ptr<struct UserListRun> run);
    void sendErrorHit(const std::string& description);
    void sendSocialHit(const std::string& action);
    void say(const std::string& text);
    std::weak_ptr<MVFB> weak();

    platform::Engine& engine_;
    FBVersion version_;
    std::string appId_;
    double timeoutMs_ = kDefaultTimeoutMs;
    std::string graphBaseUrl_;
    mv::Value listener_;

    bool loggedIn_ = false;
    std::optional<std::string> token_;
    RequestPtr current_;
    std::deque<RequestPtr> queue_;
    std::map<std::string, bool> permissions_;
    mv::TablePtr responseDataBuffer_ = mv::table();
    bool interfaceBlocked_ = false;

    // The caches live as long as the program; only invalidateCache empties an entry.
    std::map<std::string, mv::Value> permissionCache_;                         // user -> event
    std::map<std::string, std::map<std::string, mv::TablePtr>> addressCache_;  // user -> kind -> data
    std::map<std::string, mv::TablePtr> fileCache_;                            // address -> picture
};

using MVFBPtr = std::shared_ptr<MVFB>;

}  // namespace mvlibrary
