// Saves the player asked for and the disk or the database refused, in the real program, headless:
// nothing is charged that is not given, no screen shows as done what was not saved, and each refusal
// says so in a native alert (answered here as a player would).

#include "e2e/GameRunRig.h"
#include "game/app/EntrySequence.h"
#include "game/common/ContentShop/ContentShop.h"
#include "game/data/GameItemsData.h"
#include "game/menus/PopupDailyReward/PopupDailyReward.h"
#include "game/menus/PopupUpgraded/PopupUpgraded.h"
#include "game/menus/ScreenPreGame/CellPreGameItem.h"
#include "game/menus/ScreenPreGame/ContentPreGame.h"
#include "game/menus/ScreenPreGame/ScreenPreGame.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/device/NativeUI.h"
#include "platform/input/Input.h"
#include "platform/io/Database.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

using game_run_rig::Action;
using game_run_rig::tap;
using game_run_rig::tapOn;

// The program on `documents` for `seconds` with the touches of `script`, doing each action at the
// first frame at or after its time (ms). Every alert is written down and answered with its first
// button at the frame it shows.
int run(const testing_support::TempDir& dir, const std::string& documents, const std::string& script,
        double seconds, std::map<double, Action> actions, std::vector<std::string>& alerts) {
    return game_run_rig::run(documents, dir / "script.json", script, "--seconds", std::to_string(seconds),
                             [&](platform::Engine& engine) {
                                 game_run_rig::answerAlerts(engine, alerts);
                                 game_run_rig::actAtMoments(engine, actions);
                             });
}

template <class Content>
std::shared_ptr<Content> content(platform::Engine& engine) {
    const auto scene = std::dynamic_pointer_cast<game::ScreenPreGame>(engine.scenes().currentScene());
    const auto stack = scene ? scene->contentStack : nullptr;
    for (std::size_t i = 0; stack && i < stack->count(); ++i)
        if (auto c = std::dynamic_pointer_cast<Content>(stack->peekContent(-static_cast<int>(i)))) return c;
    return nullptr;
}

double coins(platform::Engine& e) {
    return mvlibrary::MVCredits::of(e)->getCredits("kCreditSoftCurrency");
}

mv::Value document(const std::string& path) {
    return mv::json::decode(platform::files::read(path).value_or("")).value_or(mv::Value());
}

double coinsOnDisk(const std::string& documents) {
    const mv::Value d = document(documents + "/MVCreditsFile.json");
    return d.isTable() ? d.table()->number("kCreditSoftCurrency", -1) : -1;
}

