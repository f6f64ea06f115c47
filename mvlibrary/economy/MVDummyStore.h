#pragma once
// The development store double of debug builds: it sells every store product of the catalogue after
// a confirmation alert, restores the non-consumables, and answers every request after a random delay
// of 500 to 1500 ms, as a slow store would.

#include "mvlibrary/economy/StoreAdapter.h"

#include <map>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVDummyStore final : public StoreAdapter {
public:
    static constexpr double kMinDelayMs = 500, kMaxDelayMs = 1500;

    explicit MVDummyStore(platform::Engine& engine);
    std::string_view name() const override { return "MVDummyStore"; }

    bool canMakePurchases() const override;
    // Builds its products from the catalogue's store identifiers.
    void init(const std::string& currentStore, Listener transactionCallback) override;
    // Lists every product of its table, whatever was asked.
    void loadProducts(const std::vector<std::string>& productList, Listener listener) override;
    // Exactly one identifier: the application is suspended while the confirmation alert shows.
    void purchase(const std::vector<std::string>& productList) override;
    void restore() override;
    bool finishTransaction(const mv::TablePtr&) override { return true; }

    const std::map<std::string, bool>& products() const { return consumable_; }

private:
    void later(std::function<void()> work);
    void deliver(const std::string& state, const std::string& productId);
    void system(const char* type);

    platform::Engine& engine_;
    std::map<std::string, bool> consumable_;  // store identifier -> consumable
    Listener callback_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mvlibrary
