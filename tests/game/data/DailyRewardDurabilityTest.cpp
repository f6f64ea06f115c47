// Claims in child processes that are killed at random moments, or whose files may not grow: after
// every restart the last claim is whole (paid, streak advanced, both alarms saved) or not there at all
// (nothing paid, still claimable).

#include "game/data/DailyRewardManager.h"
#include "game/data/DailyRewardRig.h"
#include "mvlibrary/store/MVTableToFile.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::DailyRewardRig;
using testing_support::localTime;
using testing_support::TimeZone;

constexpr double kStartingCoins = 500, kStartingGems = 1;

// Noon of the first claim's day; every later claim falls on the day after the one before.
double firstDay() {
    return localTime(2024, 6, 1, 12);
}

// The noon after the saved start alarm (the day after the last claim), or the first day.
double nextClaimTime(const std::string& documents) {
    const auto text = platform::files::read(documents + "/dailyrewardalarms.json");
    const auto list = text ? mv::json::decode(*text) : std::nullopt;
    if (list && list->isTable()) {
        for (const mv::Value& a : list->table()->items()) {
            const mv::TablePtr n = a.isTable() ? a.table()->table("notification") : nullptr;
            if (n && n->get(2) == mv::Value("start")) return a.table()->number("time") + 12 * 3600;
        }
    }
    return firstDay();
}

// In the child: claims day after day, telling the parent 'r' when ready and 'y' or 'n' for each
// answer. With a file limit, it claims once and exits 0 when the claim was refused, reported and is
// still claimable. Never returns.
[[noreturn]] void claimInChild(const std::string& documents, int out, rlim_t fileLimit) {
    TimeZone zone("Europe/Berlin");
    if (fileLimit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileLimit, fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    DailyRewardRig rig(firstDay(), documents);
    // The schedule as the store has it: a joint write that was cut off after its commit is finished first.
    (void)mvlibrary::MVTableToFile::of(rig.engine)->completeJointWrite();
    double t = nextClaimTime(documents);
    rig.at(t);
    const auto manager = rig.manager();
    if (write(out, "r", 1) != 1) _exit(3);
    if (fileLimit != RLIM_INFINITY) {
        manager->gameObject_start();
        const bool paid = manager->claim();
        const bool reported =
            std::any_of(rig.printed->begin(), rig.printed->end(), [](const std::string& line) {
                return line.find("could not be saved; nothing was paid") != std::string::npos;
            });
        _exit(!paid && reported && manager->getData()->get("active") == mv::Value(true) ? 0 : 1);
    }
    for (;;) {
        manager->gameObject_start();
        const char answer = manager->claim() ? 'y' : 'n';
        if (write(out, &answer, 1) != 1) _exit(3);
        manager->gameObject_stop();
        t = game::DailyRewardManager::startOfLocalDay(t, 1) + 12 * 3600;
        rig.at(t);
    }
}

// What a launch finds: the number of claims the documents agree on, checked against each other.
int checkWhole(const std::string& documents, const std::string& when) {
    TimeZone zone("Europe/Berlin");
    DailyRewardRig rig(firstDay(), documents);
    const double coins = rig.coins(), gems = rig.gems();  // the store completes a committed write first
    const double levels[] = {100, 500, 1000, 2000};
    int k = -1;
    if (gems > kStartingGems) {
        k = 4 + static_cast<int>((gems - kStartingGems) / 5);
        EXPECT_EQ(coins, kStartingCoins + 3600) << when;
    } else {
        double sum = kStartingCoins;
        for (int i = 0; i <= 4; ++i) {
            if (coins == sum) k = i;
            if (i < 4) sum += levels[i];
        }
    }
    EXPECT_GE(k, 0) << when << ": coins " << coins << ", gems " << gems;
    if (k <= 0) {
        EXPECT_TRUE(rig.savedAlarms().empty()) << when;
        return std::max(k, 0);
    }
    // Waiting, or made claimable by its start alarm when the next day's launch was cut off before its claim.
    const std::string day = "day " + std::to_string(std::min(k + 1, 5));
    const std::string record = rig.savedRecord();
    EXPECT_TRUE(record == day + " waiting" || record == day + " active") << when << ": " << record;
    const double start = game::DailyRewardManager::startOfLocalDay(firstDay(), k);
    const double expire = game::DailyRewardManager::startOfLocalDay(firstDay(), k + 1);
    EXPECT_EQ(rig.savedAlarms(),
              (std::vector<std::string>{"start@" + std::to_string(static_cast<long long>(start)),
                                        "expire@" + std::to_string(static_cast<long long>(expire))}))
        << when << ": a waiting streak has its two alarms, at the midnights after its last claim";
    if (k >= 5) {
        EXPECT_TRUE(rig.flappyUnlocked()) << when;
    } else if (k < 4) {
        EXPECT_FALSE(rig.flappyUnlocked()) << when;
    }
    return k;
}

pid_t startChild(const std::string& documents, int& in, rlim_t fileLimit) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        claimInChild(documents, pipeEnds[1], fileLimit);
    }
    close(pipeEnds[1]);
    in = pipeEnds[0];
    return child;
}

