/*
 * Checks that the native tag manager module loads a JSON container over HTTP and hands out its
 * values by type. Each test installs the module into an engine, points it at a loopback server and
 * calls its functions through the module table, as a script would. init must succeed before the
 * getters have values to give.
 */
#include "platform/device/TagManagerNative.h"

#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeModules.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using testing_support::LoopbackServer;

// The desktop's tag manager over the containers of `host`.
struct Tags {
    platform::Engine engine;
    explicit Tags(const std::string& host) {
        platform::installTagManager(engine, platform::tagContainersUrl(host), 2);
    }
    // Loads the module by name on each call and picks the function out of its table; what init
    // fetched has to outlast the single call for the getters to find it.
    mv::Value call(const char* operation, const mv::Value& arg) {
        return engine.nativeModules()
            .load(std::string(platform::kTagManagerModule))
            .table()
            ->get(operation)(arg);
    }
};

TEST(TagManagerNative, TheContainersLiveUnderTheServiceHost) {
    EXPECT_EQ(platform::tagContainersUrl("http://127.0.0.1:8080"), "http://127.0.0.1:8080/tags/");
    // A host that already ends in a slash must not lead to a double one.
    EXPECT_EQ(platform::tagContainersUrl("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/tags/");
    EXPECT_EQ(platform::tagContainersUrl(""), "");
}

TEST(TagManagerNative, InitFetchesTheContainerBeforeItAnswersAndItsValuesAreReadByType) {
    LoopbackServer server;
    // Holds one value of each kind the getters know, and a list, so that right and wrong types can
    // be read from the same container.
    server.on("/tags/GTM-AB12CD.json", {.body = R"({"waves": {"progression": [{"duration": 3000}]},
                                                   "list": [1, 2], "title": "Hi", "speed": 4.5,
                                                   "fast": true})",
                                        .contentType = "application/json"});
    Tags tags(server.url(""));
    EXPECT_EQ(tags.call("init", "GTM-AB12CD"), mv::Value(true));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    // init waits for the server itself. If it relied on engine frames to finish, a caller would
    // get its answer before the values were there.
    EXPECT_EQ(tags.engine.frameCount(), 0u) << "no frame ran for it";

    const mv::Value waves = tags.call("getTable", "waves");
    ASSERT_TRUE(waves.isString());
    // A table crosses over as JSON text and not as a table, so the caller has to decode it.
    const auto decoded = mv::json::decode(waves.string());
    ASSERT_TRUE(decoded && decoded->isTable());
    EXPECT_EQ(decoded->table()->table("progression")->table(1)->number("duration"), 3000);
    EXPECT_TRUE(tags.call("getTable", "list").isString()) << "a list is a table too";

    struct Read {
        const char* operation;
        const char* key;
        mv::Value expected;
    } reads[] = {
        {"getTable", "title", {}},    {"getTable", "absent", {}},     {"getString", "title", "Hi"},
        {"getString", "speed", ""},   {"getNumber", "speed", 4.5},    {"getNumber", "absent", 0},
        {"getBoolean", "fast", true}, {"getBoolean", "title", false},
    };
    // A missing key or a value of another type gives the getter's own default: nil, an empty
    // string, 0 or false. The number 4.5 is not turned into text.
    for (const Read& r : reads)
        EXPECT_EQ(tags.call(r.operation, r.key), r.expected) << r.operation << " " << r.key;
}

TEST(TagManagerNative, AContainerThatCannotBeHadDoesNotLoad) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* id;
        bool running = true;
    } cases[] = {
        {"not served", 404, "no such container", "GTM-AB12CD"},
        {"an error status with a body", 500, R"({"waves": {}})", "GTM-AB12CD"},
        {"not JSON", 200, "{waves", "GTM-AB12CD"},
        {"a list", 200, "[1, 2]", "GTM-AB12CD"},
        {"an id that is no file name", 200, R"({"waves": {}})", "../GTM-AB12CD"},
        {"no host", 200, R"({"waves": {}})", "GTM-AB12CD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        server.on("/tags/GTM-AB12CD.json", {.status = c.status, .body = c.body});
        // Bait for the id with "../": appended to the tags address it would resolve to this path,
        // and the load would succeed if the id were used unchecked.
        server.on("/GTM-AB12CD.json", {.body = R"({"waves": {}})"});
        Tags tags(c.running ? server.url("") : LoopbackServer::refusedUrl(""));
        EXPECT_EQ(tags.call("init", c.id), mv::Value(false));
        EXPECT_TRUE(tags.call("getTable", "waves").isNil());
        if (std::string(c.id).front() == '.') {
            // Such an id has to be refused before any request is sent, not after a failed one.
            EXPECT_TRUE(server.requests().empty());
        }
    }
}

TEST(TagManagerNative, AServedContainerThatNeverAnswersGivesUpAtTheTimeOut) {
    LoopbackServer server;
    // The answer is delayed by 60000 ms against a time-out of 0.2, so init can return only by
    // giving up, and then it reports false like the other failures.
    server.on("/tags/GTM-AB12CD.json", {.body = R"({"waves": {}})", .delayMs = 60000});
    platform::Engine engine;
    platform::installTagManager(engine, platform::tagContainersUrl(server.url("")), 0.2);
    const mv::TablePtr native = engine.nativeModules().load(std::string(platform::kTagManagerModule)).table();
    EXPECT_EQ(native->get("init")("GTM-AB12CD"), mv::Value(false));
}

}  // namespace
