/*
 * Follows scripted input from JSON text to the events a program receives. parseInputScript()
 * returns the events sorted by the time they are due, or nothing and a reason in `error`;
 * loadInputScript() does the same for a file and refuses one that is too large. The parsed list is
 * handed over to engine.input().play(), and its events go out while the engine is stepped, so
 * listeners are attached before the frames run. One test lets a complete headless run take its
 * script from a file.
 */
#include "platform/input/InputScript.h"

#include "platform/app/App.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/device/Store.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

TEST(InputScript, EventsArriveInTheFrameTheyAreDue) {
    std::string error;
    // Deliberately out of order, with times and a frame number mixed, since the parser has to sort
    // them.
    auto script = parseInputScript(R"({"events": [
        {"time": 100, "type": "touch", "phase": "ended", "x": 240, "y": 160},
        {"time": 40, "type": "touch", "phase": "began", "x": 240, "y": 160},
        {"frame": 2, "type": "key", "phase": "down", "keyName": "back"},
        {"time": 120, "type": "system", "name": "applicationSuspend"}
    ]})",
                                   error);
    ASSERT_TRUE(script) << error;
    Engine engine;
    auto r = engine.display().newRect(240, 160, 40, 40);
    std::vector<std::string> seen;
    // Puts the current engine frame before each entry, so one list shows both the order and the
    // moment of delivery.
    auto log = [&](const std::string& s) { seen.push_back(std::to_string(engine.frameCount()) + " " + s); };
    r->addEventListener("touch", [&](mv::Args a) { log(mv::arg(a, 0).table()->string("phase")); });
    engine.runtime().addEventListener("key",
                                      [&](mv::Args a) { log(mv::arg(a, 0).table()->string("keyName")); });
    engine.runtime().addEventListener("system",
                                      [&](mv::Args a) { log(mv::arg(a, 0).table()->string("type")); });
    // The script is moved into the input, so `script` must not be used after this.
    engine.input().play(std::move(*script));
    engine.runFrames(8);
    // Frames at 16.7, 33.3, 50, 66.7, 83.3, 100, 116.7, 133.3 ms.
    const std::vector<std::string> expected{"1 applicationStart", "2 back", "3 began", "6 ended",
                                            "8 applicationSuspend"};
    // An event goes out in the first frame whose time has reached it: 40 ms waits for frame 3 at
    // 50 ms, 100 ms meets frame 6 exactly, and 120 ms misses frame 7 at 116.7 ms and comes in
    // frame 8. The "applicationStart" is the engine's own, not from the script.
    EXPECT_EQ(seen, expected);
    // The script counts as done once its last event has been delivered.
    EXPECT_TRUE(engine.input().scriptDone());
}

