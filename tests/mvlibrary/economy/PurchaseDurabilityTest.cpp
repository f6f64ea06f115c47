// Purchases in child processes that are killed, or whose files may not grow: whatever happens, the
// next load finds every purchase whole or not at all.

#include "mvlibrary/EconomyRig.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVProducts.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// kGemForCoins of the test catalogue: 3 coins for 1 gem and 2 of kCreditNoAds.
constexpr double kPrice = 3;

using Loaded = testing_support::GemBalances;
const auto& load = testing_support::gemBalances;

void expectWhole(const Loaded& l, const std::string& when, double startingCoins = 500) {
    EXPECT_EQ(l.coins, startingCoins - kPrice * l.count) << when;
    EXPECT_EQ(l.gems, 1 + l.count) << when;
    EXPECT_EQ(l.extra, 2 * l.count) << when;
}

// In the child: buys `times` times (forever when 0), telling the parent 'r' when ready and then
// 'y' or 'n' for each answer. Never returns.
[[noreturn]] void buyInChild(const std::string& documents, int out, int times, rlim_t fileLimit) {
    if (fileLimit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileLimit, fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    testing_support::EconomyRig rig(documents);
    const auto products = rig.products();
    const mv::TablePtr product = products->getProduct("kGemForCoins");
    if (write(out, "r", 1) != 1) _exit(3);
    for (int i = 0; times == 0 || i < times; ++i) {
        const char answer = products->buyProduct(product) ? 'y' : 'n';
        if (write(out, &answer, 1) != 1) _exit(3);
    }
    _exit(0);
}

TEST(PurchaseDurability, AChildKilledAtRandomMomentsNeverLeavesAHalfPurchase) {
    testing_support::TempDir documents;
    // Coins for every purchase of the rounds: a balance below zero is damage, not a purchase.
    constexpr double kCoins = 100000;
    ASSERT_TRUE(
        platform::files::write(documents / "MVCreditsFile.json", R"({"kCreditSoftCurrency": 100000})").ok());
    std::mt19937 random(12345);
    double lastCount = 0;
    for (int round = 0; round < 12; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            buyInChild(documents.path(), pipeEnds[1], 0, RLIM_INFINITY);
        }
        close(pipeEnds[1]);
        char c = 0;
        ASSERT_EQ(read(pipeEnds[0], &c, 1), 1);  // the child has loaded
        // Let it buy for a while, then cut it off wherever it is.
        int answers = 0;
        const int wanted = 1 + static_cast<int>(random() % 40);
        while (answers < wanted && read(pipeEnds[0], &c, 1) == 1)
            ++answers;
        usleep(random() % 3000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeEnds[0]);

        const Loaded l = load(documents.path());
        expectWhole(l, "after kill " + std::to_string(round), kCoins);
        EXPECT_GE(l.count, lastCount + answers) << "every answered purchase is kept";
        lastCount = l.count;
        EXPECT_FALSE(platform::files::exists(documents / "MVCreditsFile.json-damaged-1"));
        EXPECT_FALSE(platform::files::exists(documents / "MVProductsFile.json-damaged-1"));
    }
    EXPECT_GT(lastCount, 12) << "the children did buy";
}

TEST(PurchaseDurability, WithFilesThatMayNotGrowEachPurchaseIsWholeOrNoneAndItsCallerKnows) {
    testing_support::TempDir documents;
    // A counts document larger than the credits one, so that a limit can let the credits be written
    // and the counts not: a purchase saved as two separate writes would then be found halfway.
    const std::string padding(300, 'p');
    ASSERT_TRUE(platform::files::write(documents / "MVProductsFile.json",
                                       "{\"" + padding + "\": {\"purchaseCount\": 1}}")
                    .ok());
    double expected = 0;
    int refused = 0, made = 0;
    std::vector<rlim_t> limits = {RLIM_INFINITY, 0, 0, RLIM_INFINITY};
    for (std::size_t round = 0; round < limits.size(); ++round) {
        if (round == 2) {
            // Room for the credits document and the commit record, not for the counts.
            limits[round] = platform::files::read(documents / "MVCreditsFile.json")->size() + 16;
        }
        const rlim_t limit = limits[round];
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            buyInChild(documents.path(), pipeEnds[1], 15, limit);
        }
        close(pipeEnds[1]);
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1) {
            if (c == 'y') ++expected, ++made;
            if (c == 'n') ++refused;
        }
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeEnds[0]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limit " << limit;

        const Loaded l = load(documents.path());
        expectWhole(l, "limit " + std::to_string(limit));
        EXPECT_EQ(l.count, expected) << "limit " << limit << ": the answers say what happened";
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(made, 0);
}

}  // namespace
