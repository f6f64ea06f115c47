#pragma once
// Loads the pages of the native UI's web panels and has them drawn, so that the alert panel can show
// them in the window: each time a panel shows a new address, its page and the images it names are
// fetched — a file of the panel's base folder, a "file://" address or an http(s) address — and the
// page is laid out and drawn at the panel's size and the screen's scale by the renderer process
// (PageRender), once to learn its images, then with them. A page that cannot be fetched, may not be,
// or is beyond the page limits (PageLimits) is the panel's load error ({errorCode, errorMessage}, as
// a device's web view reports it).
//
// Pages come from outside, so what a panel reaches is bounded: local files only inside the temporary
// folder or the panel's own base folder; http(s) only on the service host's origin, the one host the
// program was told to contact (any other web address goes to the desktop browser); at most
// HtmlPage::kMaxImages images and kMaxReplyBytes per page or image. Nothing of a page is run.
//
// Loads answer within the frame loop: a file at once, an http(s) address when the HTTP client
// answers. The frame loop never waits for the renderer: it looks for its answer once a frame, and the
// panel keeps what it showed meanwhile; only a headless run waits for it (up to its deadline) in the
// frame that asked, so that it repeats frame for frame.

#include "platform/device/HtmlPage.h"
#include "platform/device/PageLimits.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Engine;

class WebPages {
public:
    // The codes of a failed load, as a device's web view gives them.
    static constexpr int kNotConnected = -1009, kCannotConnect = -1004, kUnsupportedUrl = -1002,
                         kFileDoesNotExist = -1100, kPageBeyondLimits = -1103;

    struct Page {
        std::string address;                   // what was loaded (resolved)
        std::shared_ptr<SDL_Surface> picture;  // the page drawn (ARGB8888, straight alpha)
        std::vector<HtmlPage::Link> links;     // in CSS pixels of the panel
        std::vector<std::string> pictures;     // the pictures drawn in it
        std::uint64_t version = 0;             // changes with every page that becomes ready
    };

    explicit WebPages(Engine& engine);
    ~WebPages();
    WebPages(const WebPages&) = delete;
    WebPages& operator=(const WebPages&) = delete;

    // Once a frame, after the native UI's poll: starts loading the new address of each panel and
    // forgets closed panels.
    void update();
    // The page ready for a panel; null while nothing is (a new panel, or a first page loading).
    const Page* page(std::int64_t panel) const;

    // What a page may cost; the loads that start later keep to the new limits.
    void setLimits(const PageLimits& limits) { limits_ = limits; }
    const PageLimits& limits() const { return limits_; }
    // Whether the frame that starts a layout waits for it (headless runs do, so that they repeat);
    // otherwise a later frame finds it done.
    void setWaitsForLayout(bool waits) { waitsForLayout_ = waits; }

    // The file path a "file://" address names (query and fragment cut off, escapes decoded); none
    // when it is malformed.
    static std::optional<std::string> filePath(const std::string& url);
    // Whether a path lies inside a folder (after following links), not the folder itself.
    static bool inside(const std::string& path, const std::string& folder);
    // "scheme://host:port" of an http(s) address; empty for any other.
    static std::string origin(const std::string& url);

private:
    struct Load;
    struct State {
        std::string shown;         // the panel's address last seen
        std::uint64_t serial = 0;  // the load in progress; older answers are dropped
        std::optional<Page> ready;
        std::unique_ptr<Load> loading;
    };
    void start(std::int64_t id, State& state, const std::string& address);
    void fetch(std::int64_t id, std::uint64_t serial, const std::string& address, bool page);
    void arrived(std::int64_t id, std::uint64_t serial, const std::string& address, bool page,
                 std::optional<std::string> body, const std::string& error);
    bool mayRead(const State& state, std::int64_t id, const std::string& path) const;
    bool mayFetch(const State& state, const std::string& url) const;
    void finishIfDone(std::int64_t id, State& state);
    void render(std::int64_t id, State& state, bool draw);
    void rendered(std::int64_t id, int waitMs);
    void fail(std::int64_t id, State& state, int code, const std::string& message);

    Engine& engine_;
    std::map<std::int64_t, State> states_;
    std::uint64_t nextSerial_ = 1, nextVersion_ = 1;
    PageLimits limits_;
    bool waitsForLayout_;
};

}  // namespace platform