TEST(InputScript, ABareArrayAndItsErrors) {
    std::string error;
    // The list of events may stand alone, without an object and its "events" field around it.
    EXPECT_TRUE(parseInputScript(R"([{"time": 0, "type": "key", "phase": "up", "keyName": "a"}])", error));
    // Each row pairs a script with a fragment of the error it must cause; events are numbered from
    // 1 in these messages. The two limits agree: 86400000 ms at 60 frames a second are 5184000
    // frames, and each is tried with the next value above it. 1e300 is a valid number beyond the
    // limit, while 1e400 does not fit a double and already fails as JSON.
    const std::pair<const char*, const char*> bad[] = {
        {"not json", ""},
        {R"({"events": 3})", "\"events\" must be an array"},
        {R"([{"type": "key", "phase": "up", "keyName": "a"}])", "event 1: needs a \"time\""},
        {R"([{"time": 0, "type": "touch", "phase": "began", "x": 1}])", "event 1: touch needs x and y"},
        {R"([{"time": 0, "type": "key", "phase": "up", "keyName": "a"}, {"time": 0, "type": "jump"}])",
         "event 2: type must be touch, key, text, store, system, web, accelerometer, orientation or push"},
        {R"([{"time": 0, "type": "store", "outcome": "refunded"}])", "event 1: store outcome must be"},
        {R"([{"time": 0, "type": "store", "outcome": "failed", "errorType": "7"}])",
         "event 1: store errorType must be a number"},
        {R"([{"time": 0, "type": "store", "listings": "no"}])",
         "event 1: store listings must be true or false"},
        {R"([{"time": 0, "type": "store"}])", "event 1: store outcome must be"},
        {R"([{"time": 0, "type": "text"}])", "event 1: text needs a non-empty \"text\""},
        {R"([{"time": 0, "type": "text", "text": 5}])", "event 1: text needs"},
        {R"([{"time": 0, "type": "system", "name": "reboot"}])", "event 1: system name must be"},
        {R"([{"time": 0, "type": "accelerometer", "xGravity": "left"}])",
         "event 1: accelerometer xGravity must be a finite number"},
        {R"([{"time": 0, "type": "orientation", "orientation": "sideways"}])",
         "event 1: orientation must be"},
        {R"([{"time": 0, "type": "orientation"}])", "event 1: orientation must be"},
        {R"([{"time": 0, "type": "push"}])",
         "event 1: push needs either a non-empty \"token\" or an \"alert\""},
        {R"([{"time": 0, "type": "push", "token": ""}])", "event 1: push needs either"},
        {R"([{"time": 0, "type": "push", "token": "ab12", "alert": "hi"}])", "event 1: push needs either"},
        {R"([{"time": 0, "type": "push", "token": 12}])", "event 1: push token and alert must be texts"},
        {R"([{"time": 0, "type": "push", "alert": "hi", "inFront": 1}])", "event 1: push token and alert"},
        {R"([{"time": 0, "type": "push", "token": "ab12", "inFront": true}])",
         "event 1: push inFront goes with an alert only"},
        {R"([{"time": 0, "type": "touch", "phase": "pressed", "x": 1, "y": 1}])",
         "event 1: touch phase must be"},
        {"3", "not a JSON object or array"},
        {"null", "not a JSON object or array"},
        {"", "not JSON"},
        {R"([{"time": 0, "type": "text", "text": "a"}] [])", "not JSON"},
        {R"({"time": 0, "type": "text", "text": "a"})", "needs \"events\""},
        {R"({"events": [], "events": []})", "\"events\" is given twice"},
        {R"({"events": {"time": 0}})", "\"events\" must be an array"},
        {R"([{"time": 0, "type": "text", "text": "a"}, 7])", "event 2: not an object"},
        {R"([[{"time": 0, "type": "text", "text": "a"}]])", "event 1: not an object"},
        {R"([{"time": 0, "type": "touch", "phase": "began", "x": [1], "y": 1}])",
         "event 1: touch needs x and y"},
        {R"([{"time": 0, "type": "touch", "phase": "began", "x": 1, "y": 1, "id": 1.5}])",
         "event 1: touch id must be a whole number"},
        // Never due in any run: headless, waiting for it would never end.
        {R"([{"time": 1e300, "type": "text", "text": "a"}])", "event 1: \"time\" is beyond 86400000 ms"},
        {R"([{"time": 86400001, "type": "text", "text": "a"}])", "event 1: \"time\" is beyond"},
        {R"([{"frame": 5184001, "type": "text", "text": "a"}])", "event 1: \"frame\" is beyond 5184000"},
        {R"([{"frame": 1e300, "type": "text", "text": "a"}])", "event 1: \"frame\" is beyond"},
        {R"([{"time": 1e400, "type": "text", "text": "a"}])", "not JSON"},
        {R"([{"time": -1, "type": "text", "text": "a"}])", "event 1: needs a \"time\""},
    };
    for (const auto& [text, message] : bad) {
        // Without this, the message of the row before could satisfy the checks for a row that
        // reports nothing.
        error.clear();
        EXPECT_FALSE(parseInputScript(text, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
        EXPECT_FALSE(error.empty());
    }
}

TEST(InputScript, EveryKindKeepsItsFields) {
    std::string error;
    // Nesting no event field has is passed over, however deep, in the events and around them.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The nested value stands both beside "events" and inside an event, because the two places
    // have to skip unknown fields alike. A parser that went one call deeper per bracket could run
    // out of stack at 100000 levels. The last event has a "time" of null, which counts as not
    // given, so its frame decides.
    const auto script = parseInputScript(R"({"about": )" + deep + R"(, "events": [
        {"frame": 3, "type": "touch", "phase": "moved", "x": 12.5, "y": -4, "id": 7, "note": )" +
                                             deep + R"(},
        {"time": 10, "type": "key", "phase": "down", "keyName": "back"},
        {"time": 20, "type": "text", "text": "h\u00e9"},
        {"time": 30, "type": "store", "outcome": "failed", "errorType": 3, "errorString": "declined"},
        {"time": 86400000, "type": "system", "name": "applicationResume"},
        {"frame": 5184000, "time": null, "type": "key", "phase": "up", "keyName": "a"}
    ]})",
                                         error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->size(), 6u);
    using Kind = ScriptedEvent::Kind;
    const auto& s = *script;
    // In the order they are due: frame 3 is at 50 ms.
    EXPECT_EQ(s[0].kind, Kind::Key);
    EXPECT_EQ(s[0].phase, "down");
    EXPECT_EQ(s[0].keyName, "back");
    EXPECT_EQ(s[0].time, 10);
    EXPECT_EQ(s[1].kind, Kind::Text);
    // The JSON escape arrives as the two UTF-8 bytes of the letter.
    EXPECT_EQ(s[1].text, "h\xc3\xa9");
    EXPECT_EQ(s[2].kind, Kind::Store);
    EXPECT_EQ(s[2].outcome, "failed");
    EXPECT_EQ(s[2].errorType, 3);
    EXPECT_EQ(s[2].errorString, "declined");
    // Written first in the script but fourth here: frame 3 means 50 ms, after the events at 10, 20
    // and 30 ms.
    EXPECT_EQ(s[3].kind, Kind::Touch);
    EXPECT_EQ(s[3].frame, 3u);
    EXPECT_EQ(s[3].phase, "moved");
    EXPECT_EQ(s[3].x, 12.5);
    EXPECT_EQ(s[3].y, -4);
    EXPECT_EQ(s[3].id, 7);
    EXPECT_EQ(s[4].kind, Kind::System);
    EXPECT_EQ(s[4].name, "applicationResume");
    // Exactly at the limit, which is still allowed. The frame limit of the last event is the same
    // moment, so these two tie and keep the order they were written in.
    EXPECT_EQ(s[4].time, 86400000);
    EXPECT_EQ(s[5].frame, 5184000u);
    EXPECT_EQ(s[5].keyName, "a");
}

