#pragma once
// The desktop's tag manager (native module "MVNTagsManager"): the tuning containers of the maker's
// service host, "<serviceUrl>/tags/<container id>.json", each a JSON object of tag key to value.
//
//   init(containerId)   fetches the container, there and then: the library loads its tables during the
//                       start-up and no lookup may wait for the network. Answers whether it loaded (an
//                       answer with status 2xx whose body is a JSON object); a container that did not
//                       leaves the library on its shipped defaults.
//   getTable(key)       the JSON text of the container's table (object or list) at the key, or nothing
//   getString(key)      the container's text at the key, or ""
//   getNumber(key)      the container's number at the key, or 0
//   getBoolean(key)     the container's boolean at the key, or false
//   pushString/pushNumber/pushBoolean(key, value)  accepted; no rule of a container reads them
//
// The fetch runs on a network client of its own and is over before init returns, so a headless run
// sees the container from its first frame whatever the machine's speed, and the frames' network is
// left as it was.

#include <string>
#include <string_view>

namespace platform {

class Engine;

inline constexpr std::string_view kTagManagerModule = "MVNTagsManager";

// How long init waits, at most, for its container.
inline constexpr double kTagContainerSeconds = 5;

// The containers' folder on a service host ("<serviceUrl>/tags/"); empty without a host.
std::string tagContainersUrl(const std::string& serviceUrl);

// Installs the tag manager over the containers at `containersUrl` (ending in "/").
void installTagManager(Engine& engine, const std::string& containersUrl,
                       double timeoutSeconds = kTagContainerSeconds);

}  // namespace platform
