/*
 * Runs social-network calls one at a time through the engine's plug-in and posts scores and
 * achievements directly over HTTP. A public operation builds a Request and hands it to
 * makeRequest, which starts it as `current_` or puts it in `queue_`. The plug-in answers through
 * fbListener, which updates the login state or has the answer processed into `responseBuffer_`,
 * and finishCurrentRequest then calls the callback and starts the next in line. Requests made
 * before a login wait behind one that is started for them. Direct posts bypass the line, but may
 * first use it to learn the player's id.
 */
#include "mvlibrary/old/MVFBV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Http.h"

#include <set>
#include <utility>

namespace mvlibrary {

namespace {

const platform::RegisterModule registration(MVFBV1::kModuleName.data(), [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVFBV1>(engine));
});

// A value as a graph path writes it: texts as they are, numbers without trailing zeros.
std::string valueText(const mv::Value& v) {
    return v.isString() ? v.string() : v.toString();
}

// The match is exact, including case. A field with one of these names is masked whole, whatever
// its value holds.
bool isTokenField(const mv::Value& key) {
    static const std::set<std::string> names{"token", "access_token", "accessToken", "appToken"};
    return key.isString() && names.count(key.string()) > 0;
}

mv::TablePtr nameList(const std::vector<std::string>& names) {
    auto list = mv::table();
    for (const auto& n : names)
        list->append(n);
    return list;
}

// The names are indexed by the enum's numbers, so their order must follow Kind from 0 to 4.
const char* kindName(MVFBV1::Kind kind) {
    static const char* const kNames[] = {"none", "login", "logout", "request", "dialog"};
    return kNames[kind];
}

}  // namespace

// Only the configuration is read here; the plug-in is not touched until a request is made.
MVFBV1::MVFBV1(platform::Engine& engine) : engine_(engine) {
    readConfig();
}

// Needs a shared_ptr that already owns the client, so it cannot be called from the constructor.
// Callbacks that may outlive the client hold this pointer instead of `this`.
std::weak_ptr<MVFBV1> MVFBV1::weak() {
    return std::static_pointer_cast<MVFBV1>(shared_from_this());
}

// Used by login when the caller names no permissions.
const std::vector<std::string>& MVFBV1::defaultPermissions() {
    static const std::vector<std::string> names{"basic_info", "publish_stream", "user_likes", "friends_likes",
                                                "publish_actions"};
    return names;
}

void MVFBV1::readConfig() {
    // This version knows no global fallback: without the record it runs on an empty one.
    mv::TablePtr config;
    if (engine_.modules().exists(libConfigPath(engine_) + "MVFBConfig"))
        config = requireConfig(engine_, "MVFBConfig").tableOr(nullptr);
    if (!config) config = mv::table();
    // The id and the token may be written as numbers or texts. A missing one becomes an empty
    // text, which describe and the direct posts test for.
    const mv::Value appId = config->get("appId");
    appId_ = appId.isNil() ? std::string() : valueText(appId);
    const mv::Value appToken = config->get("appToken");
    appToken_ = appToken.isNil() ? std::string() : valueText(appToken);
    graphBaseUrl_ = config->string("graphBaseUrl", std::string(MVFB::kDefaultGraphBaseUrl));
}

// Reads the flag stored in the settings file, which outlasts the client. It can be true while
// isLoggedIn() is false: a new client starts logged out and logs in again at its first request.
bool MVFBV1::didLogin() const {
    const auto settings = MVSettingsFile::of(engine_);
    return settings && settings->read(std::string(MVFB::kDidLoginKey)).truthy();
}

// ------------------------------------------------------------------------------------ printing

