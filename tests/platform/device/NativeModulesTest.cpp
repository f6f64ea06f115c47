/*
 * Checks a registry of native modules and the scriptable fake that can be installed in it. A
 * module is installed under a name, loaded as a table of functions and can be removed again. A
 * fake notes the calls made through its table and answers them as the test has set up. Callbacks
 * do not run inside the call that fires them: they wait in the registry's queue until poll().
 */
#include "platform/device/NativeModules.h"

#include <gtest/gtest.h>

using platform::FakeNativeModule;
using platform::NativeModules;

namespace {

TEST(NativeModules, AbsentUnlessInstalled) {
    NativeModules modules;
    EXPECT_FALSE(modules.isAvailable("MVNAdX"));
    // Loading an unknown name gives nil instead of an error, and the name does not count as loaded
    // afterwards.
    EXPECT_TRUE(modules.load("MVNAdX").isNil());
    EXPECT_FALSE(modules.isLoaded("MVNAdX"));

    auto real = mv::record({{"getUserAgent", mv::Value([](mv::Args) { return "Agent/1"; })}});
    modules.install("MVNNativeInfo", real);
    EXPECT_TRUE(modules.isAvailable("MVNNativeInfo"));
    const mv::Value loaded = modules.load("MVNNativeInfo");
    EXPECT_TRUE(modules.isLoaded("MVNNativeInfo"));
    EXPECT_EQ(loaded.table()->get("getUserAgent")(), mv::Value("Agent/1"));
    modules.remove("MVNNativeInfo");
    EXPECT_FALSE(modules.isAvailable("MVNNativeInfo"));
    EXPECT_EQ(modules.names(), std::vector<std::string>{});
}

TEST(FakeNativeModule, RecordsEveryCallAndAnswersAsScripted) {
    NativeModules modules;
    auto fake = modules.installFake("MVNTagsManager");
    // answer sets a fixed result and behave computes one from the arguments. An operation with
    // neither, such as "anything" below, can still be called: it is recorded and returns nil.
    fake->answer("getContainerValue", "{\"waves\":[]}");
    fake->behave("add", [](mv::Args a) { return mv::arg(a, 0).number() + mv::arg(a, 1).number(); });
    const auto m = modules.load("MVNTagsManager").table();
    EXPECT_EQ(m->get("getContainerValue")("Waves"), mv::Value("{\"waves\":[]}"));
    EXPECT_EQ(m->get("add")(2, 3), mv::Value(5));
    EXPECT_TRUE(m->get("anything")(true).isNil());

    ASSERT_EQ(fake->calls().size(), 3u);
    EXPECT_EQ(fake->calls()[0].operation, "getContainerValue");
    EXPECT_EQ(fake->calls()[0].args[0], mv::Value("Waves"));
    EXPECT_EQ(fake->count("add"), 1u);
    EXPECT_EQ(fake->calls("anything")[0].args[0], mv::Value(true));
}

TEST(FakeNativeModule, OnlyLimitsWhatTheModuleOffers) {
    auto fake = FakeNativeModule::make("MVNAdX");
    // Without this list a fake offers whatever name is asked for. With it, other names are absent,
    // so a program that tests for a function before calling it can be checked.
    fake->only({"init", "showBanner"});
    EXPECT_TRUE(fake->table()->has("init"));
    EXPECT_FALSE(fake->table()->has("fetch"));
    EXPECT_TRUE(fake->table()->get("fetch").isNil());
}

TEST(FakeNativeModule, CallbacksFireOnTheNextPollNotInsideTheCall) {
    NativeModules modules;
    auto fake = modules.installFake("MVNAdX");
    std::vector<std::string> heard;
    const mv::Value router(
        [&](mv::Args a) { heard.push_back(mv::arg(a, 1).toString() + "=" + mv::arg(a, 0).toString()); });
    modules.load("MVNAdX").table()->get("registerAdsLoadedCallback")(router);
    EXPECT_EQ(fake->callback("registerAdsLoadedCallback"), router);

    // fireLast looks up the callback that was passed to the named operation, while fire is given
    // it directly. Both just queue the call, so nothing is heard before poll().
    fake->fireLast("registerAdsLoadedCallback", {true, "banner"});
    fake->fire(router, {false, "interstitial"});
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(modules.queued(), 2u);
    modules.poll();
    EXPECT_EQ(heard, (std::vector<std::string>{"banner=true", "interstitial=false"}));
    // No call of this name was made, so there is no callback to find and the attempt throws.
    EXPECT_THROW(fake->fireLast("neverCalled"), mv::Error);
}

TEST(FakeNativeModule, CallbackByArgumentIndexAndARemovedFakeAnswersNil) {
    NativeModules modules;
    auto fake = modules.installFake("MVNAmazonIAP");
    const auto m = modules.load("MVNAmazonIAP").table();
    int first = 0, second = 0;
    m->get("loadItems")(mv::list({"a"}), mv::Value([&](mv::Args) { ++first; }),
                        mv::Value([&](mv::Args) { ++second; }));
    // Arguments count from 0, so index 2 is the second of the two functions. Argument 0 is a list,
    // not a function, and gives nil as a callback.
    fake->fireLast("loadItems", {}, 2);
    EXPECT_TRUE(fake->callback("loadItems", 0).isNil());
    modules.poll();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // The function is taken from the table while the fake is installed and called after the test
    // has let go of it. Programs may keep such functions, so both op and the table must go on
    // answering, with nil.
    const mv::Value op = m->get("purchase");
    modules.remove("MVNAmazonIAP");
    fake.reset();
    EXPECT_TRUE(op("x").isNil());
    EXPECT_TRUE(m->get("purchase").isNil());
}

TEST(NativeModules, ACallThatThrowsLosesNoLaterCall) {
    NativeModules modules;
    std::string order;
    modules.post([&] {
        order += "a";
        throw mv::Error("callback failed");
    });
    modules.post([&] { order += "b"; });
    // The error leaves poll() after "a" with "b" still queued. The next poll runs "b" before the
    // newly posted "c" and does not run the failed call again.
    EXPECT_THROW(modules.poll(), mv::Error);
    modules.post([&] { order += "c"; });
    modules.poll();
    EXPECT_EQ(order, "abc") << "what was posted before runs first, and once";
    EXPECT_EQ(modules.queued(), 0u);
}

}  // namespace
