#pragma once
// An engine for the ad managers and the facade: fresh folders, the library's loader, a Google Play
// build, the ads configuration at an address a test chooses, captured prints, and recording network
// modules that stand in for the networks under their module paths.

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/ads/AdNetworkModule.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "platform/time/Clock.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A network module that records what the managers ask of it and answers when the test says so.
class FakeNetwork final : public mvlibrary::ads::AdNetworkModule {
public:
    using Log = std::shared_ptr<std::vector<std::string>>;
    FakeNetwork(std::string key, Log log) : key(std::move(key)), log_(std::move(log)) {}

    std::optional<bool> init(const mv::TablePtr& params, mvlibrary::ads::Action click,
                             mvlibrary::ads::Action close) override {
        note("init");
        ++inits;
        this->params = params;
        this->click = std::move(click);
        this->close = std::move(close);
        if (!configurationError.empty()) throw mvlibrary::ads::ConfigurationError(configurationError);
        return initAnswer;
    }
    void showBanner(double x, double y, std::optional<mvlibrary::ads::BannerAnchor>,
                    mvlibrary::ads::BannerAnswer answer) override {
        note("showBanner");
        bannerAnswer = std::move(answer);
        if (answerBannerAtOnce) bannerAnswer(true, key);
    }
    void hideBanner() override { note("hideBanner"); }
    void showInterstitial(const std::string& screenTag, mvlibrary::ads::InterstitialAnswer answer) override {
        note("showInterstitial " + screenTag);
        interstitialAnswer = std::move(answer);
    }
    void interstitialEnabled(bool enabled) override {
        this->enabled = enabled;
        note(enabled ? "enabled" : "disabled");
    }
    void cacheScreen(const std::string& screenTag) override { note("cacheScreen " + screenTag); }
    void showIncentivizedInterstitial(mvlibrary::ads::RewardCallback reward, bool showCloseButton) override {
        note(std::string("showIncentivized ") + (showCloseButton ? "close" : "noclose"));
        this->reward = std::move(reward);
    }
    bool hasOfferAvailable() override { return offer; }
    bool hasAdditionalIncentivizedSetup() const override { return additional; }
    void additionalIncentivizedSetup(const mv::TablePtr& p) override {
        note("additionalIncentivizedSetup");
        incentivizedParams = p;
    }
    void registerMoreGamesClosedListener(mvlibrary::ads::Action listener) override {
        note("registerMoreGamesClosedListener");
        moreGamesClosed = std::move(listener);
    }
    void showMoreGames() override { note("showMoreGames"); }

    // The recorded calls of this network, without its key.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        const std::string prefix = key + " ";
        for (const auto& line : *log_)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }

    std::string key;
    std::optional<bool> initAnswer;
    std::string configurationError;  // thrown by init when set
    bool offer = false, additional = false, answerBannerAtOnce = false;
    bool enabled = false;
    int inits = 0;
    mv::TablePtr params, incentivizedParams;
    mvlibrary::ads::Action click, close, moreGamesClosed;
    mvlibrary::ads::BannerAnswer bannerAnswer;
    mvlibrary::ads::InterstitialAnswer interstitialAnswer;
    mvlibrary::ads::RewardCallback reward;

private:
    void note(const std::string& what) { log_->push_back(key + " " + what); }
    Log log_;
};

struct AdsManagersRig {
    TempDir ownDocuments, resources, temporary;
    // The temporary folder is the test's own while the rig lives: web pages written there are not
    // shared with other tests.
    struct TemporaryFolder {
        std::optional<std::string> previous;
        explicit TemporaryFolder(const std::string& path) {
            if (const char* p = std::getenv("TMPDIR")) previous = p;
            setenv("TMPDIR", path.c_str(), 1);
        }
        ~TemporaryFolder() {
            if (previous) {
                setenv("TMPDIR", previous->c_str(), 1);
            } else {
                unsetenv("TMPDIR");
            }
        }
    } ownTemporary{temporary.path()};
    std::string documents;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    platform::Engine engine;
    Printed printed = capturePrints(engine);
    FakeNetwork::Log log = std::make_shared<std::vector<std::string>>();
    std::map<std::string, std::shared_ptr<FakeNetwork>> fakes;

