/*
 * Drives HttpClient against a small server on the loopback interface and checks what its listeners
 * receive. A request is only queued by request(); transfers advance and listeners run inside
 * poll(), so the tests poll in a loop until an answer arrives or time runs out. A reply with
 * isError set means that no usable answer was obtained, while HTTP statuses such as 404 are
 * ordinary replies. A client constructed as repeatable works differently: one poll waits for the
 * requests already asked and answers them in their order.
 */
#include "platform/io/Http.h"

#include "platform/io/Files.h"
#include "support/Gzip.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using platform::HttpClient;
using platform::HttpReply;
using platform::HttpRequest;
using testing_support::LoopbackServer;

namespace {

// Polls like the frame loop does until `done` holds (or five seconds pass).
template <class F>
void pollUntil(HttpClient& client, F done) {
    // The steady clock is used since a change of the system time must not stretch or cut the wait.
    // Running out of time is not reported here, so the caller has to check its condition again.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        client.poll(10);
}

// The client is declared after the server and is therefore destroyed first, so its transfers end
// while the server object still exists.
struct Fixture : ::testing::Test {
    LoopbackServer server;
    HttpClient client;

    // Turns the asynchronous request into a blocking call by polling until the listener has run.
    // It polls the shared client, so other requests pending on it may be answered during the call
    // too.
    HttpReply get(HttpRequest request) {
        std::optional<HttpReply> reply;
        int calls = 0;
        client.request(std::move(request), [&](const HttpReply& r) {
            reply = r;
            ++calls;
        });
        pollUntil(client, [&] { return reply.has_value(); });
        // Further polls after the answer give a second delivery the chance to show up, which the
        // count of calls would then catch.
        for (int i = 0; i < 3; ++i)
            client.poll();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(reply.has_value());
        // After a time-out this returns an empty reply, so the calling test goes on and reports
        // its own failed checks instead of dereferencing nothing.
        return reply.value_or(HttpReply{});
    }
};

using Http = Fixture;

TEST_F(Http, GetDeliversBodyStatusAndHeadersOnlyFromPoll) {
    server.on("/ads.json",
              {.status = 200, .body = "{\"configs\":{}}", .headers = {{"X-Served-By", "loopback"}}});
    bool called = false;
    client.request({.url = server.url("/ads.json?store=google"), .headers = {{"User-Agent", "ZavruTest/1"}}},
                   [&](const HttpReply&) { called = true; });
    // Checked before any poll: request() itself must not call the listener, but the request
    // already counts as pending.
    EXPECT_FALSE(called);
    EXPECT_EQ(client.pending(), 1u);

    const HttpReply reply = get({.url = server.url("/ads.json")});
    pollUntil(client, [&] { return called; });
    EXPECT_FALSE(reply.isError);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.response, "{\"configs\":{}}");
    // Asked in lower case although the server sent "X-Served-By": header names are matched without
    // regard to case.
    EXPECT_EQ(reply.header("x-served-by"), "loopback");
    EXPECT_EQ(reply.header("Content-Type"), "text/plain");
    pollUntil(client, [&] { return called; });  // the first transfer may finish after the second
    EXPECT_TRUE(called);
    EXPECT_EQ(client.pending(), 0u);

    // The two transfers ran side by side: they may have arrived in either order.
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    // Puts the request that has a query first. Without this the checks below would depend on which
    // transfer reached the server sooner.
    if (seen[0].query.empty()) std::swap(seen[0], seen[1]);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/ads.json");
    EXPECT_EQ(seen[0].query, "store=google");
    EXPECT_EQ(seen[0].header("User-Agent"), "ZavruTest/1");
    EXPECT_EQ(seen[1].query, "");
}

