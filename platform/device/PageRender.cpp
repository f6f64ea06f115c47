#include "platform/device/PageRender.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

namespace {

// An anonymous file in memory: the request is written to it whole before the renderer starts, and the
// renderer writes its whole result to another, so neither side ever waits on the other's reading.
int memoryFile(const char* name) {
    return static_cast<int>(memfd_create(name, MFD_CLOEXEC));
}

}  // namespace

PageRenderer::PageRenderer(const PageRequest& request)
    : deadline_(std::chrono::steady_clock::now() +
                std::chrono::milliseconds(std::max(1, request.limits.timeMs))) {
    const int in = memoryFile("page-request");
    out_ = memoryFile("page-result");
    const std::string bytes = encodePageRequest(request);
    bool written = in >= 0 && out_ >= 0;
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = write(in, bytes.data() + at, bytes.size() - at);
        if (n <= 0 && errno != EINTR) written = false;
        if (n > 0) at += static_cast<std::size_t>(n);
    }
    // The renderer reads the request from its start (the offset is shared with it).
    if (written) written = lseek(in, 0, SEEK_SET) == 0;
    // The CPU limit is a second bound behind the deadline, in whole seconds.
    const std::string memory = std::to_string(request.limits.memoryBytes);
    const std::string cpu = std::to_string(std::max(1, (request.limits.timeMs + 999) / 1000));
    const std::string& path = program();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(memory.c_str()),
                    const_cast<char*>(cpu.c_str()), nullptr};
    int spawned = -1;
    if (written) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        posix_spawn_file_actions_adddup2(&actions, out_, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    if (in >= 0) close(in);
    if (spawned != 0) {
        pid_ = -1;
        finish({.error = "the page renderer could not start"});
    }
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
    if (out_ >= 0) close(out_);
    out_ = -1;
    result_ = std::move(result);
}

std::optional<PageResult> PageRenderer::poll(int waitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    // The most a result may hold: the largest picture and its links.
    constexpr off_t kMaxResult = off_t{HtmlPage::kMaxPixels} * HtmlPage::kMaxPixels * 4 + (16 << 20);
    while (!result_) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            pid_ = -1;
            // A whole result, or the renderer ended before it (a crash, a limit).
            std::optional<PageResult> decoded;
            struct stat file {};
            if (WIFEXITED(status) && fstat(out_, &file) == 0 && file.st_size <= kMaxResult) {
                std::string bytes(static_cast<std::size_t>(file.st_size), '\0');
                if (pread(out_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()))
                    decoded = decodePageResult(bytes);
            }
            finish(decoded ? std::move(*decoded) : PageResult{.error = "the page could not be laid out"});
            break;
        }
        if (ended < 0 && errno != EINTR) {
            finish({.error = "the page could not be laid out"});
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline_) {
            finish({.error = "the page took too long to lay out"});
            break;
        }
        if (now >= until) return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(1), until - now));
    }
    return result_;
}

}  // namespace platform
