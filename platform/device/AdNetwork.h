#pragma once
// The desktop's ad network: banners, interstitials and rewarded videos fetched from the maker's
// service host and shown in the game's window. A phone's ad networks come as native SDKs; this one
// is offered under their names, so the library's adapters run over it unchanged:
//   - the sixteen native ad modules ("MVNAdX" … "MVNVungle"), each with the operations and the
//     answer shapes its adapter relies on (fn(loaded, kind), fn(loaded) or fn(shown));
//   - the advertising plug-in "ads" (init, fetch, show; events "adloaded", "adshown", "addismissed"
//     delivered to the listener record by name);
//   - the RevMob client library "RevMob" (startSession, setTestingMode, createBanner, createFullscreen).
//
// What an ad is, the host says: GET <service>/adnetwork/<network>/<kind>.json, kind "banner",
// "interstitial", "video" or "moreGames", answers one ad description
//   {"ad": kind, "images": ["adnetwork/media/a.png", ...], "seconds": 6, "width": 320, "height": 50}
// whose images are paths on the same host ("seconds" only for a video: its length; "width" and
// "height" only for a banner, in content units). Every image is downloaded and read as a picture
// before the ad counts as loaded, on a worker thread and within the limits of a web page's pictures
// (PageLimits: a picture that declares a larger size is not an ad). A host that answers anything but 200 has
// no fill; an answer that is not such a description, or an image that cannot be had or read, is not an ad; no
// answer within 10 s is a time-out. Each of these is a failed load for the network's caller, printed once as
// "AdNetwork: <network> <kind>: <reason>". Without a service address nothing is asked and every load
// fails; no other host is ever contacted (an image path is a plain relative path on the host).
//
// A full-screen ad covers the whole window above the game and takes every touch. An interstitial
// shows its picture with a close box in the top-right corner; a tap on the picture is a click. A video
// shows its pictures one after the other over its length, with the seconds left in the top-left
// corner; a close box is there only when the caller allowed it, and closing early grants nothing. A
// video that reaches its end closes by itself and grants the reward. Answers never come inside the
// call they answer: they arrive from the network's replies, or on the next poll of the natives.

#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Engine;
class Group;
class Image;
class Text;
class Texture;

// One ad as the host served it, its pictures downloaded and read.
struct ServedAd {
    std::string network, kind;
    std::vector<std::string> images;                 // the downloaded files
    std::vector<std::shared_ptr<Texture>> textures;  // kept, so the pictures stay read
    double seconds = 0;                              // a video's length
    double width = 320, height = 50;                 // a banner's size
};

class AdNetwork : public std::enable_shared_from_this<AdNetwork> {
public:
    static constexpr double kTimeoutSeconds = 10;
    static constexpr std::size_t kMaxImages = 30;
    static constexpr double kMaxVideoSeconds = 120;

    explicit AdNetwork(Engine& engine, double timeoutSeconds = kTimeoutSeconds);
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    Engine& engine() { return engine_; }

    // Loads one ad of `kind` for `network`; `done` gets it, or null and the reason it failed.
    using Loaded = std::function<void(std::shared_ptr<ServedAd> ad, const std::string& failure)>;
    void load(const std::string& network, const std::string& kind, Loaded done);

    // How a full-screen ad ended.
    enum class Ending { Finished, Closed, Clicked };
    struct FullScreen {
        bool video = false;
        bool closable = true;  // a close box (an interstitial always has one)
        std::function<void(Ending)> ended;
    };
    // Shows the ad over the game; answers false (and shows nothing) while another one is up.
    bool showFullScreen(const std::shared_ptr<ServedAd>& ad, FullScreen how);
    bool fullScreenShowing() const { return screen_ != nullptr; }
    // The seconds a video on screen has left (0 without one).
    double secondsLeft() const;

    // A banner's picture with its top-left corner at content (x, y), above the game; the group is
    // the caller's to remove. A tap on it is taken and goes no further.
    std::shared_ptr<Group> showBanner(const std::shared_ptr<ServedAd>& ad, double x, double y);

private:
    struct Screen;
    struct Pending;
    struct Decoding;
    void decode(const std::shared_ptr<Pending>& p, const std::string& file);
    void decoded(Decoding& d);
    void fail(const std::shared_ptr<Pending>& p, const std::string& reason);
    void described(const std::shared_ptr<Pending>& p, const mv::Value& description);
    void downloadNext(const std::shared_ptr<Pending>& p);
    void step();
    void end(Ending ending);
    void endLater(Ending ending);

    Engine& engine_;
    std::string base_;  // the service address without a trailing "/"
    double timeoutSeconds_;
    std::unique_ptr<Screen> screen_;
    std::size_t stepId_ = 0;
    std::uint64_t serial_ = 0;
    std::vector<std::unique_ptr<Decoding>> decoding_;
    std::size_t decodeStepId_ = 0;
};

// Offers the desktop's ad network under the names of the native ad modules, the advertising plug-in
// and the RevMob client library; the library's adapters find them when they load. A request not
// answered within `timeoutSeconds` has timed out.
void installAdNetwork(Engine& engine, double timeoutSeconds = AdNetwork::kTimeoutSeconds);

}  // namespace platform