bool anyAlert(const std::vector<std::string>& alerts, std::size_t from, const std::string& part) {
    for (std::size_t i = from; i < alerts.size(); ++i)
        if (alerts[i].find(part) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& alerts) {
    std::string out;
    for (const auto& a : alerts)
        out += "\n  " + a;
    return out;
}

// A later player with 40200 coins at level 10, on documents made by a short first run.
void laterPlayer(const testing_support::TempDir& dir, const std::string& documents) {
    std::vector<std::string> alerts;
    const int rc = run(
        dir, documents, "[]", 1,
        {{100,
          [](platform::Engine& e) {
              ASSERT_TRUE(mvlibrary::MVSettingsFile::of(e)->write(mv::Value("firstPlay"), mv::Value(false)));
              ASSERT_TRUE(mvlibrary::MVCredits::of(e)->setCredits("kCreditSoftCurrency", 40200));
              const auto managers =
                  mvlibrary::requireLibrary(e, "MVPlayerLevelManager").as<mvlibrary::MVPlayerLevelManagers>();
              managers->make(mvlibrary::require(e, "Configs.PlayerLevelManagerConfig").table())->setLevel(10);
          }}},
        alerts);
    ASSERT_EQ(rc, 0);
}

// The home's touch at 3 s opens the pre-game screen; the chopper slot's Change, the right arrow and
// the page's "buy for" button follow (the steps that once took the coins and kept the chopper locked),
// with the database write-locked by another connection, or with its second page overwritten.
TEST(RefusedSavesProgram, AnUnlockTheSavedGamesRefuseChargesNothingAndSaysSo) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "page 2 damaged" : "write-locked");
        const testing_support::TempDir dir;
        const std::string documents = dir / "D";
        laterPlayer(dir, documents);
        if (damaged) {
            std::fstream db(documents + "/saves.sqlite", std::ios::in | std::ios::out | std::ios::binary);
            db.seekp(4096);
            unsigned state = 12345;
            for (int i = 0; i < 4096; ++i) {
                state = state * 1103515245u + 12345u;
                db.put(static_cast<char>(state >> 16));
            }
            ASSERT_TRUE(db.good());
        }
        std::vector<std::string> alerts;
        std::unique_ptr<platform::Database> other;
        double before = -1, after = -1, price = -1;
        int unlocked = 0, counted = 0;
        const std::string script = "[" + tap(3000, 240, 200) + ",\n" + tap(5000, 200, 186) + ",\n" +
                                   tap(7000, 343, 120) + ",\n" + tap(9000, 240, 290) + "]";
        const int rc =
            run(dir, documents, script, 11,
                {{8500,
                  [&](platform::Engine& e) {
                      before = coins(e);
                      if (damaged) return;
                      // Another connection takes the database's write lock: the saved game cannot change.
                      other = std::make_unique<platform::Database>(documents + "/saves.sqlite");
                      other->execute("BEGIN IMMEDIATE");
                  }},
                 {10500,
                  [&](platform::Engine& e) {
                      if (other) other->execute("ROLLBACK");
                      other.reset();
                      after = coins(e);
                      const auto products = mvlibrary::MVProducts::of(e);
                      for (const auto& [key, item] : game::GameItemsData::of(e)->items("vehicle")) {
                          const auto unlockable = item->unlockable();
                          if (!unlockable || unlockable->price()->empty()) continue;
                          const bool isUnlocked = unlockable->isUnlocked();
                          unlocked += isUnlocked ? 1 : 0;
                          counted += products->getPurchaseCount(unlockable->product()) > 0 ? 1 : 0;
                          if (isUnlocked) price = unlockable->price()->number("kCreditSoftCurrency");
                      }
                  }}},
                alerts);
        EXPECT_EQ(rc, 0);
        EXPECT_DOUBLE_EQ(before, 40200);
        EXPECT_DOUBLE_EQ(coinsOnDisk(documents), after) << "memory and disk agree";
        EXPECT_EQ(unlocked, counted) << "every purchase counted is an unlock saved";
        if (unlocked == 0) {
            EXPECT_DOUBLE_EQ(after, 40200) << "nothing charged";
            EXPECT_TRUE(
                anyAlert(alerts, 0, "Not saved: The purchase could not be saved, so nothing was charged"))
                << joined(alerts);
        } else {
            // A database restored at the start takes the purchase whole.
            EXPECT_TRUE(damaged) << "a write-locked database cannot take it";
            EXPECT_EQ(unlocked, 1);
            EXPECT_DOUBLE_EQ(after, 40200 - price);
            EXPECT_FALSE(alerts.empty()) << "the restored database is told";
        }
    }
}

