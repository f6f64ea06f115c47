/*
 * Checks how an EventDispatcher passes an event to its listeners: in the order they were added,
 * until one answers true, and with changes made during a dispatch handled predictably. Listeners
 * are function values or tables, and they record their calls in local variables that the test
 * reads afterwards.
 */
#include "platform/core/Events.h"

#include <gtest/gtest.h>

using platform::EventDispatcher;

TEST(EventDispatcher, StopsAtTheFirstListenerAnsweringTrue) {
    EventDispatcher d;
    std::string order;
    d.addEventListener("touch", [&](mv::Args) { order += "a"; });
    d.addEventListener("touch", [&](mv::Args) {
        order += "b";
        return true;
    });
    d.addEventListener("touch", [&](mv::Args) { order += "c"; });
    d.addEventListener("tap", [&](mv::Args) { order += "t"; });
    // The first listener returns nothing, which lets the event go on; the second answers true, so
    // c is never added. The tap listener shows that other event names are left alone.
    EXPECT_TRUE(d.dispatchEvent(platform::makeEvent("touch")));
    EXPECT_EQ(order, "ab");
}

TEST(EventDispatcher, TableListenersGetThemselvesAndTheEvent) {
    EventDispatcher d;
    auto listener = mv::table();
    mv::Value seenSelf;
    // A table listener is called through its field named after the event. The table comes first
    // and the event second, while a plain function gets the event first.
    listener->set("enterFrame", [&](mv::Args a) {
        seenSelf = mv::arg(a, 0);
        return mv::arg(a, 1).table()->number("time") > 10;
    });
    d.addEventListener("enterFrame", listener);
    auto e = platform::makeEvent("enterFrame");
    e->set("time", 20);
    EXPECT_TRUE(d.dispatchEvent(e));
    EXPECT_EQ(seenSelf, mv::Value(listener));
}

TEST(EventDispatcher, ChangesDuringDispatchAreSafe) {
    EventDispatcher d;
    int added = 0, second = 0;
    // Kept in a Value because removal has to find this very function; another lambda with the same
    // body would not be equal to it.
    mv::Value secondListener = [&](mv::Args) { ++second; };
    d.addEventListener("x", [&](mv::Args) {
        d.removeEventListener("x", secondListener);  // removed before its turn: not called
        d.addEventListener("x", [&](mv::Args) { ++added; });
    });
    d.addEventListener("x", secondListener);
    d.dispatchEvent(platform::makeEvent("x"));
    EXPECT_EQ(second, 0);
    EXPECT_EQ(added, 0);  // added during the dispatch: next time
    d.dispatchEvent(platform::makeEvent("x"));
    // The second dispatch calls the listener added by the first and adds one more, which again has
    // to wait, so the count is 1. It also removes a listener that is already gone, which does
    // nothing.
    EXPECT_EQ(added, 1);
}
