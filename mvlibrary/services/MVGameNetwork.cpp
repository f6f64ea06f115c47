/*
 * Keeps achievement records in the settings and passes unlocks, scores and screen requests to the
 * game-network service. Loading merges the configuration into the stored records and, on iOS,
 * starts the network, whose login sends the unlocks still unsent. An unlock is recorded locally
 * first and marked as sent only when the network confirms it. Methods that change records fetch
 * them with stored() and must hand them back to store(). Leaderboards are looked up in the
 * configuration alone and have no stored state.
 */
#include "mvlibrary/services/MVGameNetwork.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"
#include "platform/device/SystemInfo.h"

namespace mvlibrary {

MVGameNetwork::MVGameNetwork(platform::Engine& engine, mv::TablePtr config,
                             std::shared_ptr<platform::GameNetwork> service)
    : engine_(engine), service_(std::move(service)) {
    achievements_ = config ? config->table("achievements") : nullptr;
    leaderboards_ = config ? config->table("leaderboards") : nullptr;
    // Empty tables stand in for missing sections, so later walks and lookups need no null checks.
    if (!achievements_) achievements_ = mv::table();
    if (!leaderboards_) leaderboards_ = mv::table();
}

std::shared_ptr<MVGameNetwork> MVGameNetwork::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVGameNetwork").as<MVGameNetwork>();
}

// Answers a new empty table when there is no settings store or no saved records; changes to that
// table are kept only by passing it to store().
mv::TablePtr MVGameNetwork::stored() const {
    const auto settings = MVSettingsFile::of(engine_);
    const mv::TablePtr records = settings ? settings->read(kAchievementsKey).tableOr(nullptr) : nullptr;
    return records ? records : mv::table();
}

// Without a settings store the records are dropped silently.
void MVGameNetwork::store(const mv::TablePtr& records) {
    if (const auto settings = MVSettingsFile::of(engine_)) (void)settings->write(kAchievementsKey, records);
}

void MVGameNetwork::loadAchievements() {
    if (!service_) return;
    const mv::TablePtr records = stored();
    // Stored values win: a configuration only adds what the records lack.
    achievements_->forEach([&](const mv::Value& name, const mv::Value& configured) {
        const mv::TablePtr from = configured.tableOr(nullptr);
        mv::TablePtr record = records->table(name);
        // A configured name gets a record even when its entry is not a table, because
        // unlockAchievement ignores names without one.
        if (!record) {
            record = mv::table();
            records->set(name, record);
        }
        if (from) {
            from->forEach([&](const mv::Value& field, const mv::Value& value) {
                // For example, a stored record with unlocked = true keeps it against a configured
                // false, yet gains a gamecenterID it lacked. A changed configured value therefore
                // does not reach a record that already has the field.
                if (!record->has(field)) record->set(field, value);
            });
        }
    });
    store(records);

    if (engine_.system().isIos()) {
        // Set before init because the sync after login sends nothing while this flag is false.
        gameCenter_ = true;
        const std::weak_ptr<MVGameNetwork> weak = std::static_pointer_cast<MVGameNetwork>(shared_from_this());
        service_->init([weak](bool loggedIn) {
            if (const auto self = weak.lock(); self && loggedIn) self->sync();
        });
    }
}

void MVGameNetwork::sync() {
    const mv::TablePtr records = stored();
    // The names are collected first because unlockAchievement rewrites the records, which should
    // not happen during the walk over them.
    std::vector<std::pair<std::string, bool>> unsent;
    records->forEach([&](const mv::Value& name, const mv::Value& value) {
        const mv::TablePtr r = value.tableOr(nullptr);
        if (r && name.isString() && r->boolean("unlocked") && !r->boolean("sent"))
            unsent.emplace_back(name.string(), r->boolean("showBanner"));
    });
    for (const auto& [name, banner] : unsent)
        unlockAchievement(name, {}, banner);
}