TEST(InputScript, EventsDueTogetherKeepTheirOrder) {
    std::string error;
    // "b" and "c" share 40 ms and must keep their written order, which needs a stable sort. "d"
    // would go out in the same engine frame, the third at 50 ms, and is written before "c", yet it
    // comes after it: the sort goes by due time, not by the frame of delivery.
    const auto script = parseInputScript(R"([
        {"time": 40, "type": "text", "text": "b"},
        {"frame": 3, "type": "text", "text": "d"},
        {"time": 40, "type": "text", "text": "c"},
        {"time": 0, "type": "text", "text": "a"}
    ])",
                                         error);
    ASSERT_TRUE(script) << error;
    std::string order;
    for (const auto& e : *script)
        order += e.text;
    EXPECT_EQ(order, "abcd");
}

TEST(InputScript, AFileLargerThanTheBoundIsRefusedUnread) {
    const testing_support::TempDir dir;
    // Valid JSON either way: only the size decides.
    auto write = [&](const std::string& name, std::uintmax_t size) {
        // Binary mode keeps the bytes as written, so the file has the exact size asked for.
        std::ofstream out(dir / name, std::ios::binary);
        // Two brackets and size - 2 spaces give exactly `size` bytes, an empty but valid list.
        out << '[' << std::string(size - 2, ' ') << ']';
        // The stream closes as the lambda returns, so the file is complete before
        // loadInputScript() opens it.
        return dir / name;
    };
    std::string error;
    // The bound itself is still accepted; one byte more is not.
    EXPECT_TRUE(loadInputScript(write("at.json", kMaxInputScriptBytes), error)) << error;
    error.clear();
    EXPECT_FALSE(loadInputScript(write("over.json", kMaxInputScriptBytes + 1), error));
    EXPECT_NE(error.find("larger than 16 MB"), std::string::npos) << error;
}