std::string MVFBV1::hidden(std::string text) const {
    // Both tokens are looked for, each as it stands and then percent-encoded. An empty one is
    // skipped, because an empty search text matches at every position and the loop would not end.
    for (const std::optional<std::string>& secret : {std::optional<std::string>(appToken_), loginToken_}) {
        if (!secret || secret->empty()) continue;
        // The search goes on after the inserted mark, 8 characters further. Starting again at `at`
        // would never finish for a token that is itself part of "<hidden>".
        for (auto at = text.find(*secret); at != std::string::npos;
             at = text.find(*secret, at + kHidden.size()))
            text.replace(at, secret->size(), kHidden);
        // The same secret as it stands in an address.
        const std::string encoded = MVFB::encodePathValue(*secret);
        // A token that encoding leaves unchanged has already been replaced by the first loop.
        if (encoded == *secret) continue;
        for (auto at = text.find(encoded); at != std::string::npos;
             at = text.find(encoded, at + kHidden.size()))
            text.replace(at, encoded.size(), kHidden);
    }
    return text;
}

mv::Value MVFBV1::hidden(const mv::Value& value) const {
    // Trees printed here are small; a depth bound keeps a record that holds itself from looping.
    const std::function<mv::Value(const mv::Value&, int)> copy = [&](const mv::Value& v,
                                                                     int depth) -> mv::Value {
        if (v.isString()) return mv::Value(hidden(v.string()));
        if (!v.isTable()) return v;
        // The outermost table has depth 0, so tables down to depth 16 are copied and one at depth
        // 17 is printed as "...".
        if (depth > 16) return mv::Value("...");
        auto out = mv::table();
        v.table()->forEach([&](const mv::Value& key, const mv::Value& item) {
            // A token field is masked by its name, which also covers tokens this client does not
            // hold; other items are copied one level deeper, where their texts are searched for
            // the held tokens.
            out->set(key, isTokenField(key) ? mv::Value(std::string(kHidden)) : copy(item, depth + 1));
        });
        return mv::Value(out);
    };
    return copy(value, 0);
}

// The tree is masked before printing, but the heading is printed as given, so it must not contain
// a token.
void MVFBV1::printTree(const std::string& heading, const mv::Value& value) {
    platform::print(engine_, heading);
    util::printTable(engine_, hidden(value));
}

// Builds the record for printing only. Empty fields are left out and the callback is not shown;
// `params` is the request's own table, which is copied later, when printTree masks it.
mv::Value MVFBV1::describe(const Request& request) const {
    auto record = mv::record({{"type", kindName(request.type)}, {"cleanbuffer", request.cleanbuffer}});
    if (!appId_.empty()) record->set("appId", appId_);
    if (!request.permission.empty()) record->set("permission", nameList(request.permission));
    if (!request.path.empty()) record->set("path", request.path);
    if (!request.httpMethod.empty()) record->set("httpMethod", request.httpMethod);
    if (request.params) record->set("params", request.params);
    if (!request.action.empty()) record->set("action", request.action);
    return mv::Value(record);
}

// ------------------------------------------------------------------------------------ the plug-in

void MVFBV1::loginWithPlugin(const RequestPtr& request) {
    // The plug-in's listener must not keep the client alive; an event that arrives after the
    // client is gone is dropped.
    std::weak_ptr<MVFBV1> self = weak();
    MVFB::loginThroughPlugin(
        engine_, listener_,
        [self](const mv::TablePtr& event) {
            if (const auto fb = self.lock()) fb->fbListener(event);
        },
        appId_, request->permission);
}

