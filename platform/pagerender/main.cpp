// The page renderer: reads one page request on its standard input, lays the page out (and draws it),
// writes the result on its standard output and ends. Its arguments are its limits: the address space
// in bytes and the CPU time in seconds. It runs apart from the game so that whatever a page does to
// the layout engine ends here.

#include "platform/device/PageRender.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void limit(int resource, rlim_t value) {
    const rlimit l{value, value};
    setrlimit(resource, &l);
}

bool writeAll(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = write(1, bytes.data() + at, bytes.size() - at);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    limit(RLIMIT_AS, std::strtoull(argv[1], nullptr, 10));
    limit(RLIMIT_CPU, std::strtoull(argv[2], nullptr, 10));
    // A crash leaves nothing behind.
    limit(RLIMIT_CORE, 0);
    std::string in;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0) return 3;
        if (n == 0) break;
        in.append(buffer, static_cast<std::size_t>(n));
    }
    const auto request = platform::decodePageRequest(in);
    if (!request) return 4;
    in.clear();
    in.shrink_to_fit();
    platform::PageResult result;
    try {
        result = platform::renderPage(*request);
    } catch (const std::bad_alloc&) {
        result = platform::PageResult{.error = "the page needs more memory than it may use"};
    } catch (const std::exception& e) {
        result = platform::PageResult{.error = std::string("the page could not be laid out: ") + e.what()};
    }
    return writeAll(platform::encodePageResult(result)) ? 0 : 5;
}
