#include "platform/device/WebPages.h"

#include "platform/app/Engine.h"
#include "platform/device/NativeUI.h"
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
    const std::size_t colon = s.find(':');
    return colon != std::string::npos && colon < s.find('/');
}

}  // namespace

struct WebPages::Load {
    std::string address;
    std::optional<std::string> html;
    HtmlPage::Images images;
    std::size_t pendingImages = 0;
    std::vector<std::int64_t> requests;
};

WebPages::WebPages(Engine& engine) : engine_(engine) {
    engine_.nativeUI().setPagesDrawn(true);
}

WebPages::~WebPages() {
    for (auto& [id, state] : states_)
        if (state.loading)
            for (const std::int64_t request : state.loading->requests)
                engine_.http().cancel(request);
}

std::optional<std::string> WebPages::filePath(const std::string& url) {
    auto path = files::pathOfFileUrl(url);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

bool WebPages::inside(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec || !p.is_absolute() || !base.is_absolute()) return false;
    const std::filesystem::path rel = p.lexically_relative(base);
    return !rel.empty() && rel != "." && *rel.begin() != "..";
}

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
}

void WebPages::start(std::int64_t id, State& state, const std::string& address) {
    state.shown = address;
    if (address.empty()) {
        // Nothing to load: an empty page.
        state.loading.reset();
        state.ready = Page{"", "", {}, nextVersion_++};
        return;
    }
    std::string location;
    if (isWeb(address)) {
        if (!mayFetch(state, address)) {
            // Not the service host: the desktop's browser takes it.
            engine_.services().openUrl(address);
            return;
        }
        location = address;
    } else if (startsWith(address, "file://")) {
        const auto path = filePath(address);
        if (!path || !mayRead(state, id, *path)) return;
        location = address;
    } else if (!hasScheme(address)) {
        const auto folder = folderFromName(engine_.nativeUI().webPanelBaseDirectory(id));
        if (!folder) return;
        const std::string name = address.substr(0, address.find_first_of("?#"));
        if (name.empty()) return;
        std::string path;
        try {
            path = engine_.folders().path(name, *folder);
        } catch (const std::exception&) {
            return;  // a name that leaves its folder
        }
        if (!inside(path, engine_.folders().path(*folder))) return;
        location = "file://" + path;
    } else {
        return;
    }
    if (state.loading)
        for (const std::int64_t request : state.loading->requests)
            engine_.http().cancel(request);
    state.serial = nextSerial_++;
    state.loading = std::make_unique<Load>();
    state.loading->address = location;
    fetch(id, state.serial, location, true);
}

bool WebPages::mayRead(const State&, std::int64_t id, const std::string& path) const {
    if (inside(path, engine_.folders().path(Folder::Temporary))) return true;
    const auto folder = folderFromName(engine_.nativeUI().webPanelBaseDirectory(id));
    return folder && inside(path, engine_.folders().path(*folder));
}

bool WebPages::mayFetch(const State&, const std::string& url) const {
    // The program contacts no host but the service host it was given.
    const std::string o = origin(url);
    return !o.empty() && o == origin(engine_.options().serviceUrl);
}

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
            if (auto it = states_.find(id); it != states_.end() && it->second.loading)
                std::erase(it->second.loading->requests, reply.requestId);
            if (reply.isError) {
                arrived(id, serial, address, page, std::nullopt, reply.response);
            } else {
                arrived(id, serial, address, page, reply.response, "");
            }
        });
    if (auto it = states_.find(id); it != states_.end() && it->second.loading && it->second.serial == serial)
        it->second.loading->requests.push_back(requestId);
}

void WebPages::arrived(std::int64_t id, std::uint64_t serial, const std::string& address, bool page,
                       std::optional<std::string> body, const std::string& error) {
    auto it = states_.find(id);
    if (it == states_.end() || it->second.serial != serial || !it->second.loading) return;
    State& state = it->second;
    if (!page) {
        if (body)
            if (auto image = HtmlPage::decodeImage(*body)) state.loading->images[address] = std::move(image);
        if (state.loading->pendingImages > 0) --state.loading->pendingImages;
        finishIfDone(id, state);
        return;
    }
    if (!body) {
        state.loading.reset();
        engine_.nativeUI().failWebLoad(id,
                                       startsWith(address, "file://") ? kFileDoesNotExist : kCannotConnect,
                                       error.empty() ? "The page could not be loaded." : error);
        return;
    }
    state.loading->html = std::move(*body);
    // The page is laid out once to learn which images it asks for.
    const mv::TablePtr frame = engine_.nativeUI().webPanelFrame(id);
    const int width = frame && frame->number("width") > 0 ? static_cast<int>(frame->number("width")) : 320;
    const int height = frame && frame->number("height") > 0 ? static_cast<int>(frame->number("height")) : 480;
    std::vector<std::string> wanted;
    const HtmlPage layout(*state.loading->html, address, width, height);
    for (const std::string& image : layout.imageAddresses()) {
        if (const auto path = filePath(image)) {
            if (mayRead(state, id, *path)) wanted.push_back(image);
        } else if (mayFetch(state, image)) {
            wanted.push_back(image);
        }
    }
    state.loading->pendingImages = wanted.size();
    for (const std::string& image : wanted) {
        fetch(id, serial, image, false);
        // A file arrives at once and may have finished the page.
        auto again = states_.find(id);
        if (again == states_.end() || again->second.serial != serial || !again->second.loading) return;
    }
    finishIfDone(id, state);
}

void WebPages::finishIfDone(std::int64_t, State& state) {
    if (!state.loading || !state.loading->html || state.loading->pendingImages > 0) return;
    state.ready = Page{state.loading->address, std::move(*state.loading->html),
                       std::move(state.loading->images), nextVersion_++};
    state.loading.reset();
}

}  // namespace platform