void MVFBV1::callPlugin(const RequestPtr& request) {
    // A login takes its own path because it also registers the listener through which later
    // answers arrive.
    if (request->type == FB_LOGIN) return loginWithPlugin(request);
    const mv::TablePtr sdk = engine_.nativeModules().load(std::string(MVFB::kPluginName)).tableOr(nullptr);
    if (!sdk) return;
    const mv::Value params = request->params ? mv::Value(request->params) : mv::Value();
    switch (request->type) {
    case FB_LOGOUT:
        sdk->get("logout")();
        break;
    case FB_REQUEST:
        // Arguments go by position, so a missing method is passed as nil to keep `params` in third
        // place.
        sdk->get("request")(request->path,
                            request->httpMethod.empty() ? mv::Value() : mv::Value(request->httpMethod),
                            params);
        break;
    case FB_SHOW_DIALOG:
        sdk->get("showDialog")(request->action, params);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------------------------ the line

void MVFBV1::makeRequest(const RequestPtr& request) {
    if (!request) return;
    // One request is with the plug-in at a time, since an event does not say which request it
    // answers. finishCurrentRequest starts the waiting ones.
    if (current_) {
        queue_.push_back(request);
        return;
    }
    printTree("MAKING REQUEST OLD", describe(*request));
    if (!loggedIn_ && request->type != FB_LOGIN) {
        // The request runs after the login, when the line reaches it.
        queue_.push_back(request);
        // `current_` is null here, so the login starts at once instead of joining the line behind
        // the request that needs it.
        login();
        return;
    }
    // Set before the plug-in is called, because fbListener ignores ordinary events while nothing
    // is current.
    current_ = request;
    // Without this flag the buffer keeps its contents, which is how the pages of one list add up.
    if (request->cleanbuffer) responseBuffer_ = mv::Value(mv::table());
    callPlugin(request);
}

void MVFBV1::call(const Callback& callback, const mv::Value& value) {
    if (!callback) return;
    // A failing callback is the caller's; it must not leave the line blocked behind it.
    try {
        // The callback runs inside the client's own step, so an exception is caught here and its
        // text is masked before printing. Exceptions not derived from std::exception still pass
        // through.
        callback(value);
    } catch (const std::exception& e) {
        platform::print(engine_, "Failed on request callback\t" + hidden(std::string(e.what())));
    }
}

// Ends the current request and starts at most one waiting request, whose own end starts the one
// after it. With nothing current it does nothing.
void MVFBV1::finishCurrentRequest() {
    const RequestPtr request = current_;
    if (!request) return;
    printTree("FINISH currentRequest", responseBuffer_);
    // Still current during the call: whatever the callback asks for waits in the line.
    call(request->callback, responseBuffer_);
    // Must be cleared before makeRequest, which would otherwise put the next request back in the
    // line.
    current_ = nullptr;
    if (!queue_.empty()) {
        RequestPtr next = queue_.front();
        queue_.pop_front();
        makeRequest(next);
    }
}

// Every answer of the plug-in enters here. The steps are ordered: keep the token, print, deal with
// errors, and only then look at the event's type.
void MVFBV1::fbListener(const mv::TablePtr& event) {
    if (!event) return;
    // Done before the event is printed, so that the new token is already known to hidden() and is
    // masked wherever this event repeats it.
    if (event->string("type") == "session" && event->get("phase") == mv::Value("login")) {
        const mv::Value token = event->get("token");
        if (!token.isNil()) loginToken_ = valueText(token);
    }
    printTree("FB LISTENER", mv::Value(event));

    if (event->get("isError") == mv::Value(true)) {
        engine_.nativeUI().showAlert("FB-Error", hidden(valueText(event->get("response"))), {"OK"}, {});
        // The current request finishes with the error and every waiting one hears it once; the line
        // is emptied first, so a callback's new request starts afresh.
        const RequestPtr request = current_;
        std::deque<RequestPtr> waiting;
        // Swapping leaves `queue_` empty while the old requests are called back from the local
        // list. A request made by one of these callbacks can start at once and does not receive
        // this error.
        waiting.swap(queue_);
        current_ = nullptr;
        const mv::Value error(event);
        if (request) call(request->callback, error);
        for (const RequestPtr& r : waiting)
            call(r->callback, error);
        return;
    }
    // With no request under way an event changes neither the login state nor the stored flag.
    if (!current_) return;

    const std::string type = event->string("type");
    if (type == "session") {
        const std::string phase = event->string("phase");
        const auto settings = MVSettingsFile::of(engine_);
        if (phase == "login") {
            // Must be set before finishCurrentRequest, which starts the next request; while this
            // is false that request would ask for another login.
            loggedIn_ = true;
            if (settings) (void)settings->write(std::string(MVFB::kDidLoginKey), true);
        } else if (phase == "logout" || phase == "loginFailed" || phase == "loginCancelled") {
            loggedIn_ = false;
            // The line is emptied before the request finishes, because a waiting request would
            // otherwise start a new login right after the player logged out or refused one. The
            // dropped requests are not called back.
            queue_.clear();
            if (settings) (void)settings->write(std::string(MVFB::kDidLoginKey), false);
        }
        finishCurrentRequest();
    } else if (type == "request") {
        const mv::Value response = event->get("response");
        // The plug-in may deliver the answer as JSON text or as a table. Anything that is not a
        // table after decoding, such as broken JSON, becomes an empty table, since process() reads
        // the answer as one.
        mv::Value answer =
            response.isString() ? mv::json::decode(response.string()).value_or(mv::Value()) : response;
        if (!answer.isTable()) answer = mv::Value(mv::table());
        process(current_, answer);
    } else if (type == "dialog") {
        finishCurrentRequest();
    }
}

// The request is taken by value: the caller passes `current_`, which the paged branch clears, and
// a reference to it would then be null.
void MVFBV1::process(RequestPtr request, const mv::Value& answer) {
    switch (request->processResponse) {
    // The answer is not stored, so the callback receives the buffer as it was, an empty table when
    // the request asked for a clean one.
    case Processor::None:
        break;
    case Processor::Plain: {
        responseBuffer_ = answer;
        const mv::Value id = answer.table()->get("id");
        // Stored before finishCurrentRequest runs the callback, because withUserId's callback
        // reads the id at once.
        if (request->setsUserId && (id.isString() || id.isNumber())) userId_ = valueText(id);
        break;
    }
    case Processor::Paged: {
        if (!responseBuffer_.isTable()) responseBuffer_ = mv::Value(mv::table());
        const mv::TablePtr record = answer.table();
        // Entries join those of earlier pages. With the filter {installed = true}, a friend
        // without that field is left out; without a filter each entry is kept.
        if (const mv::TablePtr data = record->table("data")) {
            for (const mv::Value& entry : data->items()) {
                const mv::TablePtr e = entry.tableOr(nullptr);
                bool qualifies = true;
                if (request->processResponseParams) {
                    request->processResponseParams->forEach(
                        [&](const mv::Value& field, const mv::Value& value) {
                            // Each filter field must be equal, and an entry that is not a table
                            // fails as soon as there is one.
                            if (!e || e->get(field) != value) qualifies = false;
                        });
                }
                if (qualifies) responseBuffer_.table()->append(entry);
            }
        }
        const mv::TablePtr paging = record->table("paging");
        const mv::Value next = paging ? paging->get("next") : mv::Value();
        // A "next" elsewhere than on the graph service ends the paging with what was gathered.
        if (next.isString() && !graphBaseUrl_.empty() && next.string().rfind(graphBaseUrl_, 0) == 0) {
            // The base is cut off because the plug-in is given a path: the base followed by
            // "me/friends?offset=25" leaves "me/friends?offset=25".
            request->path = next.string().substr(graphBaseUrl_.size());
            // The same request goes out again with its buffer kept. Clearing `current_` lets
            // makeRequest send it at once, ahead of the waiting line, so the callback runs only
            // once, after the last page.
            request->cleanbuffer = false;
            current_ = nullptr;
            makeRequest(request);
            return;
        }
        break;
    }
    }
    finishCurrentRequest();
}

// ------------------------------------------------------------------------------------ operations

namespace {

// Fills the fields that graph requests have in common. `params`, the filter and `setsUserId` keep
// their defaults for the caller to set before makeRequest, which may send the request immediately.
MVFBV1::RequestPtr graph(std::string path, std::string method, MVFBV1::Callback callback,
                         MVFBV1::Processor processor, bool cleanbuffer) {
    auto request = std::make_shared<MVFBV1::Request>();
    request->type = MVFBV1::FB_REQUEST;
    request->path = std::move(path);
    request->httpMethod = std::move(method);
    request->callback = std::move(callback);
    request->processResponse = processor;
    request->cleanbuffer = cleanbuffer;
    return request;
}

}  // namespace

// Also called by makeRequest without arguments, when a request needs a login first. It does not
// check whether the player is already logged in.
void MVFBV1::login(Callback callback, std::vector<std::string> permissions) {
    auto request = std::make_shared<Request>();
    request->type = FB_LOGIN;
    request->permission = permissions.empty() ? defaultPermissions() : std::move(permissions);
    request->callback = std::move(callback);
    makeRequest(request);
}

void MVFBV1::logout(Callback callback) {
    auto request = std::make_shared<Request>();
    request->type = FB_LOGOUT;
    request->callback = std::move(callback);
    makeRequest(request);
}

void MVFBV1::postToWall(mv::TablePtr post, Callback callback, const std::string& userId) {
    if (!callback) {
        platform::Engine& engine = engine_;
        // Captures the engine and not the client, so the default callback does not depend on the
        // client's lifetime.
        callback = [&engine](const mv::Value&) {
            engine.nativeUI().showAlert("Share on Facebook", "Message posted!", {"Ok"}, {});
        };
    }
    auto request =
        graph(MVFB::encodePathValue(userId) + "/feed", "POST", std::move(callback), Processor::Plain, false);
    // A missing post is sent as an empty table, not as nil.
    request->params = post ? std::move(post) : mv::table();
    makeRequest(request);
}

void MVFBV1::postPhotoToUserAlbum(const std::string& description, const std::string& folder,
                                  const std::string& fileName, Callback callback) {
    auto request = graph("me/photos", "POST", std::move(callback), Processor::Plain, false);
    // The photo is described by its folder and file name; its contents are not loaded here.
    request->params = mv::record(
        {{"source", mv::record({{"baseDir", folder}, {"filename", fileName}, {"type", "image"}})}});
    // The album's caption: the graph service takes a photo's description as its message.
    if (!description.empty()) request->params->set("message", description);
    makeRequest(request);
}

void MVFBV1::showDialog() {
    auto request = std::make_shared<Request>();
    request->type = FB_SHOW_DIALOG;
    request->action = "stream.publish";
    request->params = mv::table();
    makeRequest(request);
}

void MVFBV1::getPlatformInfo() {
    // The answer is not kept; it appears in the output when fbListener prints the event.
    makeRequest(graph("platform", "", {}, Processor::None, true));
}

void MVFBV1::getUserInfo(Callback callback, const std::string& userId) {
    auto request = graph(MVFB::encodePathValue(userId), "", std::move(callback), Processor::Plain, true);
    // Compares the text "me" itself, so asking for the player by number leaves the stored id
    // unchanged.
    request->setsUserId = userId == "me";
    makeRequest(request);
}

void MVFBV1::getUserFriends(Callback callback, const std::string& userId) {
    // The buffer starts empty and collects the entries of all pages, so the callback receives one
    // plain list without the paging record.
    makeRequest(
        graph(MVFB::encodePathValue(userId) + "/friends", "", std::move(callback), Processor::Paged, true));
}

void MVFBV1::getUserFriendsWithApp(Callback callback, const std::string& userId) {
    // The `installed` field has to be asked for by name, because the filter below tests it on each
    // entry that comes back.
    auto request = graph(MVFB::encodePathValue(userId) + "/friends?fields=name,installed", "",
                         std::move(callback), Processor::Paged, true);
    request->processResponseParams = mv::record({{"installed", true}});
    makeRequest(request);
}

void MVFBV1::likeObject(const std::string& objectId, Callback callback) {
    mv::check(!objectId.empty(), "ERROR : MVFB : likeObject - an object id is required");
    // With no processor the callback receives the empty buffer, not the service's answer.
    makeRequest(graph(MVFB::encodePathValue(objectId) + "/likes", "POST", std::move(callback),
                      Processor::None, true));
}

// Runs `post` at once when the id is known, otherwise after the profile of "me" has been through
// the line. If that brings no id, `post` does not run, so inside it `userId_` is present and not
// empty.
void MVFBV1::withUserId(std::function<void()> post) {
    if (userId_ && !userId_->empty()) return post();
    std::weak_ptr<MVFBV1> self = weak();
    getUserInfo([self, post = std::move(post)](const mv::Value&) {
        const auto fb = self.lock();
        if (fb && fb->userId_ && !fb->userId_->empty()) post();
    });
}

// Goes to the service without the plug-in, the line or a login check. `done` is not called if the
// client is gone when the reply comes.
void MVFBV1::postDirect(const std::string& path,
                        std::function<void(bool transported, const mv::Value& answer)> done) {
    platform::HttpRequest post{.url = graphBaseUrl_ + path, .method = "POST", .decodeJson = true};
    std::weak_ptr<MVFBV1> self = weak();
    engine_.http().request(std::move(post), [self, done = std::move(done)](const platform::HttpReply& reply) {
        const auto fb = self.lock();
        if (!fb) return;
        if (reply.isError)
            platform::print(fb->engine_, "MVFB : the post failed: " + fb->hidden(reply.response));
        const mv::Value answer = reply.isError ? mv::Value() : reply.json.value_or(mv::Value());
        // An error page without an answer of the service's own is no answer either.
        done(!reply.isError && reply.status >= 200 && reply.status < 300, answer);
    });
}

void MVFBV1::setScore(const mv::Value& score, Callback callback) {
    mv::check(!score.isNil(), "ERROR : MVFB : setScore - a score is required");
    if (appToken_.empty()) {
        platform::print(engine_, "MVFB : setScore - MVFBConfig has no appToken; nothing is posted");
        return;
    }
    std::weak_ptr<MVFBV1> self = weak();
    // Turned into text now because the post may wait for the profile request.
    const std::string value = valueText(score);
    withUserId([self, value, callback = std::move(callback)] {
        const auto fb = self.lock();
        if (!fb) return;
        // For player 42 and score 1500 the path is "42/scores?score=1500&access_token=" and the
        // encoded token.
        fb->postDirect(MVFB::encodePathValue(*fb->userId_) + "/scores?score=" + MVFB::encodePathValue(value) +
                           "&access_token=" + MVFB::encodePathValue(fb->appToken_),
                       [callback](bool, const mv::Value&) {
                           // Called with nil whether or not the post succeeded.
                           if (callback) callback(mv::Value());
                       });
    });
}

void MVFBV1::completeAchievement(const std::string& achievementURL, Callback callback) {
    mv::check(!achievementURL.empty(), "ERROR : MVFB : completeAchievement - an achievement URL is required");
    if (appToken_.empty()) {
        platform::print(engine_,
                        "MVFB : completeAchievement - MVFBConfig has no appToken; nothing is posted");
        return;
    }
    std::weak_ptr<MVFBV1> self = weak();
    // The client is held weakly because this may run much later, after a login and a profile
    // request.
    withUserId([self, achievementURL, callback = std::move(callback)] {
        const auto fb = self.lock();
        if (!fb) return;
        fb->postDirect(MVFB::encodePathValue(*fb->userId_) +
                           "/achievements?achievement=" + MVFB::encodePathValue(achievementURL) +
                           "&access_token=" + MVFB::encodePathValue(fb->appToken_),
                       [callback](bool transported, const mv::Value& answer) {
                           // An achievement already completed (3501) counts as completed.
                           bool didComplete = transported;
                           const mv::TablePtr record = answer.tableOr(nullptr);
                           if (const mv::TablePtr error = record ? record->table("error") : nullptr)
                               didComplete = error->get("code") == mv::Value(3501.0);
                           if (callback) callback(mv::Value(mv::record({{"didComplete", didComplete}})));
                       });
    });
}

}  // namespace mvlibrary