TEST_F(Http, ErrorStatusesAreRepliesNotTransportErrors) {
    server.on("/boom", {.status = 500, .body = "server broke"});
    struct Case {
        const char* path;
        int status;
        const char* body;
    };
    // The second path is not registered with the server, which answers it with its own 404. Both
    // bodies must reach the caller like that of a success.
    for (const Case& c : {Case{"/boom", 500, "server broke"}, Case{"/nothing-here", 404, "not found"}}) {
        const HttpReply reply = get({.url = server.url(c.path)});
        EXPECT_FALSE(reply.isError) << c.path;
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.response, c.body) << c.path;
    }
}

TEST_F(Http, PostAndPutSendMethodHeadersAndBody) {
    server.on("/api/device_tokens/abc", {.status = 201, .body = "ok"});
    for (const char* method : {"POST", "PUT"}) {
        const HttpReply reply = get(
            {.url = server.url("/api/device_tokens/abc"),
             .method = method,
             .headers = {{"Authorization", "Basic a2V5OnNlY3JldA=="}, {"Content-Type", "application/json"}},
             .body = "{\"alias\":\"x\"}"});
        EXPECT_EQ(reply.status, 201) << method;
        // The last recorded request is this round's, because get() returns only after its reply
        // and nothing else is in flight.
        const auto seen = server.requests().back();
        EXPECT_EQ(seen.method, method);
        EXPECT_EQ(seen.body, "{\"alias\":\"x\"}");
        EXPECT_EQ(seen.header("Content-Type"), "application/json");
        EXPECT_EQ(seen.header("Authorization"), "Basic a2V5OnNlY3JldA==");
    }
}

TEST_F(Http, RefusedConnectionIsAnError) {
    const HttpReply reply = get({.url = LoopbackServer::refusedUrl("/register")});
    EXPECT_TRUE(reply.isError);
    // Without an HTTP answer there is no status, which is shown as -1, and the response field
    // carries the error text instead of a body.
    EXPECT_EQ(reply.status, -1);
    EXPECT_FALSE(reply.response.empty());
}

TEST_F(Http, SlowReplyTimesOut) {
    server.on("/slow", {.body = "late", .delayMs = 5000});
    const auto start = std::chrono::steady_clock::now();
    const HttpReply reply = get({.url = server.url("/slow"), .timeoutSeconds = 0.2});
    EXPECT_TRUE(reply.isError);
    EXPECT_EQ(reply.status, -1);
    // The bound lies below the server's delay of 5 seconds, so passing it means the 0.2 second
    // limit ended the transfer. The wide margin allows for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    server.stop();  // cuts the server's delay short
}

TEST_F(Http, SlowReplyWithinItsTimeOutArrives) {
    // The counterpart of the test above: a delay of 100 ms against a limit of 5 seconds must not
    // be taken for a time-out.
    server.on("/slow", {.body = "late", .delayMs = 100});
    const HttpReply reply = get({.url = server.url("/slow"), .timeoutSeconds = 5});
    EXPECT_FALSE(reply.isError);
    EXPECT_EQ(reply.response, "late");
}

TEST_F(Http, CancelledRequestNeverAnswers) {
    server.on("/slow", {.body = "late", .delayMs = 300});
    bool called = false;
    const auto id = client.request({.url = server.url("/slow")}, [&](const HttpReply&) { called = true; });
    // One poll before the cancel gets the transfer going, so that a running request is cancelled
    // and not merely a queued one.
    client.poll(10);
    client.cancel(id);
    EXPECT_EQ(client.pending(), 0u);
    // The pending count has already dropped; these polls go on to show that no late delivery
    // follows from a transfer that was only taken off the count.
    for (int i = 0; i < 20; ++i)
        client.poll(20);
    EXPECT_FALSE(called);
}

TEST_F(Http, ListenerMayStartTheNextRequest) {
    server.on("/a", {.body = "A"});
    server.on("/b", {.body = "B"});
    std::vector<std::string> bodies;
    client.request({.url = server.url("/a")}, [&](const HttpReply& r) {
        bodies.push_back(r.response);
        // Called while poll() is still delivering, so the client must cope with its set of
        // requests growing at that moment. The inner listener captures only the test's own
        // variables, which outlive the outer listener.
        client.request({.url = server.url("/b")},
                       [&](const HttpReply& r2) { bodies.push_back(r2.response); });
    });
    pollUntil(client, [&] { return bodies.size() == 2; });
    EXPECT_EQ(bodies, (std::vector<std::string>{"A", "B"}));
}

