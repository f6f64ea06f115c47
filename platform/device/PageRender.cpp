#include "platform/device/PageRender.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

constexpr const char* kProgramName = "zavru-page-renderer";
constexpr std::uint32_t kRequestMark = 0x5A505251, kResultMark = 0x5A505253;

class Writer {
public:
    void u32(std::uint32_t v) { bytes(&v, sizeof v); }
    void i32(std::int32_t v) { bytes(&v, sizeof v); }
    void u64(std::uint64_t v) { bytes(&v, sizeof v); }
    void f64(double v) { bytes(&v, sizeof v); }
    void str(std::string_view s) {
        u64(s.size());
        out.append(s);
    }
    void bytes(const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
    std::string out;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    template <typename T>
    T get() {
        T v{};
        if (!take(&v, sizeof v)) ok = false;
        return v;
    }
    std::string str() {
        const auto n = get<std::uint64_t>();
        if (!ok || n > in_.size() - at_) {
            ok = false;
            return {};
        }
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    bool take(void* p, std::size_t n) {
        if (n > in_.size() - at_) return false;
        std::memcpy(p, in_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool done() const { return ok && at_ == in_.size(); }
    bool ok = true;

private:
    std::string_view in_;
    std::size_t at_ = 0;
};

// Any count read from a message is checked against what a message may hold.
constexpr std::uint64_t kMaxItems = 1 << 16;

}  // namespace

PageResult renderPage(const PageRequest& r) {
    PageResult result;
    const PageLimits& limits = r.limits;
    HtmlPage::Images images;
    if (r.kind == PageRequest::Kind::Draw) {
        // The sizes the pictures declare are added up before any is decoded.
        std::uint64_t pixels = 0;
        for (const auto& [address, bytes] : r.pictures) {
            const auto [w, h] = declaredPictureSize(bytes);
            if (w <= 0 || h <= 0 || w > limits.maxPictureSide || h > limits.maxPictureSide) continue;
            pixels += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
            if (pixels > limits.maxPicturePixels) {
                result.error = "pictures beyond " + std::to_string(limits.maxPicturePixels) + " pixels";
                return result;
            }
            if (auto picture = decodePicture(bytes, limits.maxPictureSide, limits.maxPicturePixels)) {
                images[address] = std::move(picture);
                result.drawn.push_back(address);
            }
        }
    }
    HtmlPage page(r.html, r.baseUrl, r.width, r.height, std::move(images), limits);
    if (!page.error().empty()) {
        result.error = page.error();
        return result;
    }
    if (r.kind == PageRequest::Kind::Scan) {
        result.images = page.imageAddresses();
        return result;
    }
    SDL_Surface* drawn = page.draw(r.scale, r.background);
    if (!drawn) {
        result.error = "the page cannot be drawn at that size";
        return result;
    }
    result.picture = std::shared_ptr<SDL_Surface>(drawn, SDL_FreeSurface);
    result.links = page.links();
    return result;
}

std::string encodePageRequest(const PageRequest& r) {
    Writer w;
    w.u32(kRequestMark);
    w.u32(static_cast<std::uint32_t>(r.kind));
    w.str(r.html);
    w.str(r.baseUrl);
    w.i32(r.width);
    w.i32(r.height);
    w.f64(r.scale);
    w.u32(r.background ? 1 : 0);
    const PageLimits& l = r.limits;
    w.i32(l.timeMs);
    w.u64(l.memoryBytes);
    w.i32(l.maxDepth);
    w.i32(l.maxTableDepth);
    w.u64(l.maxElements);
    w.u64(static_cast<std::uint64_t>(l.maxSpan));
    w.u64(l.maxPicturePixels);
    w.i32(l.maxPictureSide);
    w.u64(r.pictures.size());
    for (const auto& [address, bytes] : r.pictures) {
        w.str(address);
        w.str(bytes);
    }
    return std::move(w.out);
}

std::optional<PageRequest> decodePageRequest(std::string_view bytes) {
    Reader in(bytes);
    PageRequest r;
    if (in.get<std::uint32_t>() != kRequestMark) return std::nullopt;
    const auto kind = in.get<std::uint32_t>();
    if (kind != 1 && kind != 2) return std::nullopt;
    r.kind = static_cast<PageRequest::Kind>(kind);
    r.html = in.str();
    r.baseUrl = in.str();
    r.width = in.get<std::int32_t>();
    r.height = in.get<std::int32_t>();
    r.scale = in.get<double>();
    r.background = in.get<std::uint32_t>() != 0;
    PageLimits& l = r.limits;
    l.timeMs = in.get<std::int32_t>();
    l.memoryBytes = in.get<std::uint64_t>();
    l.maxDepth = in.get<std::int32_t>();
    l.maxTableDepth = in.get<std::int32_t>();
    l.maxElements = in.get<std::uint64_t>();
    l.maxSpan = static_cast<long>(in.get<std::uint64_t>());
    l.maxPicturePixels = in.get<std::uint64_t>();
    l.maxPictureSide = in.get<std::int32_t>();
    const auto n = in.get<std::uint64_t>();
    if (!in.ok || n > kMaxItems) return std::nullopt;
    for (std::uint64_t i = 0; i < n && in.ok; ++i) {
        std::string address = in.str();
        r.pictures.emplace_back(std::move(address), in.str());
    }
    if (!in.done()) return std::nullopt;
    return r;
}

std::string encodePageResult(const PageResult& r) {
    Writer w;
    w.u32(kResultMark);
    w.str(r.error);
    w.u64(r.images.size());
    for (const auto& image : r.images)
        w.str(image);
    w.u64(r.drawn.size());
    for (const auto& image : r.drawn)
        w.str(image);
    const SDL_Surface* s = r.picture.get();
    w.i32(s ? s->w : 0);
    w.i32(s ? s->h : 0);
    if (s)
        for (int y = 0; y < s->h; ++y)
            w.bytes(static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                    static_cast<std::size_t>(s->w) * 4);
    w.u64(r.links.size());
    for (const auto& link : r.links) {
        w.i32(link.x);
        w.i32(link.y);
        w.i32(link.width);
        w.i32(link.height);
        w.str(link.url);
    }
    return std::move(w.out);
}

std::optional<PageResult> decodePageResult(std::string_view bytes) {
    Reader in(bytes);
    PageResult r;
    if (in.get<std::uint32_t>() != kResultMark) return std::nullopt;
    r.error = in.str();
    for (auto* list : {&r.images, &r.drawn}) {
        const auto n = in.get<std::uint64_t>();
        if (!in.ok || n > kMaxItems) return std::nullopt;
        for (std::uint64_t i = 0; i < n && in.ok; ++i)
            list->push_back(in.str());
    }
    const auto w = in.get<std::int32_t>(), h = in.get<std::int32_t>();
    if (!in.ok || w < 0 || h < 0 || w > HtmlPage::kMaxPixels || h > HtmlPage::kMaxPixels) return std::nullopt;
    if (w > 0 && h > 0) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return std::nullopt;
        r.picture = std::shared_ptr<SDL_Surface>(s, SDL_FreeSurface);
        for (int y = 0; y < h; ++y)
            if (!in.take(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                         static_cast<std::size_t>(w) * 4))
                return std::nullopt;
    }
    const auto n = in.get<std::uint64_t>();
    if (!in.ok || n > kMaxItems) return std::nullopt;
    for (std::uint64_t i = 0; i < n && in.ok; ++i) {
        HtmlPage::Link link;
        link.x = in.get<std::int32_t>();
        link.y = in.get<std::int32_t>();
        link.width = in.get<std::int32_t>();
        link.height = in.get<std::int32_t>();
        link.url = in.str();
        r.links.push_back(std::move(link));
    }
    if (!in.done()) return std::nullopt;
    return r;
}

const std::string& PageRenderer::program() {
    static const std::string found = [] {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            const std::filesystem::path beside = self.parent_path() / kProgramName;
            if (std::filesystem::exists(beside, ec)) return beside.string();
        }
#ifdef ZAVRU_PAGE_RENDERER
        return std::string(ZAVRU_PAGE_RENDERER);
#else
        return std::string(kProgramName);
#endif
    }();
    return found;
}

PageRenderer::PageRenderer(const PageRequest& request)
    : out_(encodePageRequest(request)),
      deadline_(std::chrono::steady_clock::now() +
                std::chrono::milliseconds(std::max(1, request.limits.timeMs))) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        finish({.error = "the page renderer could not start"});
        return;
    }
    // The CPU limit is a second bound behind the deadline, in whole seconds.
    const std::string memory = std::to_string(request.limits.memoryBytes);
    const std::string cpu = std::to_string(std::max(1, (request.limits.timeMs + 999) / 1000));
    const std::string& path = program();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(memory.c_str()),
                    const_cast<char*>(cpu.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    fd_ = pair[0];
    if (spawned != 0) {
        pid_ = -1;
        finish({.error = "the page renderer could not start"});
        return;
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

PageRenderer::~PageRenderer() {
    if (!result_) finish({.error = "cancelled"});
}

void PageRenderer::finish(PageResult result) {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    out_.clear();
    in_.clear();
    result_ = std::move(result);
}

std::optional<PageResult> PageRenderer::poll(int waitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    // The most a result may hold: the largest picture and its links.
    constexpr std::size_t kMaxResult =
        std::size_t{HtmlPage::kMaxPixels} * HtmlPage::kMaxPixels * 4 + (16u << 20);
    while (!result_) {
        while (sent_ < out_.size()) {
            const ssize_t n =
                send(fd_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent_ += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                break;
            } else {
                sent_ = out_.size();  // the renderer stopped reading: its answer, if any, tells why
            }
        }
        if (sent_ == out_.size() && !shut_) {
            shutdown(fd_, SHUT_WR);
            shut_ = true;
        }
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                in_.append(buffer, static_cast<std::size_t>(n));
                if (in_.size() > kMaxResult) {
                    finish({.error = "the page renderer answered too much"});
                    break;
                }
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            // The end of the answer: a whole one, or the renderer ended before it (a crash, a limit).
            auto decoded = decodePageResult(in_);
            finish(decoded ? std::move(*decoded) : PageResult{.error = "the page could not be laid out"});
            break;
        }
        if (result_) break;
        const Clock::time_point now = Clock::now();
        if (now >= deadline_) {
            finish({.error = "the page took too long to lay out"});
            break;
        }
        if (now >= until) return std::nullopt;
        pollfd p{fd_, static_cast<short>(POLLIN | (shut_ ? 0 : POLLOUT)), 0};
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::min(until, deadline_) - now);
        ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(1, wait.count())));
    }
    return result_;
}

}  // namespace platform