// Safe to repeat for the same id: the unlocked flag is set once, and a record already marked as
// sent is not sent again. extraCallback runs only after the network has answered; for an unknown
// id, without Game Center, or when nothing needs sending, it is not called.
void MVGameNetwork::unlockAchievement(const std::string& id, mv::Value extraCallback, bool showBanner) {
    if (!service_) return;
    const mv::TablePtr records = stored();
    const mv::TablePtr record = records->table(id);
    if (!record) return;
    // Kept in the record so that a resend after a later login uses the same banner choice.
    record->set("showBanner", showBanner);
    if (!record->boolean("unlocked")) {
        record->set("unlocked", true);
        // Saved before the request goes out, so the unlock stays recorded even if no answer
        // arrives.
        store(records);
    }
    if (gameCenter_ && !record->boolean("sent") && record->get("gamecenterID").isString()) {
        const std::weak_ptr<MVGameNetwork> weak = std::static_pointer_cast<MVGameNetwork>(shared_from_this());
        service_->unlockAchievement({record->string("gamecenterID"), 100, showBanner},
                                    [weak, id, extraCallback](bool succeeded) {
                                        const auto self = weak.lock();
                                        if (!self) return;
                                        // Only an unlock the network took counts as sent; a failed one goes
                                        // again at the next login.
                                        if (succeeded) {
                                            // The answer can come on a later frame, when other
                                            // unlocks may have been stored; reading afresh avoids
                                            // overwriting them with the older records.
                                            const mv::TablePtr now = self->stored();
                                            if (const mv::TablePtr r = now->table(id)) {
                                                r->set("sent", true);
                                                self->store(now);
                                            }
                                        }
                                        // Runs after a failed send as well and is not told the
                                        // outcome.
                                        if (extraCallback.isFunction()) extraCallback();
                                    });
    }
    // Covers the case of an achievement unlocked earlier, where only showBanner changed and the
    // save above was skipped.
    store(records);
}

bool MVGameNetwork::isAchievUnlocked(const std::string& id) const {
    if (!service_) return false;
    const mv::TablePtr record = stored()->table(id);
    return record && record->boolean("unlocked");
}

// Hands out the configured table, not the stored records, so progress has to be asked of
// isAchievUnlocked.
mv::TablePtr MVGameNetwork::getAchievArray() const {
    return service_ ? achievements_ : nullptr;
}

void MVGameNetwork::postHighScore(const mv::Value& boardID, const mv::Value& score) {
    if (!service_) return;
    // Tested before the board, so a nil score only warns even when boardID is nil too.
    if (score.isNil()) {
        platform::print(engine_, "WARNING : MVGameNetwork : trying to post nil score to Game Center");
        return;
    }
    mv::check(!boardID.isNil(), "ERROR : MVGameNetwork : postHighScore - boardID cannot be nil");
    // The board is checked before the Game Center test, so a wrong boardID shows up on platforms
    // that report no scores as well.
    const mv::TablePtr board = leaderboards_->table(boardID);
    mv::check(board != nullptr,
              "ERROR : MVGameNetwork : postHighScore - No leaderboard was found with boardID " +
                  boardID.toString());
    if (gameCenter_ && board->get("gamecenterID").isString())
        service_->reportScore({board->string("gamecenterID"), score.numberOr(0)});
}

void MVGameNetwork::showAchievements() {
    if (service_) service_->show({"achievements", "", ""});
}

// Unlike postHighScore, an unknown board is no error here: it opens the general leaderboard
// screen, as does a nil boardID, a board without a gamecenterID or a network that was not started.
void MVGameNetwork::showLeaderboard(const mv::Value& boardID) {
    if (!service_) return;
    const mv::TablePtr board = boardID.isNil() ? nullptr : leaderboards_->table(boardID);
    if (gameCenter_ && board && board->get("gamecenterID").isString())
        service_->show({"leaderboards", board->string("gamecenterID"), "Week"});
    else
        service_->show({"leaderboards", "", ""});
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVGameNetwork", [](platform::Engine& engine) {
    auto& natives = engine.nativeModules();
    // Every platform of ours offers the service; its answers come on a later frame.
    auto service = std::make_shared<platform::GameNetwork>(
        [&natives](std::function<void()> call) { natives.post(std::move(call)); });
    auto module = std::make_shared<MVGameNetwork>(
        engine, requireConfig(engine, "MVGameNetworkConfig").tableOr(nullptr), std::move(service));
    // Called after make_shared rather than in the constructor, because on iOS it uses
    // shared_from_this, which needs an owning shared_ptr.
    module->loadAchievements();
    return mv::Value(module);
});

}  // namespace

}  // namespace mvlibrary
