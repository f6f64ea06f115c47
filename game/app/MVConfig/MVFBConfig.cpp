#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/SocialGraph.h"

#include <string>

namespace {

// The social network's application id and the game's share post (build settings). The share link is
// the maker's redirect page to the game's store page, on the service host; empty when there is none.
// The graph service's base address is what the client strips from the links of paged answers: the
// service host's graph, which the desktop's social SDK talks to, when there is a host.
const platform::RegisterModule registration("MVConfig.MVFBConfig", [](platform::Engine& engine) {
    const std::string& base = engine.options().serviceUrl;
    const std::string graph = platform::socialGraphUrl(base);
    return mv::Value(mv::record({
        {"appId", "604128837451960"},
        {"graphBaseUrl", graph.empty() ? std::string("https://graph.facebook.com/") : graph},
        {"shareInfo", mv::record({
                          {"name", "ZAVRU"},
                          {"caption", "Free Game for iPhone, iPad and Android"},
                          {"link", base.empty() ? std::string() : base + "/zavru-share"},
                          {"description",
                           "I am playing ZAVRU! Come and give it a try! Available for FREE on the App Store "
                           "and on Google Play."},
                      })},
    }));
});

}  // namespace