// A small file system of its own, mounted for the test and unmounted after it.
struct SmallDisk {
    std::string path;
    bool mounted = false;
    std::string why;
    explicit SmallDisk(std::string p) : path(std::move(p)) {
        std::filesystem::create_directories(path);
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=4m,mode=0700") == 0) {
            mounted = true;
        } else {
            why = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
    // Fills the disk until `pages` blocks stay free.
    bool leave(unsigned long pages) const {
        struct statvfs s {};
        if (::statvfs(path.c_str(), &s) != 0 || s.f_bavail <= pages) return false;
        const int fd = ::open((path + "/filler").c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0) return false;
        const off_t size = static_cast<off_t>((s.f_bavail - pages) * s.f_bsize);
        const bool ok = ::posix_fallocate(fd, 0, size) == 0;
        ::close(fd);
        return ok && ::statvfs(path.c_str(), &s) == 0 && s.f_bavail == pages;
    }
};

// With two free pages the claim's three side files do not fit: the popup shows no star, pays
// nothing, says so; the coin pack and the chopper upgrade that follow are each given and shown, or
// refused, not shown and told.
TEST(RefusedSavesProgram, OnANearlyFullDiskEachRefusedSaveSaysSoAndNothingShowsAsDone) {
    const testing_support::TempDir dir;
    std::vector<std::string> alerts;
    {
        // A later player's documents, made on an ordinary disk.
        const int rc =
            run(dir, dir / "D", "[]", 1,
                {{100,
                  [](platform::Engine& e) {
                      ASSERT_TRUE(
                          mvlibrary::MVSettingsFile::of(e)->write(mv::Value("firstPlay"), mv::Value(false)));
                      ASSERT_TRUE(game::GameItemsData::of(e)->item("kVehicleRed")->equippable()->equip());
                  }}},
                alerts);
        ASSERT_EQ(rc, 0);
    }
    const SmallDisk disk(dir / "T");
    if (!disk.mounted)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << disk.why << "); this test needs root";
    for (const auto& entry : std::filesystem::directory_iterator(dir / "D"))
        std::filesystem::copy(entry.path(), disk.path + "/" + entry.path().filename().string(),
                              std::filesystem::copy_options::recursive);
    alerts.clear();

    bool filled = false;
    double coinsBefore = -1, coinsAfterDaily = -1, coinsBeforePack = -1, coinsAfterPack = -1;
    double diskAfterDaily = -1, diskAfterPack = -1;
    std::string streakAfterDaily;
    bool starShown = false, popupUpgraded = false;
    int levelBefore = -1, levelAfter = -1;
    std::size_t alertsBeforeDaily = 0, alertsBeforePack = 0, alertsBeforeUpgrade = 0;
    const auto preGame = [](platform::Engine& e) { return content<game::ContentPreGame>(e); };
    const auto chopperLevel = [](platform::Engine& e) {
        const auto red = game::GameItemsData::of(e)->item("kVehicleRed")->upgradable();
        return static_cast<int>(red->getLevel());
    };
    const int rc =
        run(dir, disk.path, "[" + tap(3000, 240, 200) + "]", 13,
            {{3900,
              [&](platform::Engine& e) {
                  filled = disk.leave(2);
                  coinsBefore = coins(e);
                  alertsBeforeDaily = alerts.size();
                  tapOn(e, *preGame(e)->dailyRewardButton);
              }},
             {7000,
              [&](platform::Engine& e) {
                  const auto popup = content<game::PopupDailyReward>(e);
                  ASSERT_NE(popup, nullptr);
                  starShown = popup->rewards[0].completed->alpha > 0;
                  coinsAfterDaily = coins(e);
                  diskAfterDaily = coinsOnDisk(disk.path);
                  const mv::Value settings = document(disk.path + "/MVSettingsFile.json");
                  streakAfterDaily =
                      settings.isTable() ? mv::json::encode(settings.table()->get("kDailyReward")) : "";
                  tapOn(e, *popup->backButton);
              }},
             {8000, [&](platform::Engine& e) { tapOn(e, *preGame(e)->softCurrencyButton); }},
             {8800,
              [&](platform::Engine& e) {
                  const auto shop = content<game::ContentShop>(e);
                  ASSERT_NE(shop, nullptr);
                  coinsBeforePack = coins(e);
                  alertsBeforePack = alerts.size();
                  tapOn(e, *std::dynamic_pointer_cast<game::ContentShopCell>(shop->cells.front())->buyButton);
              }},
             {9800,
              [&](platform::Engine& e) {
                  coinsAfterPack = coins(e);
                  diskAfterPack = coinsOnDisk(disk.path);
                  tapOn(e, *content<game::ContentShop>(e)->closeButton);
              }},
             {10800,
              [&](platform::Engine& e) {
                  levelBefore = chopperLevel(e);
                  alertsBeforeUpgrade = alerts.size();
                  const auto slot = std::dynamic_pointer_cast<game::CellPreGameItem>(preGame(e)->cells[1]);
                  tapOn(e, *slot->upgradeButton);
              }},
             {11800,
              [&](platform::Engine& e) {
                  popupUpgraded = content<game::PopupUpgraded>(e) != nullptr;
                  levelAfter = chopperLevel(e);
              }}},
            alerts);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(filled) << "the disk could not be filled to two free pages";

    // The claim: refused with two free pages.
    EXPECT_DOUBLE_EQ(coinsAfterDaily, coinsBefore) << "nothing paid";
    EXPECT_DOUBLE_EQ(diskAfterDaily, coinsBefore);
    EXPECT_FALSE(starShown) << "no star for a claim that was not paid";
    EXPECT_EQ(streakAfterDaily, R"({"active":true,"day":1})");
    EXPECT_TRUE(anyAlert(alerts, alertsBeforeDaily, "Today's reward could not be saved")) << joined(alerts);

    // The pack: given in memory and on disk, or neither and told.
    const bool packGiven = coinsAfterPack == coinsBeforePack + 40000;
    EXPECT_TRUE(packGiven || coinsAfterPack == coinsBeforePack) << coinsAfterPack;
    EXPECT_DOUBLE_EQ(diskAfterPack, coinsAfterPack);
    if (!packGiven) {
        EXPECT_GT(alerts.size(), alertsBeforePack) << "a refused pack is told";
    }

    // The upgrade: shown only when saved, told when refused.
    ASSERT_EQ(levelBefore, 1);
    EXPECT_EQ(popupUpgraded, levelAfter == 2);
    if (levelAfter == 1) {
        EXPECT_TRUE(anyAlert(alerts, alertsBeforeUpgrade, "Not saved")) << joined(alerts);
    }
}

}  // namespace
