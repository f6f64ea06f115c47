#include "game/run/end/RunSettlement.h"

#include "game/data/ConfigConstants.h"
#include "game/run/ScreenGameConstants.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/services/MVHighScoresManager.h"
#include "mvlibrary/services/MVTagsManager.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game::run {

namespace {

constexpr const char* kHighScoreCategory = "kHighScoreCategoryClassic";
constexpr const char* kEndgame = "Endgame";
constexpr const char* kItemTypes[] = {"vehicle", "weapon", "sideweapon"};

std::string plus(double amount) {
    char text[32];
    std::snprintf(text, sizeof text, "+%d", static_cast<int>(amount));
    return text;
}

mv::TablePtr step(double total, double increment) {
    return mv::record({{"total", total}, {"label", plus(increment)}});
}

std::vector<double> numbers(const mv::TablePtr& list) {
    std::vector<double> out;
    if (list)
        for (const mv::Value& v : list->items())
            if (v.isNumber()) out.push_back(v.number());
    return out;
}

// The progress inside the manager's level: experience gained in it over its span.
double fraction(const mvlibrary::MVPlayerLevelManager& levels) {
    const double span = levels.getExperienceDeltaToLevelUp();
    return span > 0 ? std::clamp(levels.getExperienceDelta() / span, 0.0, 1.0) : 0.0;
}

std::shared_ptr<mvlibrary::MVPlayerLevelManager> levelManager(platform::Engine& engine) {
    const auto managers =
        mvlibrary::requireLibrary(engine, "MVPlayerLevelManager").as<mvlibrary::MVPlayerLevelManagers>();
    const mv::TablePtr config =
        mvlibrary::require(engine, "Configs.PlayerLevelManagerConfig").tableOr(nullptr);
    mv::check(managers && config, "ERROR : RunSettlement - the player levels cannot be loaded");
    return managers->make(config);
}

double bestScore(mvlibrary::MVHighScoresManager& scores) {
    const mv::TablePtr best = scores.getHighScoresForCategory(kHighScoreCategory);
    const mv::Value first = best->length() > 0 ? best->get(1) : mv::Value();
    return first.isNumber() ? first.number() : 0;
}

// Puts the record back as `backup` holds it, in place: the settings store hands out its record itself.
void restore(const mv::TablePtr& record, const mv::TablePtr& backup) {
    for (const mv::Value& key : record->keys())
        record->set(key, mv::Value());
    backup->forEach([&](const mv::Value& key, const mv::Value& value) { record->set(key, value); });
}

void report(platform::Engine& engine, const std::string& text) {
    platform::print(engine, text);
    if (const auto analytics = mvlibrary::MVAnalytics::of(engine)) analytics->sendErrorHit(text);
}

}  // namespace

mv::TablePtr reviveProduct(platform::Engine& engine, int reviveCount) {
    const auto products = mvlibrary::MVProducts::of(engine);
    mv::check(products != nullptr, "ERROR : RunSettlement - the products cannot be loaded");
    const mv::TablePtr catalogue = products->getProduct(kReviveProductName);
    mv::check(catalogue != nullptr, "ERROR : RunSettlement - the catalogue has no 'kProductRevive'");
    const mv::TablePtr product = mvlibrary::table::copy(catalogue);
    const mv::TablePtr charges = product->table("chargeCredits");
    if (const mv::TablePtr first = charges && charges->length() > 0 ? charges->table(1) : nullptr) {
        const double base = first->number("quantity", 1);
        // The doubling stops at the cap long before 2^n could overflow.
        double price = base;
        for (int i = 0; i < reviveCount && price < kMaxRevivePrice; ++i)
            price *= 2;
        first->set("quantity", std::min(price, kMaxRevivePrice));
    }
    products->addProductFunctions(product);
    product->set("name", kReviveProductName);
    return product;
}

double revivePrice(platform::Engine& engine, const mv::TablePtr& product) {
    const auto products = mvlibrary::MVProducts::of(engine);
    const mv::Value q =
        products ? products->quantityChargeCredit(product, "kCreditHardCurrency") : mv::Value();
    return q.isNumber() ? q.number() : 0;
}

mv::TablePtr levelCreditRewards(platform::Engine& engine, int level) {
    const mv::TablePtr table = runTagsManager(engine)->getTable("playerLevelCreditRewards");
    const mv::TablePtr rows = table ? table->table("progression") : nullptr;
    mv::check(rows && rows->length() > 0,
              "ERROR : RunSettlement - 'playerLevelCreditRewards' holds no reward row");
    const std::size_t row =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(level, 1)), 1, rows->length());
    const mv::TablePtr entry = rows->table(static_cast<double>(row));
    return entry ? entry : mv::table();
}

