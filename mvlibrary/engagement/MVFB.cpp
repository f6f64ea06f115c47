/*
 * Runs Facebook operations one at a time through a native plug-in whose answers all reach one
 * listener. current_ is the request in flight and queue_ the line behind it. makeRequest starts a
 * request, queues it or puts a login before it; fbListener matches an event to current_, lets
 * process rewrite the response, and finishCurrentRequest calls back and starts the next. A login
 * refreshes token_ and permissions_, which decide how later requests go. A timer ends a request
 * that gets no answer. Pictures add caches for addresses and files and are downloaded over HTTP.
 */
#include "mvlibrary/engagement/MVFB.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

namespace mvlibrary {

namespace {

const std::vector<std::string>& userFriendsPermissions() {
    static const std::vector<std::string> names{"public_profile", "user_friends"};
    return names;
}
const std::vector<std::string>& publishPermissions() {
    static const std::vector<std::string> names{"public_profile", "publish_actions"};
    return names;
}

// The set each operation needs; an operation that is not named needs none.
const std::vector<std::string>* permissionsTable(std::string_view operation) {
    // Names absent from both sets and other than "getUserFriends" give a null pointer, which
    // getPermissionsForRequest turns into an empty list, and an empty list counts as granted.
    static const std::set<std::string_view> basic{"getUserInfo", "postToWall"};
    static const std::set<std::string_view> publish{"postPhotoToUserAlbum", "showDialog",
                                                    "showMessageDialog",    "setScore",
                                                    "deleteScore",          "deleteRequest"};
    if (basic.count(operation)) return &MVFB::basicPermissions();
    if (operation == "getUserFriends") return &userFriendsPermissions();
    if (publish.count(operation)) return &publishPermissions();
    return nullptr;
}

mv::TablePtr nameList(const std::vector<std::string>& names) {
    auto list = mv::table();
    for (const auto& n : names)
        list->append(n);
    return list;
}

// Only the boolean true marks an error. A value that is no table, and the empty table a timeout
// delivers, are not error events, so callers that care must test for those themselves.
bool isErrorEvent(const mv::Value& event) {
    const mv::TablePtr t = event.tableOr(nullptr);
    return t && t->get("isError") == mv::Value(true);
}

// The shape isErrorEvent recognises, for failures that are decided here and not reported by the
// plug-in.
mv::Value errorRecord() {
    return mv::record({{"isError", true}});
}

// A value as a graph path writes it: texts as they are, numbers without trailing zeros.
std::string valueText(const mv::Value& v) {
    return v.isString() ? v.string() : v.toString();
}

// Encodes each name but leaves the commas between them literal, since they separate the fields:
// "name" and "a b" give "name,a%20b".
std::string joinEncoded(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ",";
        out += MVFB::encodePathValue(n);
    }
    return out;
}

// "result" of the operations: false for an error event, nothing without a response, else `pick`
// of the response.
MVFB::Callback resultCallback(MVFB::Callback callback, bool dataOfResponse) {
    // An empty callback stays empty, so the checks before a call still skip it. A wrapper round it
    // would look callable and throw std::bad_function_call.
    if (!callback) return {};
    return [callback = std::move(callback), dataOfResponse](const mv::Value& event) {
        // A timed-out request arrives as an empty table, which is no error event: the caller then
        // gets nothing, not false.
        if (isErrorEvent(event)) return callback(mv::Value(false));
        const mv::TablePtr t = event.tableOr(nullptr);
        const mv::Value response = t ? t->get("response") : mv::Value();
        if (!dataOfResponse) return callback(response);
        const mv::TablePtr record = response.tableOr(nullptr);
        callback(record ? record->get("data") : mv::Value());
    };
}

}  // namespace

// The state of one walk over a user list. The callbacks and timers of the walk share it through a
// shared_ptr, so it lives until the last of them is gone. next is the index of the user being
// fetched, and results grows in the order of users.
struct UserListRun {
    mv::TablePtr users;
    std::size_t next = 0;
    mv::TablePtr requestParams;
    MVFB::Callback callback;
    mv::TablePtr results = mv::table();
};

MVFB::MVFB(platform::Engine& engine, FBVersion version) : engine_(engine), version_(std::move(version)) {
    readConfig();
}

std::shared_ptr<MVFB> MVFB::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVFB").as<MVFB>();
}

// Needs an object already owned by a shared_ptr, as the registration at the end makes it. Called
// from the constructor, shared_from_this would throw std::bad_weak_ptr. The asynchronous callbacks
// hold this weak pointer, so a pending request does not keep the object alive.
std::weak_ptr<MVFB> MVFB::weak() {
    return std::static_pointer_cast<MVFB>(shared_from_this());
}

const std::vector<std::string>& MVFB::basicPermissions() {
    static const std::vector<std::string> names{"public_profile"};
    return names;
}

// Looks for a config module first, then for the global table, and ends with an empty table, so the
// reads below have a table to read and fall back to their defaults.
void MVFB::readConfig() {
    mv::TablePtr config;
    if (engine_.modules().exists(libConfigPath(engine_) + "MVFBConfig"))
        config = requireConfig(engine_, "MVFBConfig").tableOr(nullptr);
    if (!config) config = engine_.globals().table("configMVFB");
    if (!config) config = mv::table();
    const mv::Value appId = config->get("appId");
    // The id may be written as a number or as text; both become text, and an absent id becomes the
    // empty string, which loginThroughPlugin passes on as nil.
    appId_ = appId.isNil() ? std::string() : valueText(appId);
    timeoutMs_ = config->number("timeoutTime", kDefaultTimeoutMs);
    graphBaseUrl_ = config->string("graphBaseUrl", kDefaultGraphBaseUrl);
}

// Reads the stored flag that fbListener writes on login and logout, not loggedIn_. It can
// therefore be true in a launch that has not logged in yet, and it is false without a settings
// file.
bool MVFB::didLogin() const {
    const auto settings = MVSettingsFile::of(engine_);
    return settings && settings->read(std::string(kDidLoginKey)).truthy();
}

void MVFB::say(const std::string& text) {
    platform::print(engine_, text);
}

void MVFB::sendErrorHit(const std::string& description) {
    if (const auto analytics = MVAnalytics::of(engine_)) analytics->sendErrorHit(description);
}

void MVFB::sendSocialHit(const std::string& action) {
    if (const auto analytics = MVAnalytics::of(engine_)) analytics->sendSocialHit("Facebook", action);
}

