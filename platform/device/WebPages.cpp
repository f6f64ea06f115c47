/*
 * Loads and draws the pages of the open web panels, each load a small state machine advanced once
 * a frame by update. A page's HTML is fetched, laid out once to learn its images, and drawn in a
 * second pass when those images have arrived or failed. Files are read within the call, while
 * network answers come later through callbacks, so each answer carries the panel id and a load
 * serial and is dropped when either no longer fits. The finished picture replaces the panel's
 * previous one only at the end of the drawing pass.
 */
#include "platform/device/WebPages.h"

#include "platform/app/Engine.h"
#include "platform/device/NativeUI.h"
#include "platform/device/PageRender.h"
#include "platform/display/Renderer.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

constexpr double kTimeoutSeconds = 15;

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool isWeb(const std::string& url) {
    return startsWith(url, "http://") || startsWith(url, "https://");
}

// An address with a scheme of its own ("mailto:", "vexa:close"), which no panel loads as a file.
bool hasScheme(const std::string& s) {
    // The colon must come before any slash: "mailto:x" has a scheme, "a/b:c" is a file name.
    const std::size_t colon = s.find(':');
    return colon != std::string::npos && colon < s.find('/');
}

}  // namespace

// A headless run waits this much past the renderer's deadline, which ends the wait in any case.
constexpr int kHeadlessWaitSlackMs = 1000;

struct WebPages::Load {
    std::string address;
    std::optional<std::string> html;
    std::vector<std::pair<std::string, std::string>> pictures;  // {address, file bytes}
    // Images asked for and neither arrived nor failed yet; drawing waits for 0.
    std::size_t pendingImages = 0;
    // Ids of the network requests still running, kept so that a load given up can cancel them.
    std::vector<std::int64_t> requests;
    std::unique_ptr<PageRenderer> renderer;
    bool drawing = false;  // the renderer draws the page (else it learns the page's images)
};

WebPages::WebPages(Engine& engine) : engine_(engine), waitsForLayout_(engine.headless()) {
    engine_.nativeUI().setPagesDrawn(true);
}

// The reply callbacks hold this object's address, so the running requests are cancelled before it
// goes.
WebPages::~WebPages() {
    for (auto& [id, state] : states_)
        if (state.loading)
            for (const std::int64_t request : state.loading->requests)
                engine_.http().cancel(request);
}

// Gives nothing for an address that is not a file's; fetch and rendered use that to tell files
// from network addresses.
std::optional<std::string> WebPages::filePath(const std::string& url) {
    auto path = files::pathOfFileUrl(url);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

// Both paths are resolved first, so ".." and symbolic links count by where they lead. Under "/a/b"
// the file "/a/b/c/x" gives "c/x" and passes, while "/a/bc" gives "../bc" and fails; the folder
// itself gives "." and fails too.
bool WebPages::inside(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec || !p.is_absolute() || !base.is_absolute()) return false;
    const std::filesystem::path rel = p.lexically_relative(base);
    return !rel.empty() && rel != "." && *rel.begin() != "..";
}

