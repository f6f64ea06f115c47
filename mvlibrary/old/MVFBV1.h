#pragma once
// The first version of the social-network client ("mvlibrary.old.MVFB-v1"): a smaller client over
// the engine's social plug-in with positional arguments, one first-come-first-served waiting line,
// one fixed permission list for every login, wall posts as graph requests, likes, and score and
// achievement posts sent straight to the graph service with the application token.
//
// Every callback receives the response buffer of its request when it finishes. There are no
// time-outs: on the desktop, which has no plug-in, a login fails on the next frame, as a refused one
// would. An error event finishes the current request with that event, calls every waiting request
// back once with it and empties the line, so nothing is left blocked or answered twice; a callback
// that throws is printed and the line goes on.
//
// The client prints every request, answer and event as a tree; the tokens it handles (the login
// event's and `appToken`) are printed as "<hidden>" wherever they would appear. The player's id
// comes only from the profile of "me", so a score is never posted for a friend, and every value put
// into a post address is percent-encoded.

#include "platform/core/Value.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVFBV1 final : public mv::Object {
public:
    static constexpr std::string_view kModuleName = "mvlibrary.old.MVFB-v1";
    static constexpr std::string_view kHidden = "<hidden>";

    enum Kind { FB_NONE = 0, FB_LOGIN = 1, FB_LOGOUT = 2, FB_REQUEST = 3, FB_SHOW_DIALOG = 4 };
    enum class Processor { None, Plain, Paged };

    using Callback = std::function<void(const mv::Value& buffer)>;

    struct Request {
        Kind type = FB_NONE;
        Callback callback;
        std::vector<std::string> permission;  // a login's names
        std::string path;
        std::string httpMethod;  // empty: the plug-in's default
        mv::TablePtr params;
        std::string action;
        bool cleanbuffer = false;
        Processor processResponse = Processor::None;
        mv::TablePtr processResponseParams;  // the paged processor's filters
        bool setsUserId = false;             // a profile of "me": its id becomes the player's
    };
    using RequestPtr = std::shared_ptr<Request>;

    explicit MVFBV1(platform::Engine& engine);
    std::string_view typeName() const override { return "MVFB"; }

    static const std::vector<std::string>& defaultPermissions();

    void login(Callback callback = {}, std::vector<std::string> permissions = {});
    void logout(Callback callback = {});
    void postToWall(mv::TablePtr post, Callback callback = {}, const std::string& userId = "me");
    void postPhotoToWall(mv::TablePtr post, Callback callback = {}, const std::string& userId = "me") {
        postToWall(std::move(post), std::move(callback), userId);
    }
    void postPhotoToUserAlbum(const std::string& description, const std::string& folder,
                              const std::string& fileName, Callback callback = {});
    void showDialog();
    void getPlatformInfo();
    void getUserInfo(Callback callback = {}, const std::string& userId = "me");
    void getUserFriends(Callback callback = {}, const std::string& userId = "me");
    void getUserFriendsWithApp(Callback callback = {}, const std::string& userId = "me");
    void likeObject(const std::string& objectId, Callback callback = {});
    // Posts straight to the graph service; the callback gets no arguments (nil) once answered.
    void setScore(const mv::Value& score, Callback callback = {});
    // The callback gets {didComplete}.
    void completeAchievement(const std::string& achievementURL, Callback callback = {});
    bool didLogin() const;

    void makeRequest(const RequestPtr& request);
    void fbListener(const mv::TablePtr& event);

    bool isLoggedIn() const { return loggedIn_; }
    const std::optional<std::string>& userId() const { return userId_; }
    const RequestPtr& currentRequest() const { return current_; }
    std::size_t waitingCount() const { return queue_.size(); }
    const std::string& appId() const { return appId_; }

    // `value` as it may be printed: every token field (and every occurrence of a token this client
    // holds) replaced by "<hidden>"; tables are copied, never changed.
    mv::Value hidden(const mv::Value& value) const;
    std::string hidden(std::string text) const;

private:
    void readConfig();
    void callPlugin(const RequestPtr& request);
    void loginWithPlugin(const RequestPtr& request);
    void finishCurrentRequest();
    void call(const Callback& callback, const mv::Value& value);
    void process(RequestPtr request, const mv::Value& answer);
    void withUserId(std::function<void()> post);
    void postDirect(const std::string& path,
                    std::function<void(bool transported, const mv::Value& answer)> done);
    void printTree(const std::string& heading, const mv::Value& value);
    mv::Value describe(const Request& request) const;
    std::weak_ptr<MVFBV1> weak();

    platform::Engine& engine_;
    std::string appId_, appToken_, graphBaseUrl_;
    mv::Value listener_;
    bool loggedIn_ = false;
    std::optional<std::string> userId_;
    std::optional<std::string> loginToken_;
    RequestPtr current_;
    std::deque<RequestPtr> queue_;
    mv::Value responseBuffer_;
};

}  // namespace mvlibrary