TEST(InputScript, AFileThatCannotBeReadSaysWhy) {
    const testing_support::TempDir dir;
    std::string error;
    EXPECT_FALSE(loadInputScript(dir / "missing.json", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    error.clear();
    // A folder needs its own check, as some systems let a stream open one and only fail at the
    // first read.
    EXPECT_FALSE(loadInputScript(dir.path(), error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

TEST(InputScript, StoreEventsChooseHowLaterPurchasesEnd) {
    std::string error;
    // A store event sells nothing by itself; it sets how purchases end from its frame on, until
    // the next one changes that.
    auto script = parseInputScript(R"([
        {"frame": 2, "type": "store", "outcome": "cancelled"},
        {"frame": 4, "type": "store", "outcome": "failed", "errorType": 3, "errorString": "Card declined"},
        {"frame": 6, "type": "store", "outcome": "purchased"}
    ])",
                                   error);
    ASSERT_TRUE(script) << error;
    testing_support::TempDir documents;
    EngineOptions options;
    // A fresh folder for each run, so purchases saved by an earlier run cannot affect what is
    // owned here. It is declared before the engine and therefore removed after it.
    options.documentsDir = documents.path();
    Engine engine(options);
    std::vector<mv::TablePtr> got;
    engine.store().init([&](const mv::TablePtr& e) { got.push_back(e->table("transaction")); });
    engine.input().play(std::move(*script));
    // A purchase asked for after the frames given ends as the script chose by then.
    for (const auto& [frames, product] :
         {std::pair{1, "before"}, {1, "cancel"}, {1, "cancelAgain"}, {2, "fail"}, {1, "buy"}}) {
        // The purchases are asked for after frames 1, 2, 3, 5 and 6. The first comes before any
        // store event and ends as "purchased", the default. The third is cancelled too, with no
        // new event, because a choice lasts. The fourth falls under the choice made in frame 4,
        // the fifth under that of frame 6.
        engine.runFrames(frames);
        engine.store().purchase({product});
    }
    // The last purchase was asked for after its frame had run, so one more frame is needed for the
    // answer.
    engine.runFrame();
    ASSERT_EQ(got.size(), 5u);
    const std::pair<const char*, const char*> expected[] = {{"before", "purchased"},
                                                            {"cancel", "cancelled"},
                                                            {"cancelAgain", "cancelled"},
                                                            {"fail", "failed"},
                                                            {"buy", "purchased"}};
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i]->string("productIdentifier"), expected[i].first);
        EXPECT_EQ(got[i]->string("state"), expected[i].second) << expected[i].first;
    }
    // The error details of the script reach the transaction unchanged.
    EXPECT_EQ(got[3]->number("errorType"), 3);
    EXPECT_EQ(got[3]->string("errorString"), "Card declined");
    EXPECT_TRUE(got[3]->boolean("isError"));
    // The failure before it leaves no trace on the next purchase.
    EXPECT_FALSE(got[4]->boolean("isError"));
    // Only a completed purchase makes the product owned; a cancelled one does not.
    EXPECT_TRUE(engine.store().owns("buy"));
    EXPECT_FALSE(engine.store().owns("cancel"));
}

TEST(Program, HeadlessRunStopsAtTheScriptsExitAndWritesScreenshots) {
    namespace fs = std::filesystem;
    const testing_support::TempDir folder;
    const fs::path dir = folder.path();
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the run reads it.
        std::ofstream(dir / "script.json")
            << R"([{"frame": 5, "type": "system", "name": "applicationExit"}])";
    }
    CommandLine cl;
    cl.headless = true;
    cl.input = (dir / "script.json").string();
    cl.width = 320;
    cl.height = 200;
    cl.screenshot = (dir / "last.png").string();
    // Counted in engine frames: a run of five leaves pictures of frames 2 and 4.
    cl.screenshotEvery = 2;
    cl.screenshotDir = (dir / "every").string();
    std::uint64_t frames = 0;
    std::vector<std::string> system;
    // The callback gets the engine before its first frame, early enough for its listeners to see
    // "applicationStart" and all five frames.
    const int rc = runProgram(cl, ".", [&](Engine& e) {
        e.runtime().addEventListener("enterFrame", [&](mv::Args) { ++frames; });
        e.runtime().addEventListener(
            "system", [&](mv::Args a) { system.push_back(mv::arg(a, 0).table()->string("type")); });
    });
    EXPECT_EQ(rc, 0);
    // The frame that brings the exit still runs its "enterFrame" listener; no sixth frame follows.
    EXPECT_EQ(frames, 5u);
    EXPECT_EQ(system, (std::vector<std::string>{"applicationStart", "applicationExit"}));
    EXPECT_TRUE(fs::exists(dir / "last.png"));
    EXPECT_TRUE(fs::exists(dir / "every" / "frame-000002.png"));
    EXPECT_TRUE(fs::exists(dir / "every" / "frame-000004.png"));
    // The run ends on frame 5, which is not a multiple of 2. The final picture goes to its own
    // file and does not add one to the series.
    EXPECT_FALSE(fs::exists(dir / "every" / "frame-000005.png"));
}