TEST_F(Http, HeaderWithALineBreakIsRefusedAndNothingIsSent) {
    // The line break would end the header and start a second one. The refusal comes as an error
    // reply through the listener, not as an exception, and get() checks that it comes exactly
    // once.
    const HttpReply reply = get({.url = server.url("/x"), .headers = {{"X-Bad", "a\r\nInjected: yes"}}});
    EXPECT_TRUE(reply.isError);
    EXPECT_TRUE(server.requests().empty());
    // Spaces separate the parts of an HTTP request line, so a method containing them cannot be
    // sent as one word.
    EXPECT_TRUE(get({.url = server.url("/x"), .method = "G E T"}).isError);
    // Only the web's schemes are spoken.
    EXPECT_TRUE(get({.url = "file:///etc/hostname"}).isError);
}

TEST_F(Http, DownloadSavesTheBodyAndNamesTheFile) {
    testing_support::TempDir dir;
    const std::string body(100000, 'p');
    server.on("/pictures/face.png", {.body = body});
    const HttpReply reply =
        get({.url = server.url("/pictures/face.png"),
             .download = HttpRequest::Download{dir / "face.png", "face.png", "TemporaryDirectory"}});
    EXPECT_FALSE(reply.isError);
    EXPECT_TRUE(reply.downloaded);
    // Comparing the optional directly with the body also fails when the file could not be read.
    EXPECT_EQ(platform::files::read(dir / "face.png"), body);
    const auto event = reply.toEvent();
    EXPECT_EQ(event->table("response")->string("filename"), "face.png");
    EXPECT_EQ(event->table("response")->string("baseDirectory"), "TemporaryDirectory");

    // A failed transfer leaves an earlier file as it was.
    const HttpReply failed =
        get({.url = LoopbackServer::refusedUrl("/pictures/face.png"),
             .download = HttpRequest::Download{dir / "face.png", "face.png", "TemporaryDirectory"}});
    EXPECT_TRUE(failed.isError);
    EXPECT_FALSE(failed.downloaded);
    EXPECT_EQ(platform::files::read(dir / "face.png"), body);

    // A folder that cannot be written is an error too, not a success without a file.
    const HttpReply unsaved =
        get({.url = server.url("/pictures/face.png"),
             .download = HttpRequest::Download{dir / "no/such/face.png", "face.png", ""}});
    // The server did answer, so its status 200 is kept, and the error flag tells that the body
    // could not be saved. Callers have to look at isError before the status.
    EXPECT_TRUE(unsaved.isError);
    EXPECT_EQ(unsaved.status, 200);
}

TEST_F(Http, ReplyBeyondItsLimitIsAnErrorAndSavesNothing) {
    testing_support::TempDir dir;
    server.on("/big", {.body = std::string(5000, 'x')});
    const HttpReply reply = get({.url = server.url("/big"),
                                 .maxBodyBytes = 1000,
                                 .download = HttpRequest::Download{dir / "big", "big", ""}});
    EXPECT_TRUE(reply.isError);
    // The message names the limit that was set, 1000, and not the size of the body.
    EXPECT_NE(reply.response.find("1000"), std::string::npos) << reply.response;
    EXPECT_FALSE(platform::files::exists(dir / "big"));
    // The limit is inclusive: 5000 bytes against a limit of 5000 pass, and only a larger body is
    // an error.
    EXPECT_FALSE(get({.url = server.url("/big"), .maxBodyBytes = 5000}).isError) << "exactly at the limit";
}

