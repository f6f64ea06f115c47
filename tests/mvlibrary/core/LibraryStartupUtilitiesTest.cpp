#include "mvlibrary/core/MVLibrary.h"
#include "platform/app/Engine.h"
#include "support/Printed.h"

#include <gtest/gtest.h>

// The library's start-up brings the utilities, the screen metrics and the platform record up in the
// order the later modules rely on.
TEST(LibraryStartup, SetsTheUtilityScreenAndPlatformGlobals) {
    platform::EngineOptions options;
    options.pixelWidth = 1136;
    options.pixelHeight = 640;
    platform::Engine engine(options);
    const Printed printed = capturePrints(engine);
    engine.globals().set("configMV", mv::record({{"debug", false}}));
    mvlibrary::startLibrary(engine);

    mv::Table& g = engine.globals();
    for (const char* f :
         {"kfEmpty", "injectiveToString", "printTable", "bind", "safeCall", "newKey", "rotateVector"}) {
        EXPECT_TRUE(g.get(f).isFunction()) << f;
    }
    EXPECT_EQ(g.number("screenWidth"), 568);
    EXPECT_EQ(g.number("screenLeft"), -44);
    EXPECT_EQ(g.table("MV")->table("old")->table("display")->number("contentWidth"), 480);
    EXPECT_EQ(g.table("platform")->string("name"), "linux");
    EXPECT_EQ(g.get("newKey")("kAny"), mv::Value(1));  // release build: numbered keys
    for (const auto& line : *printed) {
        EXPECT_EQ(line.find("MVUtil"), std::string::npos) << line;
        EXPECT_EQ(line.find("MVScreenDimensions"), std::string::npos) << line;
        EXPECT_EQ(line.find("MVDevices"), std::string::npos) << line;
    }
}
