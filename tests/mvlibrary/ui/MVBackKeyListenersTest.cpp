/*
 * Tests a list of back key listeners in which the release of the key runs the front entry and no
 * other. A table of cases builds a list, sends one key event and checks whether it was handled,
 * what ran and whether the app was asked to quit. The quit listener is an entry in the same list,
 * so its position decides whether the key quits. The remaining tests cover repeated entries, a
 * listener that removes itself, and a scripted run that ends through the quit listener.
 */
#include "mvlibrary/ui/MVBackKeyListeners.h"

#include "platform/app/Engine.h"
#include "platform/device/SystemInfo.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVBackKeyListeners;

namespace {

// The profile name has to be a known one, as the result is dereferenced at once.
platform::EngineOptions onDevice(bool simulator) {
    platform::EngineOptions o;
    o.device = *platform::DeviceProfile::named("android-phone", simulator);
    return o;
}

// Listeners "a" and "b" that write their name when they run.
struct Rig {
    // The engine is declared before the list of listeners and so exists when the list is fetched
    // for it.
    explicit Rig(bool simulator = false) : engine(onDevice(simulator)) {}
    // Arguments would show in the log as "a(with arguments)", so a plain "a" also proves that the
    // listener was called without any. The function keeps a pointer to this rig, which therefore
    // must not be copied or moved.
    mv::Value named(const std::string& name) {
        return [this, name](mv::Args a) { ran.push_back(name + (a.empty() ? "" : "(with arguments)")); };
    }
    platform::Engine engine;
    std::shared_ptr<MVBackKeyListeners> keys = MVBackKeyListeners::of(engine);
    std::vector<std::string> ran;
    mv::Value a = named("a"), b = named("b");
};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

TEST(BackKeyListeners, OnlyTheReleaseOfTheBackKeyRunsTheFrontListener) {
    // handled is the answer of the key event itself, ran the names logged, and quits whether an
    // exit was requested. An empty list still handles the back key, so handled alone does not mean
    // that a listener ran.
    struct Case {
        const char* what;
        std::function<void(Rig&)> setUp;
        bool simulator;
        const char* phase;
        const char* key;
        bool handled;
        const char* ran;
        bool quits;
    };
    // Positions count from 1 at the front, so b at 2 stands behind a and the list reads a, b.
    const auto ab = [](Rig& r) {
        r.keys->addBackKeyListener(r.a);
        r.keys->insertBackKeyListener(r.b, 2);
    };
    const Case cases[] = {
        {"empty list: handled, nothing runs", [](Rig&) {}, false, "up", "back", true, "", false},
        {"the press is never handled", ab, false, "down", "back", false, "", false},
        {"the front one, without arguments", ab, false, "up", "back", true, "a", false},
        {"another key is left alone", ab, false, "up", "escape", false, "", false},
        {"b is the back key in the simulator", ab, true, "up", "b", true, "a", false},
        {"b is only b on a device", ab, false, "up", "b", false, "", false},
        {"insert goes to the front by default",
         [](Rig& r) {
             r.keys->addBackKeyListener(r.a);
             r.keys->insertBackKeyListener(r.b);
         },
         false, "up", "back", true, "b", false},
        {"add empties the list first",
         [](Rig& r) {
             r.keys->insertBackKeyListener(r.a);
             // The list held a alone. Adding replaces it, so only b is left, where an insert would
             // have given b, a.
             r.keys->addBackKeyListener(r.b);
         },
         false, "up", "back", true, "b", false},
        {"a listener in front of the quit listener runs instead",
         [](Rig& r) {
             r.keys->addHomeBackKeyListener();
             r.keys->insertBackKeyListener(r.a);
         },
         false, "up", "back", true, "a", false},
        {"once it is removed, the back key quits",
         [](Rig& r) {
             r.keys->addHomeBackKeyListener();
             r.keys->insertBackKeyListener(r.a);
             // The list was a, then the quit listener. Without a the quit listener is at the
             // front, so the release requests an exit and logs nothing.
             r.keys->removeBackKeyListener(r.a);
         },
         false, "up", "back", true, "", true},
        {"the home listener goes to the end",
         [](Rig& r) {
             r.keys->addBackKeyListener(r.a);
             r.keys->addHomeBackKeyListener();
             r.keys->removeBackKeyListener(r.a);
             // The list goes from a to a, home, then to home alone, and b at position 2 makes it
             // home, b. The quit listener is in front, so b does not run.
             r.keys->insertBackKeyListener(r.b, 2);
         },
         false, "up", "back", true, "", true},
        {"removing without a listener empties the list, quit listener included",
         [](Rig& r) {
             r.keys->addHomeBackKeyListener();
             r.keys->insertBackKeyListener(r.a);
             r.keys->removeBackKeyListener();
         },
         false, "up", "back", true, "", false},
        {"removing the home listener",
         [](Rig& r) {
             r.keys->addHomeBackKeyListener();
             // This empties the list, so the release is still handled but no longer quits.
             r.keys->removeHomeBackKeyListener();
         },
         false, "up", "back", true, "", false},
        {"the blockers change nothing",
         [](Rig& r) {
             r.keys->addBackKeyBlocker();
             r.keys->addQuitAppEvent();
             r.keys->addBackKeyListener(r.a);
             r.keys->removeBackKeyBlocker();
             r.keys->removeQuitAppEvent();
         },
         false, "up", "back", true, "a", false},
    };
    for (const auto& c : cases) {
        // Each case gets its own engine, so no list or exit request carries over to the next.
        Rig rig(c.simulator);
        ASSERT_TRUE(rig.keys);
        c.setUp(rig);
        EXPECT_EQ(rig.engine.input().key(c.phase, c.key), c.handled) << c.what;
        EXPECT_EQ(joined(rig.ran), c.ran) << c.what;
        EXPECT_EQ(rig.engine.services().exitRequested(), c.quits) << c.what;
    }
}

TEST(BackKeyListeners, AListenerInsertedTwiceStandsTwiceAndOneRemovalTakesTheFirst) {
    Rig rig;
    rig.keys->insertBackKeyListener(rig.a);
    rig.keys->insertBackKeyListener(rig.b);
    rig.keys->insertBackKeyListener(rig.a);  // a b a
    rig.keys->removeBackKeyListener(rig.a);  // b a
    ASSERT_EQ(rig.keys->listeners().size(), 2u);
    rig.engine.input().key("up", "back");
    // The first release ran b, the front entry. Taking b out leaves the second a, which the next
    // release runs.
    rig.keys->removeBackKeyListener(rig.b);
    rig.engine.input().key("up", "back");
    EXPECT_EQ(joined(rig.ran), "b a");
}

TEST(BackKeyListeners, AListenerMayTakeItselfOutWhileItRuns) {
    Rig rig;
    // Declared before it is assigned, because the function refers to this variable to remove
    // itself by the same value.
    mv::Value once;
    once = [&](mv::Args) {
        rig.ran.push_back("once");
        rig.keys->removeBackKeyListener(once);
    };
    rig.keys->addBackKeyListener(rig.a);
    rig.keys->insertBackKeyListener(once);
    rig.engine.input().key("up", "back");
    // The second release reaches a, which shows that the first one removed the front entry and did
    // not run the one behind it in the same go.
    rig.engine.input().key("up", "back");
    EXPECT_EQ(joined(rig.ran), "once a");
}

TEST(BackKeyListeners, QuittingEndsTheRunThroughTheExitEvent) {
    Rig rig;
    int exits = 0;
    // Other system events may arrive too, so only those of type applicationExit are counted.
    rig.engine.runtime().addEventListener("system", [&](mv::Args a) {
        if (mv::arg(a, 0).table()->string("type") == "applicationExit") ++exits;
    });
    rig.keys->addHomeBackKeyListener();
    // The press on frame 2 must not quit. The release on frame 3 does, which is why the run is
    // expected to last three frames.
    std::vector<platform::ScriptedEvent> script(2);
    for (auto& e : script) {
        e.kind = platform::ScriptedEvent::Kind::Key;
        e.keyName = "back";
    }
    script[0].frame = 2;
    script[0].phase = "down";
    script[1].frame = 3;
    script[1].phase = "up";
    rig.engine.input().play(std::move(script));
    int frames = 0;
    // The condition counts frames and also caps the run at 100, so the test ends even if no exit
    // comes.
    rig.engine.run([&] { return ++frames >= 100; });
    EXPECT_EQ(frames, 3);  // the release's frame was the last
    EXPECT_EQ(exits, 1);
}

}  // namespace