    // `documentsDir`: a folder that outlives this engine (a later launch); empty: its own.
    // `serviceUrl`: the service host the platform's own components ask (its web-banner plug-ins).
    explicit AdsManagersRig(bool debugBuild = false, std::string documentsDir = {},
                            std::string resourceDir = {}, std::string serviceUrl = {})
        : documents(documentsDir.empty() ? ownDocuments.path() : documentsDir),
          engine(platform::EngineOptions{.documentsDir = documents,
                                         .resourceDir = resourceDir.empty() ? resources.path() : resourceDir,
                                         .serviceUrl = std::move(serviceUrl)}) {
        engine.globals().set("configMV", mv::record({{"debug", debugBuild},
                                                     {"appstoreID", "947310265"},
                                                     {"libPath", "mvlibrary."},
                                                     {"libConfigPath", "MVConfig."}}));
        engine.globals().set("MVStore", mv::record({{"google", true}, {"apple", false}, {"amazon", false}}));
        engine.modules().define("mvlibrary.MVAnalytics",
                                [this](platform::Engine&) { return mv::Value(analytics); });
        engine.modules().define("MVConfig.MVCreditsConfig", [](platform::Engine&) {
            return mv::Value(mv::record({{"kCreditSoftCurrency", 500}, {"kCreditNoAds", 0}}));
        });
        adsAddress("");
        mvlibrary::MVRequire::of(engine);
    }

    // The ads configuration with the Google Play document at `url`.
    void adsAddress(const std::string& url) {
        engine.modules().define("MVConfig.MVAdsConfig", [url](platform::Engine&) {
            return mv::Value(mv::record({{"urlAndroid", url},
                                         {"urliOS", ""},
                                         {"urlAmazon", ""},
                                         {"noAdsCredit", "kCreditNoAds"},
                                         {"removeAdsProductName", "kProductRemoveAds"}}));
        });
    }

    // A recording module in place of the network module of `key`.
    std::shared_ptr<FakeNetwork> fake(const std::string& key) {
        auto& slot = fakes[key];
        if (!slot) {
            slot = std::make_shared<FakeNetwork>(key, log);
            const auto entry = mvlibrary::ads::adNetworkEntry(key);
            const std::string path = entry                        ? std::string(entry->module)
                                     : key == "html_interstitial" ? "MVAds.MVInterstitialHTML"
                                                                  : "MVAds." + key;
            auto module = slot;
            engine.modules().define("mvlibrary." + path,
                                    [module](platform::Engine&) { return mv::Value(module); });
        }
        return slot;
    }

    void credits(const std::string& json) const {
        ASSERT_TRUE(platform::files::write(documents + "/MVCreditsFile.json", json).ok());
    }

    // Moves the virtual clock by `ms` and runs one frame (the timers due by then fire, one call each).
    void wait(double ms) {
        if (ms > platform::kFrameMs) engine.manualClock()->advance(ms - platform::kFrameMs);
        engine.runFrame();
    }
    void frames(int n) { engine.runFrames(n); }
    // Frames and network polls until `done` or a bounded number of rounds.
    template <class F>
    void runUntil(F done, int rounds = 200) {
        for (int i = 0; i < rounds && !done(); ++i) {
            engine.http().poll(20);
            engine.runFrame();
        }
    }

    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(printed->begin(), printed->end(), line));
    }
    // Counts the posts of signals on the default centre from now on, in order.
    std::shared_ptr<std::vector<std::string>> watch(std::initializer_list<std::string_view> signals) {
        auto seen = std::make_shared<std::vector<std::string>>();
        auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
        for (auto s : signals) {
            const std::string name(s);
            centre->registerListener(s, mv::Value([seen, name](mv::Args) { seen->push_back(name); }));
        }
        return seen;
    }
    // The network calls since the last look, each "key call".
    std::vector<std::string> takeLog() {
        std::vector<std::string> out = *log;
        log->clear();
        return out;
    }
};

// A record from JSON text.
inline mv::TablePtr json(const std::string& text) {
    const auto v = mv::json::decode(text);
    return v ? v->tableOr(nullptr) : nullptr;
}

}  // namespace testing_support
