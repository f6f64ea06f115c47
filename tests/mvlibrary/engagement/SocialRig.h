#pragma once
// The services rig with the social client: a configuration record, a scripted stand-in for the
// engine's social plug-in whose events reach the client's listener on the next frame, and readers
// of what the plug-in was asked and what analytics was sent.

#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/core/Json.h"
#include "platform/device/NativeModules.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The social plug-in's calls from the `from`-th on, one line each: "login public_profile,user_friends",
// "logout", "request me/permissions GET" (the method "-" when the plug-in's default), "showDialog feed".
inline std::vector<std::string> pluginCallLines(const platform::FakeNativeModule& plugin,
                                                std::size_t from = 0) {
    std::vector<std::string> out;
    const auto& all = plugin.calls();
    for (std::size_t i = from; i < all.size(); ++i) {
        const auto& c = all[i];
        std::string line = c.operation;
        if (c.operation == "login") {
            std::string names;
            for (const mv::Value& n : c.args.at(2).table()->items())
                names += (names.empty() ? "" : ",") + n.string();
            line += " " + names;
        } else if (c.operation == "request") {
            line += " " + c.args.at(0).string() + " " + (c.args.at(1).isNil() ? "-" : c.args.at(1).string());
        } else if (c.operation == "showDialog") {
            line += " " + c.args.at(0).string();
        }
        out.push_back(line);
    }
    return out;
}

// A callback that keeps what it receives, as JSON text ("nil" for nothing).
struct Received {
    std::vector<std::string> values;
    mvlibrary::MVFB::Callback callback() {
        return [this](const mv::Value& v) { values.push_back(v.isNil() ? "nil" : mv::json::encode(v)); };
    }
};

inline mvlibrary::MVFB::Options withCallback(Received& r, std::string userId = "me") {
    mvlibrary::MVFB::Options o;
    o.userId = std::move(userId);
    o.callback = r.callback();
    return o;
}

struct SocialRig : ServicesRig {
    std::shared_ptr<platform::FakeNativeModule> plugin;
    std::shared_ptr<mvlibrary::MVFB> fb;

    // `withPlugin` false: the desktop as it is, with no social service.
    explicit SocialRig(bool withPlugin = true, std::string documents = {})
        : ServicesRig(std::move(documents)) {
        engine.modules().define("MVConfig.MVFBConfig", [](platform::Engine&) {
            return mv::Value(mv::record({{"appId", "123456789012345"}}));
        });
        if (withPlugin)
            plugin = engine.nativeModules().installFake(std::string(mvlibrary::MVFB::kPluginName));
        EXPECT_NE(mvlibrary::MVSettingsFile::of(engine), nullptr);
        fb = mvlibrary::MVFB::of(engine);
        EXPECT_NE(fb, nullptr);
    }

    // The plug-in calls so far, one line each: "login public_profile,user_friends", "logout",
    // "request me/permissions GET" (the method "-" when the plug-in's default), "showDialog feed".
    std::vector<std::string> calls() const { return pluginCallLines(*plugin, baseline_); }
    std::string lastCall() const {
        const auto all = calls();
        return all.empty() ? std::string() : all.back();
    }

    // A plug-in event, delivered to the listener given with the last login on the next frame.
    void fire(mv::TablePtr event) {
        plugin->fireLast("login", {mv::Value(std::move(event))}, 1);
        engine.runFrame();
    }
    void fireLogin(const std::string& token = "T0K") {
        fire(mv::record({{"type", "session"}, {"phase", "login"}, {"token", token}}));
    }
    void fireSession(const std::string& phase) { fire(mv::record({{"type", "session"}, {"phase", phase}})); }
    void fireAnswer(const std::string& json, const char* type = "request") {
        fire(mv::record({{"type", type}, {"response", json}}));
    }
    void fireError(const std::string& response, const char* type = "request") {
        fire(mv::record({{"type", type}, {"isError", true}, {"response", response}}));
    }
    // The permission answer: every name granted, then those declined.
    void answerPermissions(std::initializer_list<const char*> granted,
                           std::initializer_list<const char*> declined = {}) {
        std::string data;
        for (const char* n : granted)
            data +=
                std::string(data.empty() ? "" : ",") + R"({"permission":")" + n + R"(","status":"granted"})";
        for (const char* n : declined)
            data +=
                std::string(data.empty() ? "" : ",") + R"({"permission":")" + n + R"(","status":"declined"})";
        fireAnswer(R"({"data":[)" + data + "]}");
    }
    // Logged in with these permissions granted, nothing current, the plug-in's calls forgotten.
    void logIn(std::initializer_list<const char*> granted = {"public_profile"},
               const std::string& token = "T0K") {
        fb->getPlatformInfo();
        fireLogin(token);
        answerPermissions(granted);
        fireAnswer("{}");
        ASSERT_TRUE(fb->isLoggedIn());
        ASSERT_EQ(fb->currentRequest(), nullptr);
        forget();
    }
    // From here on calls() lists only later calls.
    void forget() { baseline_ = plugin->calls().size(); }

    std::vector<std::string> hits(const char* operation) const {
        std::vector<std::string> out;
        for (const auto& c : tracker->calls(operation)) {
            std::string line;
            for (const mv::Value& a : c.args)
                if (!a.isNil()) line += (line.empty() ? "" : "|") + a.toString();
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> errorHits() const { return hits("sendErrorHit"); }

private:
    std::size_t baseline_ = 0;
};

}  // namespace testing_support
