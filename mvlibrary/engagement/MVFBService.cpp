/*
 * Keeps the player's social data in a saved, notifying store and refreshes it through the client
 * MVFB. Each fetch hands MVFB a callback that leads to dataReceived, which drops unusable answers
 * and writes the rest under their key. A successful login starts a profile fetch and announces
 * itself, while a logout answer empties the store first. Requests do nothing before start(), and
 * the answer handlers test active_ again because stop() may come between a request and its answer.
 */
#include "mvlibrary/engagement/MVFBService.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/io/Files.h"

#include <utility>

namespace mvlibrary {

namespace {

constexpr const char* kUserInfo = "userInfo";
constexpr const char* kInboundRequests = "inboundRequests";
constexpr const char* kPictures = "pictures";

// Only a table whose isError equals true counts. Nil, a plain value or an empty table is not an
// error here, so callers test for those separately.
bool isErrorRecord(const mv::Value& v) {
    const mv::TablePtr t = v.tableOr(nullptr);
    return t && t->get("isError") == mv::Value(true);
}

mv::Value errorRecord() {
    return mv::record({{"isError", true}});
}

// Builds the configuration the store is made from. The file name and the prefix are defaults that
// a caller may replace, but dataNotifications and staticFields are overwritten whatever the caller
// passed.
mv::TablePtr tidy(const mv::TablePtr& given) {
    mv::TablePtr config = given ? table::copy(given) : mv::table();
    if (!config->get("filename").isString())
        config->set("filename", std::string(FBService::kDefaultFileName));
    // A table is accepted as a prefix as well as a string; nil, a number or a boolean is replaced
    // by the default.
    const mv::Value prefix = config->get("notificationsPrefix");
    if (!prefix.isString() && !prefix.isTable())
        config->set("notificationsPrefix", std::string(FBService::kDefaultPrefix));
    // These are the same three keys the fetches pass to dataReceived, so keep the two in step.
    config->set("dataNotifications",
                mv::record({{kUserInfo, true}, {kInboundRequests, true}, {kPictures, true}}));
    config->set("staticFields", true);
    return config;
}

}  // namespace

// config_ is declared before asyncData_ and is already tidied when the body hands it to newStore.
// The check stands before newStore because the module pointer is dereferenced there.
FBService::FBService(platform::Engine& engine, const mv::TablePtr& config)
    : engine_(engine), config_(tidy(config)) {
    const auto asyncData = MVAsyncData::of(engine_);
    mv::check(asyncData != nullptr, "ERROR : MVFBService : new - MVAsyncData not found!");
    asyncData_ = asyncData->newStore(config_);
}

// Callbacks hold this weak pointer so that a pending request does not keep the service alive; once
// it is gone, lock() gives null and the answer is ignored. The service must be owned by a
// shared_ptr, so this cannot be called from the constructor.
std::weak_ptr<FBService> FBService::weak() {
    return std::static_pointer_cast<FBService>(shared_from_this());
}

// A second call returns at once, so a running service does not restore the saved data over what it
// holds in memory. The flag is set first, so anything that calls back during the restore finds the
// service active.
void FBService::start() {
    if (active_) return;
    active_ = true;
    asyncData_->restoreLocalData();
}

// Data is written out while the service still counts as active. Answers that arrive after this are
// dropped until the service is started again.
void FBService::stop() {
    if (!active_) return;
    // When the file cannot take the data it stays in memory, so nothing is lost.
    (void)asyncData_->hibernateData();
    active_ = false;
}

// Returns silently when the service is inactive or MVFB is not available. Otherwise the outcome is
// handled in onFacebookLogin, when the client answers.
void FBService::connect() {
    if (!active_) return;
    const auto fb = MVFB::of(engine_);
    if (!fb) return;
    std::weak_ptr<FBService> self = weak();
    MVFB::Options options;
    options.permissions = MVFB::basicPermissions();
    options.callback = [self](const mv::Value& response) {
        if (const auto s = self.lock()) s->onFacebookLogin(response);
    };
    fb->login(std::move(options));
}

// Stored data is untouched here; it is cleared in onFacebookLogout, once the client has answered.
void FBService::disconnect() {
    if (!active_) return;
    const auto fb = MVFB::of(engine_);
    if (!fb) return;
    std::weak_ptr<FBService> self = weak();
    MVFB::Options options;
    options.callback = [self](const mv::Value& response) {
        if (const auto s = self.lock()) s->onFacebookLogout(response);
    };
    fb->logout(std::move(options));
}

void FBService::broadcastCurrentState() {
    if (active_) asyncData_->notifyAllCurrentData();
}

// An error or an empty answer is dropped by dataReceived, so the profile stored earlier stays in
// place.
void FBService::fetchUserInfo() {
    if (!active_) return;
    const auto fb = MVFB::of(engine_);
    if (!fb) return;
    std::weak_ptr<FBService> self = weak();
    MVFB::Options options;
    options.callback = [self](const mv::Value& result) {
        if (const auto s = self.lock()) s->dataReceived(kUserInfo, result);
    };
    fb->getUserInfo(std::move(options));
}

// Splits the answer into records with data, which are stored as the new list, and the others,
// which are deleted. With three records of which one has no data, two are stored and the third
// goes to deleteRequest.
void FBService::fetchInboundRequests() {
    if (!active_) return;
    const auto fb = MVFB::of(engine_);
    if (!fb) return;
    std::weak_ptr<FBService> self = weak();
    MVFB::Options options;
    options.callback = [self](const mv::Value& result) {
        const auto s = self.lock();
        if (!s) return;
        const mv::TablePtr list = result.tableOr(nullptr);
        // All three cases become an error record, which dataReceived drops, so the stored list is
        // left as it was.
        if (!list || list->length() == 0 || isErrorRecord(result))
            return s->dataReceived(kInboundRequests, errorRecord());
        auto kept = mv::table();
        // The loop runs over a copy of the items, so it stays valid whatever deleteRequest changes
        // on the way.
        for (const mv::Value& record : std::vector<mv::Value>(list->items())) {
            // A record that is no table gives a null r, which deleteRequest ignores.
            const mv::TablePtr r = record.tableOr(nullptr);
            if (r && r->has("data")) {
                kept->append(record);
            } else {
                // A request without data is of no use to the game: it goes on the network too.
                s->deleteRequest(r);
            }
        }
        s->dataReceived(kInboundRequests, kept);
    };
    fb->getReceivedRequests(std::move(options));
}

// Takes the user from the options, else from the stored profile. If neither gives an id, the
// request goes out without one and the callback looks at the profile again.
void FBService::fetchPicture(PictureOptions options) {
    if (!active_) return;
    const auto fb = MVFB::of(engine_);
    if (!fb) return;
    mv::Value userId = options.userId;
    if (userId.isNil()) {
        if (const mv::TablePtr profile = asyncData_->getLocalData(kUserInfo).tableOr(nullptr))
            userId = profile->get("id");
    }
    std::weak_ptr<FBService> self = weak();
    MVFB::Options request;
    if (!userId.isNil()) request.userId = userId.isString() ? userId.string() : userId.toString();
    request.requestParams = mv::record({{"width", options.width}, {"height", options.height}});
    // The id is captured by value, so the picture is filed under the user it was requested for
    // even if the stored profile changes meanwhile.
    request.callback = [self, userId, options](const mv::Value& picture) {
        const auto s = self.lock();
        if (!s) return;
        mv::Value user = userId;
        if (user.isNil()) {
            const mv::TablePtr profile = s->asyncData_->getLocalData(kUserInfo).tableOr(nullptr);
            user = profile && !profile->get("id").isNil() ? profile->get("id") : mv::Value("");
        }
        const mv::TablePtr p = picture.tableOr(nullptr);
        if (!p || !p->get("filename").isString()) return s->dataReceived(kPictures, errorRecord());
        const mv::TablePtr stored = s->asyncData_->getLocalData(kPictures).tableOr(nullptr);
        // The map is read when the answer arrives, not when the request is made, so pictures
        // stored in between are kept. Only this user's entry is added or replaced, and it is done
        // in a copy that dataReceived then stores.
        const mv::TablePtr pictures = stored ? table::shallowcopy(stored) : mv::table();
        // The directory name is kept only when folderFromName recognises it; otherwise the entry
        // gets an empty directory.
        const std::string directory = p->string("baseDirectory");
        pictures->set(
            user.isString() ? user : mv::Value(user.toString()),
            mv::record({{"filename", p->get("filename")},
                        {"directory", platform::folderFromName(directory) ? directory : std::string()},
                        {"width", options.width},
                        {"height", options.height}}));
        s->dataReceived(kPictures, pictures);
    };
    fb->getPicture(std::move(request));
}

// The answer goes straight to the caller's callback and does not pass through the store. The
// request is copied, so the client works on its own record.
void FBService::sendRequest(const mv::TablePtr& request, MVFB::Callback callback) {
    if (!active_) return;
    const auto fb = MVFB::of(engine_);
    if (!fb) return;
    MVFB::Options options;
    options.requestParams = request ? table::copy(request) : nullptr;
    options.callback = std::move(callback);
    fb->showRequestDialog(std::move(options));
}

// The remote deletion is only started here. The local removal does not wait for its result and
// happens even when MVFB is not available.
void FBService::deleteRequest(const mv::TablePtr& request, MVFB::Callback callback, bool doNotDeleteLocal) {
    if (!active_ || !request || request->empty() || isErrorRecord(mv::Value(request))) return;
    if (const auto fb = MVFB::of(engine_)) {
        MVFB::Options options;
        options.request = request;
        options.callback = std::move(callback);
        fb->deleteRequest(std::move(options));
    }
    if (doNotDeleteLocal) return;
    const mv::TablePtr stored = asyncData_->getLocalData(kInboundRequests).tableOr(nullptr);
    const mv::TablePtr list = stored ? stored : mv::table();
    // Table positions start at 1, hence the inclusive bound. The loop stops at the first match
    // because removing an entry shifts the later ones.
    for (std::size_t i = 1; i <= list->length(); ++i) {
        if (list->get(mv::Value(i)) == mv::Value(request)) {
            list->remove(i);
            break;
        }
    }
    (void)asyncData_->writeLocalDataAndSave(kInboundRequests, list);
}

// Passes doNotDeleteLocal, so deleteRequest skips its search of the stored list, and the list is
// emptied here instead. The empty table is written directly because dataReceived would drop it.
void FBService::deleteAllInboundRequests() {
    if (!active_) return;
    const mv::TablePtr stored = asyncData_->getLocalData(kInboundRequests).tableOr(nullptr);
    if (!stored || stored->length() == 0) return;
    // A copy of the items is walked because the stored list is replaced inside the loop.
    for (const mv::Value& record : std::vector<mv::Value>(stored->items())) {
        deleteRequest(record.tableOr(nullptr), {}, true);
        (void)asyncData_->writeLocalDataAndSave(kInboundRequests, mv::table());
    }
}

// Strings, numbers and booleans are stored even when they are 0 or false. A table must have
// content and no error mark; nil and other kinds are dropped without a notification.
void FBService::dataReceived(const std::string& key, const mv::Value& value) {
    if (!active_) return;
    const bool plain = value.isString() || value.isNumber() || value.isBoolean();
    const mv::TablePtr record = value.tableOr(nullptr);
    const bool usableRecord = record && !record->empty() && !isErrorRecord(value);
    if (!plain && !usableRecord) return;
    (void)asyncData_->writeLocalDataAndSave(key, value);
}

void FBService::onFacebookLogin(const mv::Value& response) {
    // A failed or cancelled login answers with its session event, which carries no error mark:
    // only a client that is logged in now has connected.
    const auto fb = MVFB::of(engine_);
    if (!active_ || response.isNil() || isErrorRecord(response) || !fb || !fb->isLoggedIn()) return;
    // The profile is only requested at this point, so a listener of loggedIn must not count on it
    // being stored yet.
    fetchUserInfo();
    postLoggedIn(true);
    sendEventHit("Just Connected");
}

// The response is not looked at, so any answer to a logout clears the data.
void FBService::onFacebookLogout(const mv::Value&) {
    if (!active_) return;
    // Memory is cleared before the file is overwritten, since the other order would save the old
    // data again. Listeners are told last and find the store already empty.
    asyncData_->clearLocalData();
    (void)asyncData_->overwriteSavedData();
    postLoggedIn(false);
    sendEventHit("Just Disconnected");
}

// Announces the state through the store's notifications without writing it as data.
void FBService::postLoggedIn(bool loggedIn) {
    asyncData_->notifyWithPrefix(mv::list({"loggedIn"}), mv::Value(loggedIn), mv::Value("loggedIn"));
}

void FBService::sendEventHit(const char* action) {
    if (const auto analytics = MVAnalytics::of(engine_))
        analytics->sendEventHit("MV-FacebookService", action);
}

std::shared_ptr<MVFBService> MVFBService::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVFBService").as<MVFBService>();
}

// The object must be made with make_shared, because weak() relies on shared ownership.
FBServicePtr MVFBService::newService(const mv::TablePtr& config) const {
    return std::make_shared<FBService>(engine_, config);
}

namespace {

// Both libraries are required before the module object is made, so the FBService constructor can
// find MVAsyncData.
const platform::RegisterModule registration("mvlibrary.MVFBService", [](platform::Engine& engine) {
    requireLibrary(engine, "MVAsyncData");
    requireLibrary(engine, "MVFB");
    return mv::Value(std::make_shared<MVFBService>(engine));
});

}  // namespace

}  // namespace mvlibrary