TEST(InputScript, StoreEventsLeavePurchasesPendingAndHoldListingsBack) {
    std::string error;
    // One event may set the outcome, the listings or both; what it leaves out stays as it was.
    auto script = parseInputScript(R"([
        {"frame": 1, "type": "store", "outcome": "pending", "listings": false},
        {"frame": 3, "type": "store", "listings": true},
        {"frame": 5, "type": "store", "outcome": "purchased"}
    ])",
                                   error);
    ASSERT_TRUE(script) << error;
    testing_support::TempDir documents;
    EngineOptions options;
    options.documentsDir = documents.path();
    Engine engine(options);
    std::vector<std::string> got;
    engine.store().init(
        [&](const mv::TablePtr& e) { got.push_back(e->table("transaction")->string("state")); });
    engine.input().play(std::move(*script));
    int listings = 0;
    // The first frame has to run before the store is asked for anything, or the pending outcome
    // and the held listings would not yet be in force.
    engine.runFrame();
    engine.store().loadProducts({"coins"}, [&](const mv::TablePtr&) { ++listings; });
    engine.store().purchase({"coins"});
    engine.runFrame();
    // Requests made after frame 1 would normally be answered in frame 2, so by now both are being
    // held back.
    EXPECT_EQ(listings, 0) << "held";
    EXPECT_TRUE(got.empty()) << "pending";
    engine.runFrame();  // frame 3 releases them; the store answers later in the frame
    EXPECT_EQ(listings, 1);
    engine.runFrame();
    EXPECT_TRUE(got.empty()) << "a listings-only event answers no purchase";
    engine.runFrame();  // frame 5
    // The purchase asked for after frame 1 is kept and completed once the outcome changes, without
    // being asked for again.
    EXPECT_EQ(got, std::vector<std::string>{"purchased"});
}

TEST(InputScript, TiltAndOrientationStandInForTheDevicesSensors) {
    std::string error;
    auto script = parseInputScript(R"([
        {"frame": 2, "type": "accelerometer", "xGravity": 0.25, "yInstant": -0.5},
        {"frame": 8, "type": "accelerometer", "zGravity": -1},
        {"frame": 9, "type": "orientation", "orientation": "faceUp"}
    ])",
                                   error);
    ASSERT_TRUE(script) << error;
    Engine engine;
    // The orientation an engine starts with, before a script has changed it.
    EXPECT_EQ(engine.input().currentOrientation(), "landscapeLeft");
    std::vector<mv::TablePtr> readings;
    std::vector<std::string> turns;
    engine.runtime().addEventListener("accelerometer",
                                      [&](mv::Args a) { readings.push_back(mv::arg(a, 0).table()); });
    engine.runtime().addEventListener(
        "orientation", [&](mv::Args a) { turns.push_back(mv::arg(a, 0).table()->string("type")); });
    engine.input().play(std::move(*script));
    engine.runFrames(10);
    ASSERT_EQ(readings.size(), 2u);
    // 0.25 and -0.5 are exact in binary and can be compared directly. The later time difference
    // comes out of a calculation, so it gets a tolerance.
    EXPECT_EQ(readings[0]->number("xGravity"), 0.25);
    EXPECT_EQ(readings[0]->number("yInstant"), -0.5);
    EXPECT_EQ(readings[0]->number("zGravity"), 0) << "absent values are 0";
    // The first reading has no earlier one to measure from, so it reports one sensor period, 1 /
    // 10 s. The second reports the real gap from frame 2 to frame 8, 6 / 60 s, which happens to be
    // the same.
    EXPECT_DOUBLE_EQ(readings[0]->number("deltaTime"), 0.1) << "one period at the kept frequency of 10";
    EXPECT_NEAR(readings[1]->number("deltaTime"), 0.1, 1e-9) << "six frames of 1/60 s later";
    EXPECT_EQ(turns, (std::vector<std::string>{"faceUp"}));
    EXPECT_EQ(engine.input().currentOrientation(), "faceUp");
}

TEST(InputScript, PushLinesBecomeRemoteNotificationEvents) {
    std::string error;
    auto script = parseInputScript(R"([
        {"frame": 2, "type": "push", "token": "ab12"},
        {"frame": 3, "type": "push", "alert": "Try it now", "inFront": true},
        {"frame": 4, "type": "push", "alert": ""}
    ])",
                                   error);
    ASSERT_TRUE(script) << error;
    Engine engine;
    std::vector<std::string> seen;
    engine.runtime().addEventListener("notification", [&](mv::Args a) {
        const mv::TablePtr e = mv::arg(a, 0).table();
        // Folds type, token, alert and position into one text, so each notification is compared as
        // a whole. A field the event lacks becomes an empty part, and a missing "inFront" reads as
        // "back".
        seen.push_back(e->string("type") + "|" + e->string("token") + "|" + e->string("alert") + "|" +
                       (e->get("inFront").truthy() ? "front" : "back"));
    });
    engine.input().play(std::move(*script));
    engine.runFrames(5);
    // A token becomes a registration and an alert a remote notification. An empty alert is still
    // delivered, whereas the parser refuses an empty token.
    EXPECT_EQ(seen, (std::vector<std::string>{"remoteRegistration|ab12||back", "remote||Try it now|front",
                                              "remote|||back"}));
}