Settlement settleRun(platform::Engine& engine, const RunTally& tally) {
    Settlement out;
    const auto settings = mvlibrary::MVSettingsFile::of(engine);
    const auto credits = mvlibrary::MVCredits::of(engine);
    const auto file = mvlibrary::MVTableToFile::of(engine);
    mv::check(settings && credits && file, "ERROR : RunSettlement - the settings or credit store is missing");

    const mv::TablePtr backup = mvlibrary::table::copy(settings->get());
    settings->holdSaves(true);

    // Score and its level bonus.
    auto levels = levelManager(engine);
    const int level = levels->getLevel();
    const double base = std::floor(tally.score);
    out.bonus = std::floor(runConstant(engine, "kScoreBonusPerPlayerLevel") * level * base);
    out.total = base + out.bonus;

    // High score.
    const mv::TablePtr scoresConfig =
        mvlibrary::requireConfig(engine, "MVHighScoresManagerConfig").tableOr(nullptr);
    mv::check(scoresConfig != nullptr, "ERROR : RunSettlement - no high-score configuration");
    mvlibrary::MVHighScoresManager highScores(engine, scoresConfig);
    const double previousHigh = bestScore(highScores);
    highScores.addScoreToCategory(kHighScoreCategory, out.total);
    const double currentHigh = bestScore(highScores);

    // Coins, on a copy of the balances.
    const mv::TablePtr balances = credits->copyOfBalances();
    const double collected = std::floor(tally.coins);
    out.coinBonus = std::floor(out.total * runConstant(engine, "kCoinsFromScoreBonus"));
    mvlibrary::MVCredits::move(balances, "kCreditSoftCurrency", collected + out.coinBonus, "addCredits");

    // Experience.
    const int initialLevel = level;
    const double initialFraction = fraction(*levels);
    levels->increaseExperience(out.total * runConstant(engine, "kExpPerScore"));
    const int finalLevel = levels->getLevel();
    const double finalFraction = fraction(*levels);

    // The credit rows of every level gained.
    for (int i = initialLevel + 1; i <= finalLevel; ++i) {
        levelCreditRewards(engine, i)->forEach([&](const mv::Value& name, const mv::Value& amount) {
            if (name.isString() && amount.isNumber())
                mvlibrary::MVCredits::move(balances, name.toString(), amount.number(), "addCredits");
        });
    }

    const mv::TablePtr settingsRecord = settings->get();
    out.saved =
        file->writeJoint({{mv::Value(balances), std::string(mvlibrary::MVCredits::kFileName)},
                          {mv::Value(settingsRecord), std::string(mvlibrary::MVSettingsFile::kFileName)}});
    settings->holdSaves(false);
    if (out.saved) {
        credits->adopt(balances);
    } else {
        restore(settingsRecord, backup);
        report(engine, "RunSettlement: the run's settlement could not be saved; nothing of it was paid.");
    }

    // The items of the levels gained: free ones unlocked, priced ones only offered; both listed when
    // they were locked before.
    if (out.saved) {
        const auto items = GameItemsData::of(engine);
        for (int i = initialLevel + 1; items && i <= finalLevel; ++i) {
            for (const char* type : kItemTypes) {
                const auto& byLevel = items->unlockablesByExpLevel(type);
                if (static_cast<std::size_t>(i) > byLevel.size()) continue;
                for (const GameItemPtr& item : byLevel[static_cast<std::size_t>(i) - 1]) {
                    if (!item || item->name() == kDailyRewardVehicle) continue;
                    const auto unlockable = item->unlockable();
                    if (!unlockable) continue;
                    const mv::TablePtr price = unlockable->price();
                    bool wasLocked = false;
                    if (!price || price->empty()) {
                        wasLocked = unlockable->unlock() != ItemUnlockable::Unlock::WasUnlocked;
                    } else {
                        wasLocked = !unlockable->isUnlocked();
                    }
                    if (!wasLocked) continue;
                    if (const auto viewable = item->viewable()) (void)viewable->unView();
                    out.unlocked.push_back(item);
                }
            }
        }
    }

    const auto analytics = mvlibrary::MVAnalytics::of(engine);
    if (analytics && out.saved && finalLevel > initialLevel) {
        char name[48];
        std::snprintf(name, sizeof name, "PlayerExperienceLevel-%d", finalLevel);
        analytics->setScreenName(name);
    }
    if (analytics) {
        const mv::TablePtr constants =
            mvlibrary::require(engine, std::string(kConfigConstantsModule)).tableOr(mv::table());
        analytics->sendEventHit(kEndgame, "Revive count this playthrough", std::to_string(tally.reviveCount),
                                tally.reviveCount);
        analytics->sendEventHit(kEndgame, "Finished at wave", std::to_string(tally.waveIndex),
                                tally.waveIndex);
        analytics->sendSegmentedValueHit(kEndgame, "Finished with score",
                                         numbers(constants->table("analyticsScoreSegments")), out.total);
        analytics->sendSegmentedValueHit(kEndgame, "Finished with coins",
                                         numbers(constants->table("analyticsEarnedCoinsSegments")),
                                         collected + out.coinBonus);
    }

    mv::TablePtr unlockedList = mv::table();
    for (const GameItemPtr& item : out.unlocked)
        unlockedList->append(mv::Value(item));
    out.params = mv::record({
        {"initialScore", 0},
        {"scores", mv::list({step(base, base), step(out.total, out.bonus)})},
        {"previousHighScore", previousHigh},
        {"currentHighScore", currentHigh},
        {"earnedCredits", mv::list({step(collected, collected), step(out.coinBonus, out.coinBonus)})},
        {"initialLevel", initialLevel},
        {"initialExpFraction", initialFraction},
        {"finalLevel", finalLevel},
        {"finalExpFraction", finalFraction},
        {"unlockedInThisPlaythrough", unlockedList},
    });
    return out;
}

}  // namespace game::run
