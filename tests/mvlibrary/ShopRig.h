#pragma once
// An economy rig of a Google release build with the real shop, store transactions and the
// platform's store holding the test catalogue's store products; the analytics facade sends to a
// tracker that records every call, and the shop's notifications are recorded in order.

#include "mvlibrary/EconomyRig.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/economy/MVShopTransaction.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "platform/device/NativeUI.h"
#include "platform/device/Store.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Records every call as one line; event hits also go into `log` as "hit category action label".
class RecordingTracker final : public mvlibrary::AnalyticsTracker {
public:
    explicit RecordingTracker(std::vector<std::string>& log) : log_(log) {}
    mv::Value call(std::string_view operation, std::vector<mv::Value> args) override {
        std::string line;
        for (const auto& a : args)
            if (!a.isNil()) line += (line.empty() ? "" : " ") + a.toString();
        calls.push_back(std::string(operation) + " " + line);
        if (operation == "sendEventHit") log_.push_back("hit " + line);
        return {};
    }
    std::vector<std::string> calls;

private:
    std::vector<std::string>& log_;
};

class SilentEventLog final : public mvlibrary::EventLogService {
public:
    void init(const std::string&) override {}
    void logEvent(const std::string&, const mv::TablePtr&) override {}
};

inline std::vector<platform::StoreProduct> storeCatalogue() {
    return {{"net.test.iap.nonconsumable.removeads", "Remove ads", "No more ads", 2.99, "$2.99", false},
            {"net.test.iap.softcurrencypack1", "40,000 coins", "A bag of coins", 0.99, "$0.99", true}};
}

struct ShopRig : EconomyRig {
    std::vector<std::string> events;  // shop notifications and event hits, in order
    std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>(events);

    // `store`: the MVStore record (default: a Google build).
    explicit ShopRig(std::string documentsDir = {}, mv::TablePtr store = nullptr,
                     bool withStoreCatalogue = true)
        : EconomyRig(std::move(documentsDir)) {
        engine.globals().set(
            "configMV",
            mv::record({{"debug", false}, {"libPath", "mvlibrary."}, {"libConfigPath", "MVConfig."}}));
        engine.globals().set(
            "MVStore", store ? store : mv::record({{"google", true}, {"apple", false}, {"amazon", false}}));
        engine.modules().define("mvlibrary.MVAnalytics", [this](platform::Engine& e) {
            return mv::Value(
                std::make_shared<mvlibrary::MVAnalytics>(e, tracker, std::make_shared<SilentEventLog>()));
        });
        if (withStoreCatalogue) engine.store().setCatalogue(storeCatalogue());
        mvlibrary::MVRequire::of(engine);
        const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
        for (std::string_view name :
             {mvlibrary::kNotificationDidBuy, mvlibrary::kNotificationDidNotBuy,
              mvlibrary::kNotificationProductNotAvailable, mvlibrary::kNotificationWillBuyIAP,
              mvlibrary::kNotificationDidSell, mvlibrary::kNotificationDidRefund}) {
            centre->registerListener(name,
                                     mv::Value([this, name = std::string(name)](mv::Args a) -> mv::Value {
                                         const mv::TablePtr p = mv::arg(a, 1).tableOr(nullptr);
                                         events.push_back(name + " " + (p ? p->string("name") : "nil"));
                                         return {};
                                     }));
        }
        tracker->calls.clear();
    }

    std::shared_ptr<mvlibrary::MVShop> shop() { return mvlibrary::MVShop::of(engine); }
    std::shared_ptr<mvlibrary::MVShopTransaction> transaction() {
        return mvlibrary::MVShopTransaction::of(engine);
    }
    // What was logged since the last take, and a fresh start.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    std::vector<std::string> errorHits() const {
        std::vector<std::string> out;
        for (const auto& c : tracker->calls)
            if (c.rfind("sendErrorHit ", 0) == 0) out.push_back(c.substr(13));
        return out;
    }
    std::string alert() {
        const platform::Alert* a = engine.nativeUI().currentAlert();
        if (!a) return "none";
        std::string text = a->title + " | " + a->message + " |";
        for (const auto& b : a->buttons)
            text += " [" + b + "]";
        return text;
    }
    void answer(int button) {
        ASSERT_TRUE(engine.nativeUI().answerAlert(button)) << "no alert with button " << button;
        engine.runFrame();
    }
    bool indicator() { return engine.nativeUI().activityIndicator(); }
    // Frames for `ms` of the virtual clock.
    void runFor(double ms) { engine.runFrames(static_cast<int>(ms * 60 / 1000) + 1); }
    double coins() { return credits()->getCredits("kCreditSoftCurrency"); }
};

// A shop rig with the shop started and the coin pack at hand.
struct StoreShop : ShopRig {
    std::shared_ptr<mvlibrary::MVShop> s;
    explicit StoreShop(std::string documents = {}) : ShopRig(std::move(documents)), s(shop()) {}
    mv::TablePtr pack() { return products()->getProduct("kProductSoftCurrencyPack1"); }
    void buyPack() { s->buy(pack(), true); }
};

// The test catalogue's coin pack, as the store knows it.
inline const std::string kTestPackId = "net.test.iap.softcurrencypack1";

// A start over the documents: the store delivers again what it holds, the shop settles it.
struct Settled {
    double coins, charged;
};
inline Settled settle(const std::string& documents) {
    ShopRig rig(documents);
    const auto shop = rig.shop();
    rig.engine.runFrames(6);
    return {rig.coins(), rig.engine.store().charged(kTestPackId)};
}

// Copies every document of a folder into another.
inline void snapshot(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace testing_support
