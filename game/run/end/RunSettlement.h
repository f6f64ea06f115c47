#pragma once
// The settlement of a finished run: the score's level bonus, the high score, the coins, the
// experience, the rewards of every level gained and the items those levels make available, the
// "Endgame" analytics, and the record GameOverParams that the results content shows; beside it, the
// revive product of an offer with its doubling gem price.
//
// The settlement is one durable step. The coins and level rewards (credits document) and the high
// scores and the player level (settings document) are written in one joint write of the file store,
// so a kill at any moment leaves the whole settlement on disk or none of it. The free items that the
// gained levels unlock live in the saved-game database and are unlocked after that write; a kill in
// between is completed by the start-up catch-up, which unlocks the free items up to the saved level.
// The daily reward's chopper is never unlocked, marked new or listed here: only its reward gives it.
// A settlement whose write fails pays nothing, changes nothing in memory and is reported.

#include "game/data/GameItemsData.h"
#include "platform/core/Value.h"

#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace game::run {

inline constexpr const char* kReviveProductName = "kProductRevive";
// The dearest revive, in gems.
inline constexpr double kMaxRevivePrice = 999;

// The revive product of the offer after `reviveCount` revives: a deep copy of the catalogue's
// "kProductRevive" whose first charge is min(quantity × 2^reviveCount, 999), the product operations
// attached and its name set. The catalogue's own record is never changed. Stops when the catalogue
// has no such product.
mv::TablePtr reviveProduct(platform::Engine& engine, int reviveCount);
// The gem price of a revive product (its first charge of "kCreditHardCurrency"; 0 without one).
double revivePrice(platform::Engine& engine, const mv::TablePtr& product);

// What the run hands over when it finishes.
struct RunTally {
    double score = 0;  // the run's score
    double coins = 0;  // coins taken, possibly fractional
    int reviveCount = 0;
    int waveIndex = 0;  // the current wave's index
};

struct Settlement {
    // {initialScore, scores, previousHighScore, currentHighScore, earnedCredits, initialLevel,
    // initialExpFraction, finalLevel, finalExpFraction, unlockedInThisPlaythrough (a list of
    // GameItem values)}; filled also when the write failed, so that the results can still be shown.
    mv::TablePtr params;
    bool saved = false;  // false: nothing was paid (reported)
    double bonus = 0, total = 0, coinBonus = 0;
    std::vector<GameItemPtr> unlocked;
};

// Settles the run (see above).
Settlement settleRun(platform::Engine& engine, const RunTally& tally);

// The credit row of "playerLevelCreditRewards" for `level` (rows counted from 1; a level beyond the
// list takes its last row): credit name -> amount. Stops when the table has no row.
mv::TablePtr levelCreditRewards(platform::Engine& engine, int level);

}  // namespace game::run