// The scheme, host and port in lower case, cut at the first "/", "?" or "#" after the host.
// Addresses that are not http or https give an empty origin.
std::string WebPages::origin(const std::string& url) {
    if (!isWeb(url)) return {};
    const std::size_t hostStart = url.find("://") + 3;
    const std::size_t end = url.find_first_of("/?#", hostStart);
    std::string o = url.substr(0, end);
    std::transform(o.begin(), o.end(), o.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return o;
}

const WebPages::Page* WebPages::page(std::int64_t panel) const {
    auto it = states_.find(panel);
    return it == states_.end() || !it->second.ready ? nullptr : &*it->second.ready;
}

// Closed panels go first, then new or changed addresses start loading, and last the renderers are
// polled without waiting, so a layout still running is asked again next frame.
void WebPages::update() {
    NativeUI& ui = engine_.nativeUI();
    const std::vector<std::int64_t> open = ui.webPanels();
    for (auto it = states_.begin(); it != states_.end();) {
        if (std::find(open.begin(), open.end(), it->first) == open.end()) {
            if (it->second.loading)
                for (const std::int64_t request : it->second.loading->requests)
                    engine_.http().cancel(request);
            it = states_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::int64_t id : open) {
        const std::string address = ui.webPanelUrl(id);
        auto [it, fresh] = states_.try_emplace(id);
        if (!fresh && it->second.shown == address) continue;
        start(id, it->second, address);
    }
    for (const std::int64_t id : open)
        rendered(id, 0);
}

// The page already drawn is left in place, so the panel keeps showing it while the new one loads,
// and also when the new load fails.
void WebPages::start(std::int64_t id, State& state, const std::string& address) {
    // Set before anything can fail, so a refused address is not tried again, or handed to the
    // browser again, on each frame.
    state.shown = address;
    if (state.loading)
        for (const std::int64_t request : state.loading->requests)
            engine_.http().cancel(request);
    state.loading.reset();
    // Nothing to load, or no host to load it from: without a connection a web view fails the load.
    const bool connected = !engine_.options().serviceUrl.empty();
    if (address.empty()) {
        if (!connected)
            return fail(id, state, kNotConnected, "There is no connection to load the page from.");
        state.serial = nextSerial_++;
        state.loading = std::make_unique<Load>();
        // An empty page has no images to learn, so it goes straight to the drawing pass.
        state.loading->html = "";
        return render(id, state, true);
    }
    std::string location;
    if (isWeb(address)) {
        if (!mayFetch(state, address)) {
            // Not the service host: the desktop's browser takes it.
            engine_.services().openUrl(address);
            if (!connected) fail(id, state, kNotConnected, "There is no connection to load the page from.");
            return;
        }
        location = address;
    } else if (startsWith(address, "file://")) {
        const auto path = filePath(address);
        if (!path || !mayRead(state, id, *path))
            return fail(id, state, kFileDoesNotExist, "The requested URL was not found on this server.");
        location = address;
    } else if (!hasScheme(address)) {
        const auto folder = folderFromName(engine_.nativeUI().webPanelBaseDirectory(id));
        // A query or fragment is no part of a file's name: "help.html?x=1#top" looks for
        // "help.html".
        const std::string name = address.substr(0, address.find_first_of("?#"));
        std::string path;
        if (folder && !name.empty()) {
            try {
                path = engine_.folders().path(name, *folder);
            } catch (const std::exception&) {
                path.clear();  // a name that leaves its folder
            }
        }
        // Without a known folder the path is still empty, and the first test then keeps the
        // missing folder from being read.
        if (path.empty() || !inside(path, engine_.folders().path(*folder)))
            return fail(id, state, kFileDoesNotExist, "The requested URL was not found on this server.");
        location = "file://" + path;
    } else {
        return fail(id, state, kUnsupportedUrl, "unsupported URL");
    }
    // Answers to an earlier load of this panel carry a lower serial and are ignored by arrived.
    state.serial = nextSerial_++;
    state.loading = std::make_unique<Load>();
    state.loading->address = location;
    fetch(id, state.serial, location, true);
}

void WebPages::fail(std::int64_t id, State& state, int code, const std::string& message) {
    if (state.loading)
        for (const std::int64_t request : state.loading->requests)
            engine_.http().cancel(request);
    state.loading.reset();
    engine_.nativeUI().failWebLoad(id, code, message);
}

// A file may be read from the temporary folder or from the panel's own base directory, and the
// rule is the same for a page and for its images.
bool WebPages::mayRead(const State&, std::int64_t id, const std::string& path) const {
    if (inside(path, engine_.folders().path(Folder::Temporary))) return true;
    const auto folder = folderFromName(engine_.nativeUI().webPanelBaseDirectory(id));
    return folder && inside(path, engine_.folders().path(*folder));
}

bool WebPages::mayFetch(const State&, const std::string& url) const {
    // The program contacts no host but the service host it was given.
    const std::string o = origin(url);
    // Without a service host its origin is empty, and the first test keeps that from matching an
    // address that has none either.
    return !o.empty() && o == origin(engine_.options().serviceUrl);
}

// A file is delivered to arrived before this returns, so the load may have moved on or ended by
// then; callers must look the state up again before using it.
void WebPages::fetch(std::int64_t id, std::uint64_t serial, const std::string& address, bool page) {
    if (const auto path = filePath(address)) {
        IoStatus status;
        auto body = files::read(*path, &status, kMaxReplyBytes);
        arrived(id, serial, address, page, std::move(body),
                "The requested URL was not found on this server.");
        return;
    }
    HttpRequest request;
    request.url = address;
    request.timeoutSeconds = kTimeoutSeconds;
    request.headers = {{"Accept", page ? "text/html" : "image/png, image/jpeg"}};
    const std::int64_t requestId =
        engine_.http().request(std::move(request), [this, id, serial, address, page](const HttpReply& reply) {
            // The finished request leaves the list first, so that a failure in arrived does not
            // cancel it.
            if (auto it = states_.find(id); it != states_.end() && it->second.loading)
                std::erase(it->second.loading->requests, reply.requestId);
            if (reply.isError) {
                arrived(id, serial, address, page, std::nullopt, reply.response);
            } else {
                arrived(id, serial, address, page, reply.response, "");
            }
        });
    // The id is recorded only if the load that asked for it is still the current one.
    if (auto it = states_.find(id); it != states_.end() && it->second.loading && it->second.serial == serial)
        it->second.loading->requests.push_back(requestId);
}

void WebPages::arrived(std::int64_t id, std::uint64_t serial, const std::string& address, bool page,
                       std::optional<std::string> body, const std::string& error) {
    auto it = states_.find(id);
    if (it == states_.end() || it->second.serial != serial || !it->second.loading) return;
    State& state = it->second;
    // An image that failed is counted off like one that came; the page is then drawn without it.
    if (!page) {
        // Decoded by the renderer, with the page.
        if (body) state.loading->pictures.emplace_back(address, std::move(*body));
        if (state.loading->pendingImages > 0) --state.loading->pendingImages;
        finishIfDone(id, state);
        return;
    }
    if (!body)
        return fail(id, state, startsWith(address, "file://") ? kFileDoesNotExist : kCannotConnect,
                    error.empty() ? "The page could not be loaded." : error);
    state.loading->html = std::move(*body);
    // The page is laid out once to learn which images it asks for.
    render(id, state, false);
}

void WebPages::render(std::int64_t id, State& state, bool draw) {
    const mv::TablePtr frame = engine_.nativeUI().webPanelFrame(id);
    PageRequest request;
    request.kind = draw ? PageRequest::Kind::Draw : PageRequest::Kind::Scan;
    // Copied, not moved: the scan and the drawing pass both need the text. The pictures are moved
    // below, as drawing is their last use.
    request.html = *state.loading->html;
    request.baseUrl = state.loading->address;
    // A missing, zero or negative size falls back to 320 by 480; fractions are cut off.
    request.width = frame && frame->number("width") > 0 ? static_cast<int>(frame->number("width")) : 320;
    request.height = frame && frame->number("height") > 0 ? static_cast<int>(frame->number("height")) : 480;
    request.scale = engine_.screen().scale;
    // A popup without a background lets the screen show where its page paints nothing.
    const mv::Value background = frame ? frame->get("hasBackground") : mv::Value();
    // A frame that does not say, or no frame at all, counts as having a background.
    request.background = background.isNil() || background.truthy();
    request.limits = limits_;
    if (draw) request.pictures = std::move(state.loading->pictures);
    state.loading->drawing = draw;
    state.loading->renderer = std::make_unique<PageRenderer>(request);
    // In a headless run the layout is waited for here, and the passes can nest: the scan's result
    // fetches files, the last file starts the drawing, and the load may be over when this returns.
    if (waitsForLayout_) rendered(id, limits_.timeMs + kHeadlessWaitSlackMs);
}

void WebPages::rendered(std::int64_t id, int waitMs) {
    auto it = states_.find(id);
    if (it == states_.end() || !it->second.loading || !it->second.loading->renderer) return;
    State& state = it->second;
    std::optional<PageResult> result = state.loading->renderer->poll(waitMs);
    if (!result) return;
    // Must go before the next step, since finishIfDone does nothing while a renderer is present.
    state.loading->renderer.reset();
    if (!result->error.empty())
        return fail(id, state, kPageBeyondLimits, "The page could not be shown: " + result->error + ".");
    if (state.loading->drawing) {
        state.ready = Page{state.loading->address, std::move(result->picture), std::move(result->links),
                           std::move(result->drawn), nextVersion_++};
        state.loading.reset();
        return;
    }
    // Images the panel may not read or fetch are left out here and so are never waited for.
    std::vector<std::string> wanted;
    for (const std::string& image : result->images) {
        if (const auto path = filePath(image)) {
            if (mayRead(state, id, *path)) wanted.push_back(image);
        } else if (mayFetch(state, image)) {
            wanted.push_back(image);
        }
    }
    const std::uint64_t serial = state.serial;
    // The whole number is set before the first fetch. With three files the count goes 3, 2, 1, 0
    // and the third starts the drawing; counting up along the way would draw after the first.
    state.loading->pendingImages = wanted.size();
    for (const std::string& image : wanted) {
        fetch(id, serial, image, false);
        // A file arrives at once and may have finished the page.
        auto again = states_.find(id);
        // Either the drawing has begun, and a renderer is there, or it has finished or failed, and
        // the load is gone.
        if (again == states_.end() || again->second.serial != serial || !again->second.loading ||
            again->second.loading->renderer)
            return;
    }
    // Draws at once when no image was wanted; with requests still running it does nothing, and the
    // last arrival draws the page.
    finishIfDone(id, state);
}

void WebPages::finishIfDone(std::int64_t id, State& state) {
    if (!state.loading || !state.loading->html || state.loading->pendingImages > 0 || state.loading->renderer)
        return;
    render(id, state, true);
}

}  // namespace platform
