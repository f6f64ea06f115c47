// Store purchases in child processes that are killed, or whose files may not grow: after the next
// start and the store's delivery, the coins are exactly what the store charged for, never more or less.

#include "mvlibrary/ShopRig.h"
#include "platform/io/Files.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string& kPack = testing_support::kTestPackId;
using testing_support::settle;
using testing_support::Settled;

// In the child: buys packs through the store `times` times (forever when 0), telling the parent 'r'
// when ready and 'y' for every pack granted. Never returns.
[[noreturn]] void buyInChild(const std::string& documents, int out, int times, rlim_t fileLimit) {
    if (fileLimit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileLimit, fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    testing_support::ShopRig rig(documents);
    const auto shop = rig.shop();
    rig.engine.runFrames(2);
    if (write(out, "r", 1) != 1) _exit(3);
    const mv::TablePtr pack = rig.products()->getProduct("kProductSoftCurrencyPack1");
    for (int i = 0; times == 0 || i < times; ++i) {
        rig.take();
        shop->buy(pack, true);
        for (int frame = 0; frame < 30; ++frame) {
            rig.engine.runFrame();
            if (rig.engine.nativeUI().currentAlert()) rig.engine.nativeUI().answerAlert(0);
            if (!rig.engine.store().owns(kPack) && !rig.indicator()) break;
        }
        for (const std::string& line : rig.take())
            if (line == "ShopNotificationDidBuy kProductSoftCurrencyPack1" && write(out, "y", 1) != 1)
                _exit(3);
    }
    _exit(0);
}

pid_t startChild(const std::string& documents, int& readEnd, int times, rlim_t limit) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        buyInChild(documents, ends[1], times, limit);
    }
    close(ends[1]);
    readEnd = ends[0];
    return child;
}

TEST(StorePurchaseDurability, AChildKilledAtRandomMomentsLosesNoPackAndGrantsNoneTwice) {
    testing_support::TempDir documents;
    std::mt19937 random(2024);
    double lastCharged = 0;
    for (int round = 0; round < 40; ++round) {
        int in = -1;
        const pid_t child = startChild(documents.path(), in, 0, RLIM_INFINITY);
        ASSERT_GT(child, 0);
        char c = 0;
        ASSERT_EQ(read(in, &c, 1), 1);  // the child has started
        const int wanted = static_cast<int>(random() % 6);
        for (int granted = 0; granted < wanted && read(in, &c, 1) == 1;)
            ++granted;
        usleep(random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(in);

        const Settled s = settle(documents.path());
        EXPECT_EQ(s.coins, 500 + 40000 * s.charged) << "after kill " << round;
        EXPECT_GE(s.charged, lastCharged);
        lastCharged = s.charged;
        for (const char* name :
             {"MVCreditsFile.json-damaged-1", "MVProductsFile.json-damaged-1", "MVShopFile.json-damaged-1"})
            EXPECT_FALSE(platform::files::exists(documents / name)) << name;
    }
    EXPECT_GT(lastCharged, 10) << "the children did buy";
}

TEST(StorePurchaseDurability, WithFilesThatMayNotGrowEveryChargedPackIsGrantedOnceAfterwards) {
    testing_support::TempDir documents;
    std::vector<rlim_t> limits = {RLIM_INFINITY, 0, 0, 0, RLIM_INFINITY};
    for (std::size_t round = 0; round < limits.size(); ++round) {
        // Room for some documents and not for others: the credits document fits, the rest may not.
        if (round == 2) limits[round] = platform::files::read(documents / "MVCreditsFile.json")->size() + 16;
        if (round == 3) limits[round] = platform::files::read(documents / "store-account.json")->size() + 8;
        int in = -1;
        const pid_t child = startChild(documents.path(), in, 6, limits[round]);
        ASSERT_GT(child, 0);
        char c = 0;
        while (read(in, &c, 1) == 1) {
        }
        int status = 0;
        waitpid(child, &status, 0);
        close(in);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limit " << limits[round];

        const Settled s = settle(documents.path());
        EXPECT_EQ(s.coins, 500 + 40000 * s.charged) << "limit " << limits[round];
    }
}

}  // namespace