// An origin is scheme, host and port together. The relative and the absolute location on the same
// origin are followed, while a change in any one of the three parts ends in an error that names
// the refusal.
TEST_F(Http, ARedirectIsFollowedOnlyWhileItStaysOnTheOriginAsked) {
    LoopbackServer elsewhere;
    elsewhere.on("/doc", {.body = "from elsewhere"});
    server.on("/doc", {.body = "arrived"});
    const std::string here = "http://127.0.0.1:" + std::to_string(server.port());
    struct Case {
        std::string location;  // where /moved sends the request
        std::string method;
        // Looked for as a part of the response, which holds the body on success and the error text
        // otherwise, so one field serves both kinds of case.
        std::string answer;  // the body, or a part of the error
        bool error;
    };
    const Case cases[] = {
        {"/doc", "GET", "arrived", false},
        {here + "/doc", "GET", "arrived", false},
        {"http://127.0.0.1:" + std::to_string(server.port()) + "/doc", "POST", "arrived", false},
        {elsewhere.url("/doc"), "GET",
         "another origin is not followed (http://127.0.0.1:" + std::to_string(elsewhere.port()) + ")", true},
        // The same server under another name is another origin, as is another scheme.
        {"http://localhost:" + std::to_string(server.port()) + "/doc", "GET", "another origin", true},
        {"https://127.0.0.1:" + std::to_string(server.port()) + "/doc", "GET", "another origin", true},
        {"/moved", "GET", "more than 8 redirects", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location + " " + c.method);
        // Registered anew in each round, so the same path redirects to the location of the current
        // case. The last case points back to itself and is followed until the redirect limit stops
        // it.
        server.on("/moved", {.status = 303, .headers = {{"Location", c.location}}});
        const HttpReply reply = get({.url = server.url("/moved"), .method = c.method, .body = "x=1"});
        EXPECT_EQ(reply.isError, c.error);
        EXPECT_NE(reply.response.find(c.answer), std::string::npos) << reply.response;
        if (!c.error) {
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(server.requests().back().method, "GET") << "303 asks again with GET";
        }
    }
    // Checked after all cases: the refusal has to come before a connection is used, since a
    // request that was sent and then dropped would be recorded here.
    EXPECT_TRUE(elsewhere.requests().empty()) << "nothing was asked of another host";
}

TEST_F(Http, TheBodyLimitCountsDecodedBytesAndStopsTheTransferAsTheyArrive) {
    // 60 KB on the wire, 60 MiB once decoded.
    const std::string bomb = testing_support::gzip(std::string(60u << 20, '['));
    ASSERT_LT(bomb.size(), 100000u);
    server.on(
        "/bomb",
        {.body = bomb, .headers = {{"Content-Encoding", "gzip"}}, .contentType = "application/octet-stream"});
    const HttpReply reply = get({.url = server.url("/bomb"), .decodeJson = true});
    EXPECT_TRUE(reply.isError);
    EXPECT_NE(reply.response.find("larger than " + std::to_string(platform::kMaxReplyBytes)),
              std::string::npos)
        << reply.response;
    // No JSON value may come out of a body that was cut off, even though decoding was asked for.
    EXPECT_FALSE(reply.json);

    // Within the limit a compressed body arrives decoded.
    server.on("/small", {.body = testing_support::gzip("[1,2]"),
                         .headers = {{"Content-Encoding", "gzip"}},
                         .contentType = "application/octet-stream"});
    EXPECT_EQ(get({.url = server.url("/small")}).response, "[1,2]");
}

