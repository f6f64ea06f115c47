/*
 * Runs the mediated banner plugins against a loopback HTTP server and checks the
 * mediatedAdResponse event that a request ends in. PluginRig builds an engine on a service
 * address, puts the MediationHost functions in place and collects the events. A plugin is loaded
 * and initialised first, then asked for an ad, and the answer is expected on a later frame, not
 * inside the call; request() therefore drives frames and HTTP polling until it is in.
 */
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/io/Http.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;
using testing_support::LoopbackServer;

namespace {

// The first test expects one server request for each of these names, so its count of 5 changes
// with this list.
const char* const kKeys[] = {"mediated_inneractive", "mediated_tapit", "mediated_customHtml",
                             "mediated_houseads", "mediated_inmobi"};

struct PluginRig {
    // Stands before engine because members are built in this order and the engine's options take
    // its path.
    testing_support::TempDir documents;
    Engine engine;
    std::vector<mv::TablePtr> answers;

    explicit PluginRig(const std::string& serviceUrl)
        : engine(EngineOptions{.documentsDir = documents.path(), .serviceUrl = serviceUrl}) {
        engine.globals().set(
            "MediationHost",
            mv::Value(mv::record({
                {"getUserAgentString", mv::Value([](mv::Args) { return mv::Value("Agent/1"); })},
                {"viewportMetaTagForPlatform",
                 mv::Value([](mv::Args) { return mv::Value("<meta name=\"viewport\"/>"); })},
            })));
        // The listener keeps this, so a rig has to stay where it was built for as long as its
        // engine can send events.
        engine.runtime().addEventListener("mediatedAdResponse", mv::Value([this](mv::Args a) {
                                              // An event without a table is stored as null and
                                              // still counts, so request() stops waiting and hands
                                              // the null to its caller.
                                              answers.push_back(mv::arg(a, 0).tableOr(nullptr));
                                              return false;
                                          }));
    }
    mv::TablePtr plugin(const std::string& key, mv::TablePtr params = nullptr) {
        const mv::TablePtr p =
            engine.modules().require("mvlibrary.MVAds.MVMediation." + key).tableOr(nullptr);
        // init takes the module itself as its first argument, as a method call would, and an empty
        // value in place of absent params.
        if (p) p->get("init")(mv::Value(p), params ? mv::Value(params) : mv::Value());
        return p;
    }
    // Asks for one ad and waits for its answer.
    mv::TablePtr request(const mv::TablePtr& p) {
        const std::size_t before = answers.size();
        p->get("requestAd")(mv::Value(p));
        // At most 400 rounds, so a lost answer ends as null instead of hanging the test.
        for (int i = 0; i < 400 && answers.size() == before; ++i) {
            engine.runFrame();
            engine.http().poll(5);
        }
        // Exactly one new answer counts: two in the same round give null as well.
        return answers.size() == before + 1 ? answers.back() : nullptr;
    }
};

TEST(WebBannerPlugins, EveryMediatedKeyLoadsAndAsksTheServiceHostForItsAd) {
    LoopbackServer server;
    PluginRig rig(server.url(""));
    for (const char* key : kKeys) {
        // The image address is relative to this one: from /mediation/mediated_tapit.json,
        // pics/b.png becomes /mediation/pics/b.png.
        server.on(std::string("/mediation/") + key + ".json",
                  {.body = R"({"imageUrl": "pics/b.png", "adUrl": "https://ads.example/go"})",
                   .contentType = "application/json"});
        const mv::TablePtr p = rig.plugin(key);
        ASSERT_TRUE(p) << key;
        const mv::TablePtr answer = rig.request(p);
        ASSERT_TRUE(answer) << key;
        EXPECT_TRUE(answer->boolean("available")) << key;
        EXPECT_EQ(answer->string("source"), key);
        EXPECT_EQ(answer->string("imageUrl"), server.url("/mediation/pics/b.png"))
            << "relative to the answer";
        EXPECT_EQ(answer->string("adUrl"), "https://ads.example/go");
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].header("User-Agent"), "Agent/1") << "the user agent of MediationHost";
}

TEST(WebBannerPlugins, EachAnswerOfTheServerBecomesOneAdResponse) {
    LoopbackServer server;
    PluginRig rig(server.url(""));
    const struct {
        const char* name;
        LoopbackServer::Reply reply;
        bool available;
        const char* html;
    } cases[] = {
        {"a whole page",
         {.body = "<html><head></head><body>ad</body></html>"},
         true,
         "<html><head></head><body>ad</body></html>"},
        {"a fragment gets the viewport tag",
         {.body = "<b>ad</b>"},
         true,
         "<html><head><meta name=\"viewport\"/></head><body style=\"margin:0; "
         "padding:0;\"><b>ad</b></body></html>"},
        {"a record with a page", {.body = R"({"htmlContent": "<p>x</p>"})"}, true, "<p>x</p>"},
        {"a record without an ad", {.body = R"({"nothing": 1})"}, false, ""},
        {"not a record", {.body = "[1, 2]"}, false, ""},
        {"an empty answer", {.body = ""}, false, ""},
        {"no fill", {.status = 404, .body = "<p>not found</p>"}, false, ""},
        {"a server error", {.status = 500, .body = R"({"htmlContent": "<p>x</p>"})"}, false, ""},
    };
    // One plugin, initialised once, serves the whole table, so each case also needs it to be able
    // to ask again after the answer before.
    const mv::TablePtr p = rig.plugin("mediated_customHtml", mv::record({{"requestUrl", server.url("/ad")}}));
    // The last case carries a usable page under status 500, so there it is the status alone that
    // makes the ad unavailable.
    for (const auto& c : cases) {
        server.on("/ad", c.reply);
        const mv::TablePtr answer = rig.request(p);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->boolean("available"), c.available) << c.name;
        EXPECT_EQ(answer->string("htmlContent"), c.html) << c.name;
        EXPECT_EQ(answer->string("source"), "mediated_customHtml") << c.name;
    }
}

TEST(WebBannerPlugins, WithoutAnAdServerEveryRequestIsAnsweredNotAvailableLater) {
    PluginRig rig("");
    const mv::TablePtr p = rig.plugin("mediated_houseads");
    p->get("requestAd")(mv::Value(p));
    EXPECT_TRUE(rig.answers.empty()) << "not from inside the request";
    rig.engine.runFrames(2);
    ASSERT_EQ(rig.answers.size(), 1u);
    EXPECT_FALSE(rig.answers[0]->boolean("available"));
    EXPECT_EQ(rig.answers[0]->string("source"), "mediated_houseads");

    int port = 0;
    {
        // The server ends with this block, which leaves a port number that nothing listens on.
        LoopbackServer gone;
        port = gone.port();
    }
    PluginRig offline("http://127.0.0.1:" + std::to_string(port));
    const mv::TablePtr answer2 = offline.request(offline.plugin("mediated_inmobi"));
    ASSERT_TRUE(answer2);
    EXPECT_FALSE(answer2->boolean("available")) << "a host that does not answer";
}

}  // namespace