// ------------------------------------------------------------------------------------ the plug-in

mv::Value MVFB::plugin() {
    return engine_.nativeModules().load(std::string(kPluginName));
}

// The listener is the caller's slot and is filled only once. Later logins through the same slot
// pass the same listener, which still forwards to the first onEvent, so a caller must not expect a
// new handler to take over.
void MVFB::loginThroughPlugin(platform::Engine& engine, mv::Value& listener,
                              const PluginEventHandler& onEvent, const std::string& appId,
                              const std::vector<std::string>& permissions) {
    if (listener.isNil()) {
        listener = mv::Value([onEvent](mv::Args args) {
            if (const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr)) onEvent(event);
        });
    }
    const mv::TablePtr sdk = engine.nativeModules().load(std::string(kPluginName)).tableOr(nullptr);
    if (!sdk) {
        // Posted and not called directly: a direct call would finish the request inside
        // callPlugin, and addTimeOutToRequest would then start a timer for a request that is
        // already over.
        engine.nativeModules().post([onEvent] {
            onEvent(mv::record({{"type", "session"}, {"phase", "loginFailed"}}));
        });
        return;
    }
    sdk->get("login")(appId.empty() ? mv::Value() : mv::Value(appId), listener, nameList(permissions));
}

void MVFB::loginWithPlugin(const RequestPtr& request) {
    // The plug-in keeps the listener beyond this call, so it holds the object weakly and drops
    // events that come after its end.
    std::weak_ptr<MVFB> self = weak();
    loginThroughPlugin(
        engine_, listener_,
        [self](const mv::TablePtr& event) {
            if (const auto fb = self.lock()) fb->fbListener(event);
        },
        appId_, request->permissions);
}