TEST(HttpJson, ABodyIsDecodedOnlyWhenItIsOneWholeJsonText) {
    using namespace std::string_literals;
    LoopbackServer server;
    // Both kinds of client must decode alike, so each case runs once with either.
    for (const bool repeatable : {false, true}) {
        HttpClient client(repeatable);
        struct Case {
            std::string body;
            bool json;
        };
        // The s suffix keeps what follows the zero byte: the string has 18 bytes of valid JSON,
        // the zero and 4 more, 23 in all. As a plain C string it would end at the zero and be
        // valid, and a decoder that stops there would accept it wrongly.
        for (const Case& c : {Case{"{\"sampleRate\": 10}", true}, Case{"{\"sampleRate\": 10}\0junk"s, false},
                              Case{"not json", false}}) {
            SCOPED_TRACE(c.body);
            server.on("/settings", {.body = c.body});
            std::optional<HttpReply> reply;
            client.request({.url = server.url("/settings"), .decodeJson = true},
                           [&](const HttpReply& r) { reply = r; });
            pollUntil(client, [&] { return reply.has_value(); });
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->response, c.body) << "the text stays for the caller";
            // Asserted because the next block reaches through the optional.
            ASSERT_EQ(reply->json.has_value(), c.json);
            if (c.json) {
                EXPECT_EQ(reply->json->table()->number("sampleRate"), 10);
            }
        }
    }
}

TEST_F(Http, SettleWaitsForTheTransfersStartedSoFarAndTheNextPollDeliversThem) {
    server.on("/slow", {.body = "late", .delayMs = 200});
    server.on("/doc", {.body = "{\"a\": 1}"});
    std::vector<std::string> answers;
    client.request({.url = server.url("/slow")}, [&](const HttpReply& r) { answers.push_back(r.response); });
    client.request({.url = server.url("/doc"), .decodeJson = true},
                   [&](const HttpReply& r) { answers.push_back(r.json ? "decoded" : "not decoded"); });
    // Both transfers finish during this call, far below its limit of 10 seconds, yet their replies
    // are held back until the poll that follows.
    client.settle(10000);
    EXPECT_TRUE(answers.empty()) << "listeners are called only from poll";
    client.poll();
    // This client does not promise an order between the two, so the answers are sorted before they
    // are compared.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"decoded", "late"}));
}

TEST_F(Http, SettleGivesUpAfterItsWaitAndTheTransferGoesOn) {
    server.on("/slow", {.body = "late", .delayMs = 5000});
    bool called = false;
    client.request({.url = server.url("/slow")}, [&](const HttpReply&) { called = true; });
    // The wait of 50 ms is far shorter than the server's 5 seconds. Giving up must neither cancel
    // the request nor report it as failed: it stays pending and its listener stays silent.
    client.settle(50);
    client.poll();
    EXPECT_FALSE(called);
    EXPECT_EQ(client.pending(), 1u);
    server.stop();  // cuts the server's delay short
}

TEST(HttpRepeatable, EveryRequestIsAnsweredByTheNextPollInTheOrderAskedWhateverItsSpeed) {
    LoopbackServer server;
    server.on("/slow", {.body = "slow", .delayMs = 300});
    server.on("/fast", {.body = "{\"fast\": true}"});
    HttpClient client(true);
    std::vector<std::string> answers;
    // The slow request is asked first and answers last on the network. A client that delivers in
    // order of arrival would put "decoded" ahead of "slow".
    client.request({.url = server.url("/slow")}, [&](const HttpReply& r) { answers.push_back(r.response); });
    client.request({.url = server.url("/fast"), .decodeJson = true}, [&](const HttpReply& r) {
        answers.push_back(r.json ? "decoded" : "not decoded");
        // Asked from a listener: the next poll's.
        client.request({.url = LoopbackServer::refusedUrl("/x")},
                       [&](const HttpReply& r2) { answers.push_back(r2.isError ? "refused" : "answered"); });
    });
    // A single poll is enough for both, so it has to wait for the slow one. The request made
    // inside the listener is left out, which keeps the content of a poll independent of network
    // speed.
    client.poll();
    EXPECT_EQ(answers, (std::vector<std::string>{"slow", "decoded"}));
    client.poll();
    EXPECT_EQ(answers, (std::vector<std::string>{"slow", "decoded", "refused"}));
    EXPECT_EQ(client.pending(), 0u);
}