TEST(DailyRewardDurability, AChildKilledAtRandomMomentsNeverLeavesAHalfClaim) {
    testing_support::TempDir documents;
    std::mt19937 random(2024);
    int paid = 0, claims = 0;
    for (int round = 0; round < 8; ++round) {
        int in = -1;
        const pid_t child = startChild(documents.path(), in, RLIM_INFINITY);
        ASSERT_GT(child, 0);
        char c = 0;
        ASSERT_EQ(read(in, &c, 1), 1);
        int answers = 0;
        const int wanted = 1 + static_cast<int>(random() % 6);
        while (answers < wanted && read(in, &c, 1) == 1) {
            ++answers;
            if (c == 'y') ++paid;
        }
        // Cut it off somewhere inside its next claim.
        usleep(static_cast<useconds_t>(random() % 30000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Answers the child wrote while the parent slept are claims it finished: count them too.
        while (read(in, &c, 1) == 1)
            if (c == 'y') ++paid;
        close(in);
        const int k = checkWhole(documents.path(), "after round " + std::to_string(round));
        EXPECT_GE(k, paid) << "every claim answered as paid is kept";
        EXPECT_LE(k, paid + 1) << "at most one claim of this child went unanswered";
        EXPECT_GE(k, claims) << "no claim is lost";
        claims = k;
        paid = k;
    }
    EXPECT_GE(claims, 8);
}

TEST(DailyRewardDurability, AClaimWhoseFilesCannotGrowPaysNothingAndStaysClaimable) {
    testing_support::TempDir documents;
    // Two whole claims first.
    for (int round = 0; round < 2; ++round) {
        int in = -1;
        const pid_t child = startChild(documents.path(), in, RLIM_INFINITY);
        ASSERT_GT(child, 0);
        char c = 0;
        ASSERT_EQ(read(in, &c, 1), 1);
        ASSERT_EQ(read(in, &c, 1), 1);
        EXPECT_EQ(c, 'y');
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(in);
    }
    const int before = checkWhole(documents.path(), "before");
    ASSERT_GE(before, 2);

    int in = -1;
    const pid_t child = startChild(documents.path(), in, 16);
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    close(in);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the claim was refused and reported, and is still claimable";
    EXPECT_EQ(checkWhole(documents.path(), "after the refused claim"), before);

    // The next launch on that day offers the same reward.
    TimeZone zone("Europe/Berlin");
    DailyRewardRig rig(nextClaimTime(documents.path()), documents.path());
    const auto manager = rig.manager();
    manager->gameObject_start();
    EXPECT_EQ(manager->getData()->get("active"), mv::Value(true));
    EXPECT_EQ(manager->getData()->number("day"), before + 1);
}

}  // namespace
