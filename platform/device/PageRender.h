#pragma once
// Web pages are laid out and drawn in a renderer process of their own ("zavru-page-renderer"), so
// that a page that crashes the layout engine, loops in it or fills the memory ends that process, not
// the game. The renderer runs with the page's limits on its address space and CPU time; the game
// gives it a wall-clock deadline too and kills it past it (a process that hangs uses no CPU time).
// The page, its pictures (as served) and its size go to the renderer in a file in memory; the images
// the page asks for, or its drawn picture and link areas, come back the same way once it has ended.
// The caller looks for the end without blocking, once a frame, unless it chooses to wait.

#include "platform/device/HtmlPage.h"
#include "platform/device/PageLimits.h"

#include <SDL.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform {

struct PageRequest {
    // Scan: lay the page out to learn the images it asks for. Draw: lay it out with its pictures and
    // draw it.
    enum class Kind : std::uint8_t { Scan = 1, Draw = 2 };
    Kind kind = Kind::Scan;
    std::string html, baseUrl;
    int width = 320, height = 480;  // CSS pixels
    double scale = 1;               // picture pixels per CSS pixel
    bool background = true;
    std::vector<std::pair<std::string, std::string>> pictures;  // {resolved address, file bytes}
    PageLimits limits;
};

struct PageResult {
    std::string error;                     // why the page was refused; empty when it was laid out
    std::vector<std::string> images;       // Scan: what the page asks for, resolved
    std::shared_ptr<SDL_Surface> picture;  // Draw: ARGB8888, straight alpha
    std::vector<HtmlPage::Link> links;     // Draw: in CSS pixels
    std::vector<std::string> drawn;        // Draw: the pictures decoded and drawn
};

// The renderer's own work, done where it is called (the renderer process calls it).
PageResult renderPage(const PageRequest& request);

// The two messages as bytes; none when the bytes are not a whole message.
std::string encodePageRequest(const PageRequest& request);
std::optional<PageRequest> decodePageRequest(std::string_view bytes);
std::string encodePageResult(const PageResult& result);
std::optional<PageResult> decodePageResult(std::string_view bytes);

// One run of the renderer process on one request.
class PageRenderer {
public:
    explicit PageRenderer(const PageRequest& request);
    // Kills the renderer if it still runs, and waits for it to end.
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Moves the exchange on, waiting at most `waitMs` for it to finish; the result once it has
    // (an error when the renderer crashed, broke a limit or missed its deadline), else none.
    std::optional<PageResult> poll(int waitMs = 0);

    // The renderer program: beside the running program, else where the build made it.
    static const std::string& program();

private:
    void finish(PageResult result);

    pid_t pid_ = -1;
    int out_ = -1;  // the file the renderer writes its result to
    std::chrono::steady_clock::time_point deadline_;
    std::optional<PageResult> result_;
};

}  // namespace platform