TEST(HttpRepeatable, AnAnswerNotInWithinThePollsWaitIsTheNetworksFailure) {
    LoopbackServer server;
    server.on("/never", {.body = "late", .delayMs = 5000});
    // The second argument is how long a poll waits for its answers, in milliseconds; it shows up
    // again in the error text below.
    HttpClient client(true, 200);
    std::optional<HttpReply> reply;
    client.request({.url = server.url("/never")}, [&](const HttpReply& r) { reply = r; });
    client.poll();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->isError);
    EXPECT_EQ(reply->status, -1);
    EXPECT_EQ(reply->response, "no answer within 200 ms");
    // The request is finished by its failure, so the server's late answer has no listener left to
    // reach.
    EXPECT_EQ(client.pending(), 0u);
    server.stop();  // cuts the server's delay short
}

TEST(HttpTls, ACertificateNobodyVouchesForIsRefused) {
    // Uses its own server because the fixture's speaks plain HTTP. The certificate is signed only
    // by itself, so verification fails during the handshake, before any request can be written to
    // the connection.
    LoopbackServer tls(LoopbackServer::Tls::SelfSigned);
    tls.on("/secret", {.body = "should not be read"});
    HttpClient client;
    std::optional<HttpReply> reply;
    client.request({.url = tls.url("/secret")}, [&](const HttpReply& r) { reply = r; });
    pollUntil(client, [&] { return reply.has_value(); });
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->isError);
    EXPECT_EQ(reply->status, -1);
    EXPECT_TRUE(tls.requests().empty()) << "the request never went out";
}

TEST_F(Http, ValueListenerGetsTheEventRecord) {
    server.on("/doc", {.status = 200, .body = "[1,2]", .headers = {{"X-Id", "7"}}});
    mv::TablePtr event;
    client.request({.url = server.url("/doc")},
                   mv::Value([&](mv::Args a) { event = mv::arg(a, 0).table(); }));
    pollUntil(client, [&] { return event != nullptr; });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->string("name"), "networkRequest");
    // Compared as a value, so the field must be present as the boolean false; a missing one would
    // not pass as "no error".
    EXPECT_EQ(event->get("isError"), mv::Value(false));
    EXPECT_EQ(event->number("status"), 200);
    EXPECT_EQ(event->string("response"), "[1,2]");
    EXPECT_EQ(event->table("headers")->string("X-Id"), "7");
}

}  // namespace

// Defined outside the unnamed namespace, whose names are still visible here, so it belongs to the
// same fixture and suite as the tests above.
TEST_F(Http, AListenerThatThrowsLosesNoOtherReply) {
    // The frame loop may report the error and go on: the replies due with it still arrive, once.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused requests" : "finished transfers");
        // The malformed method makes the client refuse both requests by itself. With GET both
        // reach the server, where neither path is registered, so they end as ordinary replies.
        const std::string method = refused ? "G E T" : "GET";
        std::vector<int> answered;
        client.request({.url = server.url("/a"), .method = method}, [&](const HttpReply&) {
            // Recorded before the throw, so that the call counts although the listener fails.
            answered.push_back(1);
            throw std::runtime_error("listener failed");
        });
        client.request({.url = server.url("/b"), .method = method},
                       [&](const HttpReply&) { answered.push_back(2); });
        int thrown = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A loop of its own instead of pollUntil, because the listener's exception leaves through
        // poll() and must be caught for the polling to go on.
        while (answered.size() < 2 && std::chrono::steady_clock::now() < end) {
            try {
                client.poll(10);
            } catch (const std::runtime_error&) {
                ++thrown;
            }
        }
        // Outside the try on purpose: if the first listener were called again, its exception would
        // leave the test and fail it, and a repeated second answer would show in the list.
        for (int i = 0; i < 3; ++i)
            client.poll();
        std::sort(answered.begin(), answered.end());
        EXPECT_EQ(answered, (std::vector<int>{1, 2}));
        // The exception reaches the caller of poll() once: it is neither swallowed nor raised
        // again by a later poll.
        EXPECT_EQ(thrown, 1);
    }
}