void MVFB::callPlugin(const RequestPtr& request) {
    if (request->type == FB_LOGIN) return loginWithPlugin(request);
    // Without a plug-in nobody can be logged in, so nothing but a login reaches this far.
    const mv::TablePtr sdk = plugin().tableOr(nullptr);
    if (!sdk) return;
    // An unset method or parameter table goes to the plug-in as nil, not as an empty text or
    // table.
    const mv::Value method = request->httpMethod.empty() ? mv::Value() : mv::Value(request->httpMethod);
    const mv::Value params = request->params ? mv::Value(request->params) : mv::Value();
    switch (request->type) {
    case FB_LOGOUT:
        sdk->get("logout")();
        break;
    case FB_REQUEST:
        sdk->get("request")(request->path, method, params);
        break;
    case FB_SHOW_DIALOG:
        // The dialog's answer arrives at the listener, which finishes the request and calls its
        // callback once; the plug-in gets a callback that does nothing, so it cannot be called twice.
        sdk->get("showDialog")(request->action, params, mv::Value([](mv::Args) {}));
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------------------------ the line

void MVFB::becomeCurrent(const RequestPtr& request) {
    // Set before the plug-in is called, because fbListener matches events against current_. An
    // event that came during the call would otherwise find no owner.
    current_ = request;
    blockScreenIfNecessary(*request);
    callPlugin(request);
    addTimeOutToRequest(request);
}

// The gate for requests, which the same request may pass several times: when it is made, when it
// leaves the line, after a login made on its behalf and for each further page. Each pass starts
// it, queues it, fails it or puts a login before it.
void MVFB::makeRequest(const RequestPtr& request) {
    if (!request) return;
    // A request that returns for its next page still has the timer of the page before. That timer
    // would find the request current again and end it too early.
    removeTimeOutFromRequest(*request);

    // Only one request is in flight. queuePush puts a request at the head of the line: the
    // permission query after a login and the request that caused the login both need to run before
    // those already waiting.
    if (current_) {
        if (request->queuePush) {
            queue_.push_front(request);
        } else {
            queue_.push_back(request);
        }
        return;
    }

    if (loggedIn_) {
        // Cleared only here, past the check for a current request: the buffer is shared, and
        // clearing it when a request is merely queued would wipe the pages the running one has
        // gathered.
        if (request->cleanbuffer) responseDataBuffer_ = mv::table();
        switch (request->type) {
        // No permission check for a login, since a login is the way to obtain permissions.
        case FB_LOGIN:
            becomeCurrent(request);
            return;
        case FB_LOGOUT: {
            // A logout never blocks the interface.
            current_ = request;
            callPlugin(request);
            addTimeOutToRequest(request);
            return;
        }
        case FB_REQUEST:
        case FB_SHOW_DIALOG:
            // Sent when the permissions are there, or when the allowed logins are used up and this
            // version lets the service decide. With a limit of 1, a request comes with 0 logins
            // and triggers one; if it comes back with 1 and still lacks a permission, it is sent
            // here or failed below.
            if (hasPermissions(request->permissions) ||
                (request->permissionLogins >= version_.permissionLogins &&
                 !version_.failWhenPermissionsMissing)) {
                becomeCurrent(request);
                return;
            }
            if (request->permissionLogins >= version_.permissionLogins) {
                // The player keeps refusing: another login would ask the same again, for ever.
                failRequest(request);
                // Nothing was started, so no event will come to move the line on; the next request
                // is started by hand. The check of current_ covers a failure callback that has
                // already started a request of its own.
                if (!current_ && !queue_.empty()) {
                    RequestPtr next = queue_.front();
                    queue_.pop_front();
                    makeRequest(next);
                }
                return;
            }
            // Counted in the request itself, so the number survives the way through the login and
            // back.
            ++request->permissionLogins;
            {
                auto login = std::make_shared<Request>();
                login->type = FB_LOGIN;
                login->permissions = request->permissions;
                login->callback = loginCallbackFor(request);
                makeRequest(login);
            }
            return;
        default:
            return;
        }
    }

    // Not logged in during this launch: an initial login with the basic set goes first, past the
    // line and without the indicator.
    auto login = std::make_shared<Request>();
    login->type = FB_LOGIN;
    login->permissions = version_.initialLoginPermissions;
    login->callback = loginCallbackFor(request);
    // Set directly, not through makeRequest, which would return to this branch for as long as
    // loggedIn_ is false. A login asked for by the caller also comes here: it follows as a second
    // login with its own permissions.
    current_ = login;
    if (request->cleanbuffer) responseDataBuffer_ = mv::table();
    callPlugin(login);
    addTimeOutToRequest(login);
}

// Links a login to the request that needs it. The closure owns the request, which is in neither
// current_ nor queue_ while the login runs, and holds the object weakly.
MVFB::Callback MVFB::loginCallbackFor(const RequestPtr& request) {
    std::weak_ptr<MVFB> self = weak();
    return [self, request](const mv::Value& event) {
        const auto fb = self.lock();
        if (!fb) return;
        const mv::TablePtr t = event.tableOr(nullptr);
        // A login that timed out (an empty record) failed too: taking it for a success would log
        // in again for the same request, without end.
        const mv::Value phase = t ? t->get("phase") : mv::Value();
        // After a successful login what arrives is the permission answer, which has no phase,
        // because setCurrentPermissions moved this callback there. A refused login arrives as its
        // own event, with a phase such as "loginCancelled". A nil value, as when the permission
        // list could not be read, counts as a failure too.
        if (!t || t->empty() || isErrorEvent(event) || (!phase.isNil() && phase != mv::Value("login"))) {
            fb->failRequest(request);
            return;
        }
        // The permission query may still be current, so the request is queued; at the head of the
        // line it runs next and does not lose its turn to later ones.
        request->queuePush = true;
        fb->makeRequest(request);
    };
}

// Ends a request that is not current: it does not touch current_, the timer or the line, so moving
// the line on is left to the caller. Exceptions are caught here so that one bad callback cannot
// stop the loop that fails all waiting requests.
void MVFB::failRequest(const RequestPtr& request) {
    if (!request->analytics.empty()) sendErrorHit("FB-Request Failed (Login Failure): " + request->analytics);
    if (!request->callback) return;
    try {
        request->callback(errorRecord());
    } catch (const std::exception& e) {
        say(std::string("Failed on request callback\t") + e.what());
    }
}

// Ends the current request: stops its timer, calls back and starts the next, the last two in an
// order set by the version. Without a current request it does nothing.
void MVFB::finishCurrentRequest(const mv::Value& event) {
    // A copy of the pointer, not a reference: current_ is cleared below while the request is still
    // in use.
    const RequestPtr request = current_;
    if (!request) return;
    removeTimeOutFromRequest(*request);
    const auto call = [this, &event](const Callback& callback) {
        if (!callback) return;
        try {
            callback(event);
        } catch (const std::exception& e) {
            say(std::string("Failed on request callback\t") + e.what());
        }
    };
    const auto next = [this] {
        // Must be cleared before makeRequest, which would otherwise put the waiting request back
        // into the line it has just left.
        current_ = nullptr;
        if (!queue_.empty()) {
            RequestPtr waiting = queue_.front();
            queue_.pop_front();
            makeRequest(waiting);
        }
    };
    if (version_.callbackAfterNext) {
        // Whatever the callback asks for waits behind the request just started.
        const Callback callback = request->callback;
        next();
        call(callback);
        return;
    }
    // Still current during the call: whatever the callback asks for waits in the line.
    call(request->callback);
    next();
}

void MVFB::addTimeOutToRequest(const RequestPtr& request) {
    const auto timers = timersOf(engine_);
    // Without timers a request has no time limit and ends only with an event.
    if (!timers) return;
    std::weak_ptr<MVFB> self = weak();
    // The request holds the timer, so a strong pointer in the timer's own callback would close a
    // ring and keep both alive.
    std::weak_ptr<Request> weakRequest = request;
    request->timeoutTimer = timers->start(timeoutMs_, mv::Value([self, weakRequest](mv::Args) {
                                              const auto fb = self.lock();
                                              const auto r = weakRequest.lock();
                                              // The request may have finished and another be
                                              // running; a late timer must not end that one.
                                              if (!fb || !r || fb->current_ != r) return;
                                              r->timeoutTimer = nullptr;
                                              // The plug-in never answered, so no event will hide the
                                              // indicator.
                                              fb->unblockScreen();
                                              // The empty table skips fbListener and process.
                                              // resultCallback turns it into nothing and
                                              // loginCallbackFor into a failure; callbacks passed
                                              // on without a wrapper receive it as it is.
                                              fb->finishCurrentRequest(mv::Value(mv::table()));
                                          }));
}

void MVFB::removeTimeOutFromRequest(Request& request) {
    Timers::cancel(request.timeoutTimer);
    request.timeoutTimer = nullptr;
}

// interfaceBlocked_ records that the indicator was switched on here, so unblockScreen does not
// switch off one that something else is showing.
void MVFB::blockScreenIfNecessary(const Request& request) {
    if (!request.blockInterface || !version_.activityIndicator) return;
    engine_.nativeUI().setActivityIndicator(true);
    interfaceBlocked_ = true;
}

void MVFB::unblockScreen() {
    if (!interfaceBlocked_) return;
    engine_.nativeUI().setActivityIndicator(false);
    interfaceBlocked_ = false;
}

// ------------------------------------------------------------------------------------ events

void MVFB::fbListener(const mv::TablePtr& given) {
    // Comes before the checks, so even an event that is dropped below takes the indicator away.
    unblockScreen();
    if (!given) return;
    static const char* const kWaitsFor[] = {"", "session", "session", "request", "dialog"};
    const std::string type = given->string("type");
    // Strict versions drop an event whose type is not the one the current request waits for, such
    // as a late "request" answer during a login. Login and logout both wait for "session". Other
    // versions accept any type while a request is current.
    if (version_.matchEventType) {
        if (!current_ || type != kWaitsFor[current_->type]) return;
    } else if (!current_ && (type != "session" || given->string("phase") == "login")) {
        // A logout or failed login still logs out with nothing current; nothing else has an owner.
        return;
    }

    // The processors change the event; the plug-in's record stays as it came.
    const mv::TablePtr event = table::shallowcopy(given);
    const RequestPtr request = current_;

    if (type == "session") {
        const std::string phase = event->string("phase");
        const auto settings = MVSettingsFile::of(engine_);
        if (phase == "login") {
            loggedIn_ = true;
            const mv::Value token = event->get("token");
            // The token may come as a text or another value and is kept as text; without one
            // token_ is emptied, and loginFirst will log in again.
            token_ = token.isNil() ? std::nullopt : std::optional<std::string>(valueText(token));
            if (settings) (void)settings->write(std::string(kDidLoginKey), true);
            // Must run while the login is still current: the permission query then goes to the
            // head of the line, and finishCurrentRequest below starts it before anything else that
            // waits.
            setCurrentPermissions();
        } else if (phase == "logout" || phase == "loginFailed" || phase == "loginCancelled") {
            loggedIn_ = false;
            if (version_.labelledErrorHits) sendErrorHit("FB-Error (Login): " + phase);
            // Taken out first: a failing request's callback may make new requests.
            std::deque<RequestPtr> waiting;
            // The whole line fails with the session. Requests made by the callbacks go into the
            // emptied queue_, not into the deque being walked. The walk runs from back to front,
            // so the last in line hears first.
            waiting.swap(queue_);
            for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
                failRequest(*it);
            if (settings) (void)settings->write(std::string(kDidLoginKey), false);
        }
        finishCurrentRequest(mv::Value(event));
        return;
    }

    // From here on request is not null: the checks above let an event through without a current
    // request only when it is a session event, and those have returned.
    if (event->get("isError") == mv::Value(true)) {
        const mv::Value response = event->get("response");
        const std::string text = response.isNil() ? std::string("nil") : valueText(response);
        if (version_.labelledErrorHits) {
            sendErrorHit("FB-Error (" +
                         (request->analytics.empty() ? std::string("Unk") : request->analytics) +
                         "): " + text);
        } else {
            sendErrorHit("FB-Error: " + text);
        }
        finishCurrentRequest(mv::Value(event));
        return;
    }
    const bool finished = process(request, event);
    // Tested again because process can turn an answer into an error, as it does for a cancelled
    // post, and that must not count as a social action.
    if (!request->analytics.empty() && event->get("isError") != mv::Value(true))
        sendSocialHit(request->analytics);
    // An unfinished answer means another page is on its way: the request is running again and its
    // callback has to wait.
    if (finished) finishCurrentRequest(mv::Value(event));
}

// Needs a current login. It moves the login's callback to a permission query, so whoever asked for
// the login hears of it only when permissions_ is up to date and can be checked at once.
void MVFB::setCurrentPermissions() {
    // The login finishes without its callback; the permission answer reaches it instead.
    Callback loginCallback = std::move(current_->callback);
    current_->callback = {};
    std::weak_ptr<MVFB> self = weak();
    Options options;
    // An answer cached before this login would be returned at once without asking, and permissions
    // granted just now would go unnoticed.
    options.invalidateCache = true;
    options.queuePush = true;
    options.callback = [self, loginCallback](const mv::Value& event) {
        const auto fb = self.lock();
        if (!fb) return;
        // Cleared before the answer is read, so after an error or a timeout no permission counts
        // as granted and the next operation that needs one logs in again.
        fb->permissions_.clear();
        if (fb->version_.permissionsAsRecord) {
            // The data list of the answer, or nothing: its first entry maps names to values.
            const mv::TablePtr list = event.tableOr(nullptr);
            const mv::TablePtr first =
                list && list->length() > 0 ? list->items().front().tableOr(nullptr) : nullptr;
            // In this form the first entry is a record of names: {public_profile: 1} grants it,
            // while a value of false is stored as refused.
            if (first) {
                first->forEach([&](const mv::Value& name, const mv::Value& value) {
                    if (name.isString())
                        fb->permissions_[name.string()] = !value.isNil() && value != mv::Value(false);
                });
            }
            if (loginCallback) loginCallback(event);
            return;
        }
        const mv::TablePtr t = event.tableOr(nullptr);
        const mv::TablePtr response = t && !isErrorEvent(event) ? t->table("response") : nullptr;
        const mv::TablePtr data = response ? response->table("data") : nullptr;
        if (data) {
            // In this form each entry is a record of its own: "user_friends" with status
            // "declined" is stored as false, which hasPermissions treats like a name that is not
            // there.
            for (const mv::Value& entry : data->items()) {
                const mv::TablePtr e = entry.tableOr(nullptr);
                if (e && e->get("permission").isString())
                    fb->permissions_[e->string("permission")] = e->string("status") == "granted";
            }
        }
        // Called even when the answer is an error; the receiver decides, and loginCallbackFor then
        // fails its request.
        if (loginCallback) loginCallback(event);
    };
    getPermissions(std::move(options));
}

// True for an empty list, so operations without a permission set, among them the permission query
// itself, pass without a login for permissions.
bool MVFB::hasPermissions(const std::vector<std::string>& names) const {
    return std::all_of(names.begin(), names.end(), [this](const std::string& n) {
        const auto it = permissions_.find(n);
        return it != permissions_.end() && it->second;
    });
}

bool MVFB::hasPermissionsForRequest(std::string_view operation) const {
    return hasPermissions(getPermissionsForRequest(operation));
}

std::vector<std::string> MVFB::getPermissionsForRequest(std::string_view operation) const {
    // A table supplied by the version replaces the built-in one completely: an operation it does
    // not list needs nothing, even if the built-in table names it.
    if (!version_.permissionsTable.empty()) {
        const auto it = version_.permissionsTable.find(operation);
        return it == version_.permissionsTable.end() ? std::vector<std::string>{} : it->second;
    }
    const auto* set = permissionsTable(operation);
    return set ? *set : std::vector<std::string>{};
}

// ------------------------------------------------------------------------------------ processors

bool MVFB::process(const RequestPtr& request, const mv::TablePtr& event) {
    // The result says whether the request is finished. Only the paged processor can return false,
    // after it has sent the request off for another page.
    switch (request->processResponse) {
    case Processor::None:
        return true;
    case Processor::Decode: {
        const mv::Value response = event->get("response");
        // Text that cannot be decoded leaves no response at all; a response that is already a
        // table stays as it is.
        if (response.isString())
            event->set("response", mv::json::decode(response.string()).value_or(mv::Value()));
        return true;
    }
    case Processor::Paged:
        return processResponseDataWithFilters(request, event, request->processResponseParams);
    case Processor::PostToWall: {
        const mv::Value response = event->get("response");
        // The dialogue reports its outcome in a text. One that contains "success?post_id" is a
        // post; any other, and a response that is not text, becomes an error, so the caller sees a
        // closed dialogue as a failure.
        const bool posted =
            response.isString() && response.string().find("success?post_id") != std::string::npos;
        if (!posted) {
            event->set("isError", true);
            event->set("response", "User cancelled");
        }
        return true;
    }
    }
    return true;
}

// Adds the data of one page to responseDataBuffer_ and asks for the next page if there is one. It
// returns false while pages are outstanding, and true when the event holds the whole result or an
// error.
bool MVFB::processResponseDataWithFilters(const RequestPtr& request, const mv::TablePtr& event,
                                          const mv::TablePtr& filters) {
    if (event->get("isError") == mv::Value(true)) return true;
    const mv::Value raw = event->get("response");
    ++request->pages;
    // The sum over all pages of the request, so many small pages reach the limit just as one large
    // page does.
    if (raw.isString()) request->pagedBytes += raw.string().size();
    if (request->pagedBytes > kMaxPagedBytes) return stopPaging(event, "too long");
    mv::TablePtr record;
    // The response may be JSON text or a ready table. If it is neither, an empty record stands in
    // for it, and the caller still gets a "data" table.
    if (raw.isString()) record = mv::json::decode(raw.string()).value_or(mv::Value()).tableOr(nullptr);
    if (!record) record = raw.tableOr(nullptr);
    if (!record) record = mv::table();

    const mv::Value data = record->get("data");
    if (data.isTable()) {
        const mv::TablePtr d = data.table();
        // A list's qualifying entries follow those of earlier pages; an object's members are copied
        // under their names.
        for (const mv::Value& entry : d->items()) {
            const mv::TablePtr e = entry.tableOr(nullptr);
            bool qualifies = true;
            if (filters) {
                // Each filter field must equal the entry's own value. With {installed: true} an
                // entry without "installed" is left out, and so is one that is no table. An empty
                // filter table lets everything through.
                filters->forEach([&](const mv::Value& field, const mv::Value& value) {
                    if (!e || e->get(field) != value) qualifies = false;
                });
            }
            if (qualifies) responseDataBuffer_->append(entry);
        }
        // No list part means an object, such as the picture answer with its "url", or an empty
        // list, for which there is nothing to copy.
        if (d->length() == 0)
            d->forEach([&](const mv::Value& k, const mv::Value& v) { responseDataBuffer_->set(k, v); });

        const mv::TablePtr paging = record->table("paging");
        const mv::Value next = paging ? paging->get("next") : mv::Value();
        // A "next" elsewhere than on the graph service ends the paging with what was gathered.
        if (next.isString() && next.string().rfind(graphBaseUrl_, 0) == 0 && !graphBaseUrl_.empty()) {
            // Paths built here end in "&", while a "next" address may not. Without the trailing
            // "&" the two forms of one page compare as equal.
            const auto unjoined = [](std::string_view path) {
                return path.ends_with('&') ? path.substr(0, path.size() - 1) : path;
            };
            request->pagedPaths.emplace(unjoined(request->path));
            // The plug-in takes paths, so the base address is cut off: base plus
            // "me/friends?after=x" gives "me/friends?after=x", and the request then runs with
            // "me/friends?after=x&".
            const std::string_view nextPath = std::string_view(next.string()).substr(graphBaseUrl_.size());
            // A page that points back to one already fetched would keep the paging going round
            // until the page limit; it ends here as an error.
            if (request->pagedPaths.contains(unjoined(nextPath))) return stopPaging(event, "repeated");
            // Reached only if another page follows, so a result of exactly kMaxPages pages is
            // still delivered.
            if (request->pages >= kMaxPages) return stopPaging(event, "too many pages");
            request->path = std::string(nextPath) + "&";
            // Otherwise makeRequest would empty the buffer and lose the pages gathered so far.
            request->cleanbuffer = false;
            // With current_ cleared, makeRequest starts the next page at once, ahead of the line.
            // Left in place, the request would be queued behind itself and never run. Each page
            // also gets a timeout of its own.
            current_ = nullptr;
            makeRequest(request);
            return false;
        }
    }
    record->set("data", responseDataBuffer_);
    // The gathered data now belongs to this answer; a later request starts a buffer of its own.
    responseDataBuffer_ = mv::table();
    event->set("response", record);
    return true;
}

// Turns the event into an error and returns true, the value that makes fbListener finish the
// request, so callers can return its result directly.
bool MVFB::stopPaging(const mv::TablePtr& event, const char* why) {
    // What was gathered is dropped with the answer: a list cut short would pass for the whole one.
    responseDataBuffer_ = mv::table();
    event->set("isError", true);
    event->set("response", std::string("Paging stopped: ") + why);
    say(std::string("MVFB: paging stopped: ") + why);
    return true;
}

// ------------------------------------------------------------------------------------ session

void MVFB::login(Options options) {
    auto request = std::make_shared<Request>();
    request->type = FB_LOGIN;
    // An empty list means the version's usual login set, so a login without any permissions cannot
    // be asked for through here.
    request->permissions = options.permissions.empty() ? version_.loginPermissions : options.permissions;
    request->callback = std::move(options.callback);
    request->blockInterface = options.blockInterface.value_or(false);
    makeRequest(request);
}

void MVFB::logout(Options options) {
    auto request = std::make_shared<Request>();
    request->type = FB_LOGOUT;
    request->callback = std::move(options.callback);
    makeRequest(request);
}

// Answers from the cache call back before this method returns; other answers come later. Callers
// must cope with both orders.
void MVFB::getPermissions(Options options) {
    const std::string user = options.userId.empty() ? "me" : options.userId;
    if (options.invalidateCache) permissionCache_.erase(user);
    if (const auto it = permissionCache_.find(user); it != permissionCache_.end()) {
        if (options.callback) options.callback(it->second);
        return;
    }
    auto request = std::make_shared<Request>();
    request->type = FB_REQUEST;
    request->path = encodePathValue(user) + "/permissions";
    request->httpMethod = "GET";
    request->cleanbuffer = true;
    // Gathers a list that spans several pages and ensures that a successful answer has a "data"
    // table.
    request->processResponse = Processor::Paged;
    request->queuePush = options.queuePush;
    std::weak_ptr<MVFB> self = weak();
    request->callback = [self, user, callback = std::move(options.callback)](const mv::Value& event) {
        const auto fb = self.lock();
        const mv::TablePtr t = event.tableOr(nullptr);
        if (fb && fb->version_.permissionsAsRecord) {
            const mv::TablePtr response = t && !isErrorEvent(event) ? t->table("response") : nullptr;
            const mv::TablePtr data = response ? response->table("data") : nullptr;
            // Only a usable answer is kept, so after an error or a timeout the next call asks
            // again. The caller gets the bare data in this version, or nothing.
            if (data) fb->permissionCache_[user] = mv::Value(data);
            if (callback) callback(data ? mv::Value(data) : mv::Value());
            return;
        }
        // The test for "response" keeps the empty record of a timeout out of the cache, where it
        // would pass for an answer.
        if (fb && t && !isErrorEvent(event) && t->has("response")) fb->permissionCache_[user] = event;
        if (callback) callback(event);
    };
    makeRequest(request);
}

// ------------------------------------------------------------------------------------ graph operations

namespace {

// Fills in what the dialogues have in common. Permissions, analytics label and screen blocking are
// left to the caller, which must set them before makeRequest.
MVFB::RequestPtr dialog(std::string action, const MVFB::Options& options, MVFB::Processor processor) {
    auto request = std::make_shared<MVFB::Request>();
    request->type = MVFB::FB_SHOW_DIALOG;
    request->action = std::move(action);
    request->params = options.requestParams;
    request->processResponse = processor;
    request->callback = options.callback;
    return request;
}

MVFB::RequestPtr graph(std::string path, std::string method, MVFB::Callback callback) {
    auto request = std::make_shared<MVFB::Request>();
    request->type = MVFB::FB_REQUEST;
    request->path = std::move(path);
    request->httpMethod = std::move(method);
    // Each graph operation starts with an empty buffer, so data from an earlier request cannot end
    // up in its result.
    request->cleanbuffer = true;
    request->callback = std::move(callback);
    return request;
}

}  // namespace

// An action is counted in one of two ways. Either the hit goes out at the call, whatever the
// player does next, or the analytics label makes fbListener send it once the post has succeeded.
// Doing both would count a post twice.
void MVFB::postToWall(Options options) {
    if (version_.hitsWhenCalled) sendSocialHit("Post to Wall");
    auto request = dialog("feed", options, Processor::PostToWall);
    request->permissions = getPermissionsForRequest("postToWall");
    if (!version_.hitsWhenCalled) request->analytics = "MV-Post to Wall";
    request->blockInterface = options.blockInterface.value_or(true);
    makeRequest(request);
}

void MVFB::postPhotoToUserAlbum(Options options) {
    auto request = graph("me/photos", "POST", options.callback);
    // The Decode processor does not use the shared buffer, so there is nothing to empty for this
    // request.
    request->cleanbuffer = false;
    request->params = options.requestParams;
    request->processResponse = Processor::Decode;
    request->permissions = getPermissionsForRequest("postPhotoToUserAlbum");
    if (!version_.hitsWhenCalled) request->analytics = "MV-Post Photo to Album";
    request->blockInterface = options.blockInterface.value_or(true);
    makeRequest(request);
    if (version_.hitsWhenCalled) sendSocialHit("Post Photo to Album");
}

// Opens the same "feed" dialogue as postToWall but sets no analytics label: there is no hit on
// success, and labelled error hits name it "Unk".
void MVFB::showDialog(Options options) {
    if (version_.hitsWhenCalled) sendSocialHit("Show Dialog");
    auto request = dialog("feed", options, Processor::PostToWall);
    request->permissions = getPermissionsForRequest("showDialog");
    request->blockInterface = options.blockInterface.value_or(false);
    makeRequest(request);
}

void MVFB::showMessageDialog(Options options) {
    if (version_.hitsWhenCalled) sendSocialHit("Send Message");
    auto request = dialog("send", options, Processor::PostToWall);
    request->permissions = getPermissionsForRequest("showMessageDialog");
    if (!version_.hitsWhenCalled) request->analytics = "MV-Send Message";
    request->blockInterface = options.blockInterface.value_or(false);
    makeRequest(request);
}

void MVFB::getPlatformInfo() {
    makeRequest(graph("platform", "", {}));
}

void MVFB::getUserInfo(Options options) {
    auto request =
        graph(encodePathValue(options.userId), "", resultCallback(std::move(options.callback), false));
    request->processResponse = Processor::Decode;
    request->permissions = getPermissionsForRequest("getUserInfo");
    makeRequest(request);
}

// Calls then at once with true if token and permissions are there, and otherwise after a login.
// makeRequest could log in by itself, but too late for these operations: their paths contain the
// token, so it must be known before the path is built.
void MVFB::loginFirst(std::string_view operation, std::function<void(const mv::Value& loginEvent)> then) {
    if (hasPermissionsForRequest(operation) && token_) return then(mv::Value(true));
    Options login;
    login.permissions = getPermissionsForRequest(operation);
    login.callback = std::move(then);
    this->login(std::move(login));
}

// Permissions and token are checked again because a login can succeed while the player refuses the
// permission that was asked for.
bool MVFB::loginFirstFailed(std::string_view operation, const mv::Value& loginEvent) const {
    return loginEvent.isNil() || isErrorEvent(loginEvent) || !hasPermissionsForRequest(operation) || !token_;
}

void MVFB::getUserFriends(Options options) {
    std::weak_ptr<MVFB> self = weak();
    loginFirst("getUserFriends", [self, options](const mv::Value& loginEvent) {
        const auto fb = self.lock();
        if (!fb) return;
        if (fb->loginFirstFailed("getUserFriends", loginEvent)) {
            if (options.callback) options.callback(errorRecord());
            return;
        }
        // With the fields name and installed the query is
        // "?fields=name,installed&access_token=...&", and without fields "?access_token=...&".
        std::string query = options.fields.empty() ? "?" : "?fields=" + joinEncoded(options.fields) + "&";
        query += "access_token=" + encodePathValue(*fb->token_) + "&";
        auto request = graph(encodePathValue(options.userId) + "/friends" + query, "GET",
                             resultCallback(options.callback, true));
        request->processResponse = Processor::Paged;
        request->processResponseParams = options.filters;
        request->permissions = fb->getPermissionsForRequest("getUserFriends");
        fb->makeRequest(request);
    });
}

// Adds "name" and "installed" only where the caller did not list them: "id" becomes "id", "name",
// "installed". The filter compares "installed", so without that field in the answer no friend
// would qualify. Filters given by the caller are replaced.
void MVFB::getUserFriendsWithApp(Options options) {
    for (const char* name : {"name", "installed"}) {
        if (std::find(options.fields.begin(), options.fields.end(), name) == options.fields.end())
            options.fields.emplace_back(name);
    }
    options.filters = mv::record({{"installed", true}});
    getUserFriends(std::move(options));
}

// The score travels in the query, so 1200 gives "/scores?score=1200&access_token=...&". The
// callback receives the whole event, unlike that of getScore, which receives only the data.
void MVFB::setScore(Options options) {
    std::weak_ptr<MVFB> self = weak();
    loginFirst("setScore", [self, options](const mv::Value& loginEvent) {
        const auto fb = self.lock();
        if (!fb) return;
        if (fb->loginFirstFailed("setScore", loginEvent)) {
            if (options.callback) options.callback(errorRecord());
            return;
        }
        auto request = graph(encodePathValue(options.userId) +
                                 "/scores?score=" + encodePathValue(valueText(options.score)) +
                                 "&access_token=" + encodePathValue(*fb->token_) + "&",
                             "POST", options.callback);
        request->permissions = fb->getPermissionsForRequest("setScore");
        fb->makeRequest(request);
    });
}

// Names no permissions and puts no token into the path, so it needs no loginFirst; makeRequest
// sees to a first login if there has been none.
void MVFB::getScore(Options options) {
    auto request = graph(encodePathValue(options.userId) + "/scores", "GET",
                         resultCallback(std::move(options.callback), true));
    request->processResponse = Processor::Paged;
    makeRequest(request);
}

void MVFB::deleteScore(Options options) {
    std::weak_ptr<MVFB> self = weak();
    loginFirst("deleteScore", [self, options](const mv::Value& loginEvent) {
        const auto fb = self.lock();
        if (!fb) return;
        if (fb->loginFirstFailed("deleteScore", loginEvent)) {
            if (options.callback) options.callback(errorRecord());
            return;
        }
        // The deletion is a POST with "method=delete" in the query, and the plug-in is given
        // "POST" as the method.
        auto request = graph(encodePathValue(options.userId) +
                                 "/scores?method=delete&access_token=" + encodePathValue(*fb->token_) + "&",
                             "POST", options.callback);
        request->permissions = fb->getPermissionsForRequest("deleteScore");
        fb->makeRequest(request);
    });
}

void MVFB::getReceivedRequests(Options options) {
    std::string path = encodePathValue(options.userId) + "/apprequests";
    // Without fields the path has no query at all.
    if (!options.fields.empty()) path += "?fields=" + joinEncoded(options.fields);
    auto request = graph(std::move(path), "GET", resultCallback(std::move(options.callback), true));
    request->processResponse = Processor::Paged;
    makeRequest(request);
}

void MVFB::showRequestDialog(Options options) {
    if (version_.hitsWhenCalled) sendSocialHit("App Request");
    auto request = dialog("apprequests", options, Processor::None);
    // Replaces the plain callback that dialog() has stored, so the caller gets the response
    // itself, or false on an error.
    request->callback = resultCallback(std::move(options.callback), false);
    makeRequest(request);
}

void MVFB::deleteRequest(Options options) {
    // Read now and captured by value: the login may take a while, and a change to the request's
    // table in the meantime does not alter which request is deleted.
    const mv::Value id = options.request ? options.request->get("id") : mv::Value();
    if (id.isNil()) {
        if (options.callback) options.callback(mv::Value());
        return;
    }
    std::weak_ptr<MVFB> self = weak();
    loginFirst("deleteRequest", [self, options, id](const mv::Value& loginEvent) {
        const auto fb = self.lock();
        if (!fb) return;
        if (fb->loginFirstFailed("deleteRequest", loginEvent)) {
            // False and not an error record, to match what resultCallback gives when the deletion
            // itself fails.
            if (options.callback) options.callback(mv::Value(false));
            return;
        }
        auto request = graph(encodePathValue(valueText(id)) +
                                 "?method=delete&access_token=" + encodePathValue(*fb->token_) + "&",
                             "POST", resultCallback(options.callback, false));
        request->permissions = fb->getPermissionsForRequest("deleteRequest");
        fb->makeRequest(request);
    });
}

// ------------------------------------------------------------------------------------ pictures

void MVFB::getPicture(Options options) {
    // Works in two stages, each with its own cache: first the picture's address, kept by user and
    // key, then the file, kept by address. An address from the cache still goes through
    // downloadPicture, which checks the file.
    const std::string user = options.userId.empty() ? "me" : options.userId;
    const mv::TablePtr params = options.requestParams;

    // The cache key comes from the caller's parameters, in content units.
    std::string key = "picture";
    if (params && params->has("type")) {
        key = "type:" + valueText(params->get("type"));
    } else if (params && params->has("width") && params->has("height")) {
        // A width of 100 and a height of 80 give "size:100x80". A "type" takes precedence over a
        // size.
        key = "size:" + valueText(params->get("width")) + "x" + valueText(params->get("height"));
    }
    auto& addresses = addressCache_[user];
    if (options.invalidateCache) addresses.erase(key);
    if (const auto it = addresses.find(key); it != addresses.end()) {
        downloadPicture(options, it->second);
        return;
    }

    const screen::ScreenInputs screen = screen::screenInputsOf(engine_);
    // A copy, because the sizes are changed below. getUserListPictures passes one table for all
    // its users, and scaling it in place would turn 100 into 200 and then 400 at a scale of 0.5.
    const mv::TablePtr query = params ? table::shallowcopy(params) : mv::table();
    // Dividing by the content scale turns content units into pixels: 100 at a scale of 0.5 asks
    // for 200.
    if (query->get("width").isNumber())
        query->set("width", std::round(query->number("width") / screen.contentScaleX));
    if (query->get("height").isNumber())
        query->set("height", std::round(query->number("height") / screen.contentScaleY));
    std::string path = encodePathValue(user) + "/picture?redirect=false";
    query->forEach([&](const mv::Value& name, const mv::Value& value) {
        path += "&" + encodePathValue(valueText(name)) + "=" + encodePathValue(valueText(value));
    });
    path += "&";

    std::weak_ptr<MVFB> self = weak();
    auto request = graph(std::move(path), "GET", [self, user, key, options](const mv::Value& event) {
        const auto fb = self.lock();
        if (!fb) return;
        const mv::TablePtr t = event.tableOr(nullptr);
        const mv::TablePtr response = t && !isErrorEvent(event) ? t->table("response") : nullptr;
        const mv::TablePtr data = response ? response->table("data") : nullptr;
        if (data) fb->addressCache_[user][key] = data;
        fb->downloadPicture(options, data);
    });
    // The answer is one object and not a list; the processor copies its members, "url" among them,
    // into the "data" table read above.
    request->processResponse = Processor::Paged;
    makeRequest(request);
}

// Delivers a record with file name and folder, or nothing if the address is unusable or the
// download fails. A picture from the cache is delivered before the method returns.
void MVFB::downloadPicture(const Options& options, const mv::TablePtr& address) {
    platform::Engine& engine = engine_;
    const Callback callback = options.callback;
    // Holds the engine and the callback but not the object. An exception from the callback is
    // printed here and does not reach the HTTP layer.
    auto deliver = [&engine, callback](const mv::Value& picture) {
        if (!callback) return;
        try {
            callback(picture);
        } catch (const std::exception& e) {
            platform::print(engine, std::string("Failed in downloadPictureCallback callback: ") + e.what());
        }
    };

    const mv::Value url = address ? address->get("url") : mv::Value();
    // Only web addresses are fetched: the address comes from the network, and another scheme
    // ("file:", "ftp:") would copy whatever it names into the temporary folder.
    const std::string address_ = url.stringOr("");
    if (address_.rfind("http://", 0) != 0 && address_.rfind("https://", 0) != 0) return deliver(mv::Value());
    if (options.invalidateCache) fileCache_.erase(address_);
    if (const auto it = fileCache_.find(address_); it != fileCache_.end()) {
        const mv::TablePtr& record = it->second;
        // The cache knows only names, and the file lies in the temporary folder, which can be
        // emptied. If it has gone, the picture is downloaded again.
        const auto folder = platform::folderFromName(record->string("baseDirectory"));
        if (folder && util::doesFileExist(engine_.folders().path(record->string("filename"), *folder)))
            return deliver(mv::Value(record));
    }

    const std::string filename = pictureFileName(address_);
    const std::string folderName(platform::folderName(platform::Folder::Temporary));
    platform::HttpRequest get{.url = address_};
    get.download = platform::HttpRequest::Download{
        .path = engine_.folders().path(filename, platform::Folder::Temporary),
        .filename = filename,
        .baseDirectory = folderName,
    };
    std::weak_ptr<MVFB> self = weak();
    engine_.http().request(
        std::move(get), [self, deliver, address_, filename, folderName](const platform::HttpReply& reply) {
            const auto fb = self.lock();
            if (!fb) return;
            // A reply that arrives without a transport error can still carry a status such as 404,
            // so only 200 to 299 counts as a picture.
            if (reply.isError || reply.status < 200 || reply.status >= 300) {
                // An error page is no picture: it is neither kept nor shown.
                if (reply.downloaded && reply.download) {
                    // With an error code the removal reports failure without throwing, so the
                    // caller still gets its answer below.
                    std::error_code ec;
                    std::filesystem::remove(reply.download->path, ec);
                }
                return deliver(mv::Value());
            }
            const mv::TablePtr picture = mv::record({{"filename", filename}, {"baseDirectory", folderName}});
            fb->fileCache_[address_] = picture;
            deliver(mv::Value(picture));
        });
}

void MVFB::getUserListPictures(Options options) {
    auto run = std::make_shared<UserListRun>();
    run->users = options.userList;
    run->requestParams = options.requestParams;
    run->callback = std::move(options.callback);
    // Calls back at once with an empty list; nextUserPicture reads an entry straight away and must
    // not be entered without one.
    if (!run->users || run->users->length() == 0) {
        if (run->callback) run->callback(mv::Value(run->results));
        return;
    }
    nextUserPicture(run);
}

// Fetches the picture of the user at run->next, which must be below the length of the list. The
// callback moves the index on and comes back here until the list is done.
void MVFB::nextUserPicture(std::shared_ptr<UserListRun> run) {
    const mv::Value user = run->users->items()[run->next];
    const mv::TablePtr u = user.tableOr(nullptr);
    Options options;
    // An entry without an id is looked up as "me", the player.
    options.userId = u && !u->get("id").isNil() ? valueText(u->get("id")) : std::string("me");
    options.requestParams = run->requestParams;
    std::weak_ptr<MVFB> self = weak();
    options.callback = [self, run, user](const mv::Value& picture) {
        // Added even when picture is nil, so the results have an entry for each user, in the order
        // of the list.
        run->results->append(mv::record({{"user", user}, {"picture", picture}}));
        ++run->next;
        const auto fb = self.lock();
        if (!fb) return;
        const auto timers = timersOf(fb->engine_);
        if (!timers) return;
        // One user at a time, a frame apart.
        timers->start(0, mv::Value([self, run](mv::Args) {
                          const auto alive = self.lock();
                          if (!alive) return;
                          if (run->next < run->users->length()) {
                              alive->nextUserPicture(run);
                          } else if (run->callback) {
                              run->callback(mv::Value(run->results));
                          }
                      }));
    };
    getPicture(std::move(options));
}

// The same address gives the same name at every call. The name consists of the prefix, 16 hex
// digits and, where one is found, the extension.
std::string MVFB::pictureFileName(const std::string& url) {
    // FNV-1a over the whole address: two addresses never share a file through a common last segment.
    std::uint64_t hash = 1469598103934665603ull;
    // Read as unsigned char so that bytes above 127 are not sign-extended into the upper bits. The
    // multiplication wraps modulo 2^64, which is defined for unsigned types.
    for (const unsigned char c : url) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen digits for 64 bits and the closing zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));

    // The extension of the path's last segment, when it is a plain one.
    std::string path = url;
    // The host is cut off first, or an address without a path would take the end of its host name
    // for an extension.
    if (const auto scheme = path.find("://"); scheme != std::string::npos) {
        const auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    // Query and fragment go before the last dot is looked for: "/p/me.jpg?v=1.5" becomes
    // "/p/me.jpg" and yields ".jpg", not ".5".
    path = path.substr(0, path.find_first_of("?#"));
    const std::string segment =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    std::string extension;
    // The dot must have something on both sides: neither ".png" nor "me." has an extension.
    if (const auto dot = segment.find_last_of('.');
        dot != std::string::npos && dot > 0 && dot + 1 < segment.size()) {
        const std::string ext = segment.substr(dot + 1);
        // One to five letters or digits are accepted. Anything longer or with other characters is
        // left out, and the name ends with the hash.
        if (ext.size() <= 5 &&
            std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c); }))
            extension = "." + ext;
    }
    return std::string("fbpicture-") + hex + extension;
}

// Percent-encodes each byte except letters, digits and "-._~". A "/" or "&" in a value thus cannot
// start a new path segment or parameter: "a b/c" becomes "a%20b%2Fc". A character of several bytes
// is encoded byte by byte.
std::string MVFB::encodePathValue(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The upper four bits, then the lower four: "/" is 0x2F and gives "2" and "F".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVFB", [](platform::Engine& engine) {
    // Loaded before the object is made, because request timeouts and the steps of
    // getUserListPictures run on timers.
    requireLibrary(engine, "MVTimer");
    return mv::Value(std::make_shared<MVFB>(engine));
});

}  // namespace

}  // namespace mvlibrary
