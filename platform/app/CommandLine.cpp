/*
 * Turns the argument list into a filled CommandLine or a single error message, and holds the help
 * text. One loop walks the arguments, splits off a value written after "=", and matches the name
 * against a chain of comparisons. Values go through small strict converters that answer false
 * unless the whole text fits. The first failure ends the parse and drops everything gathered so
 * far, so a caller gets either complete options or an error, not a mixture.
 */
#include "platform/app/CommandLine.h"

#include "platform/device/SystemInfo.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace platform {

namespace {
// Accepts digits only: from_chars skips no spaces and takes no sign for an unsigned type. The end
// check refuses trailing text, so "12x" fails though 12 was read, and a number beyond 64 bits
// fails through ec. `out` may have been written even when the answer is false.
bool toUnsigned(std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// from_chars also reads "inf" and "nan", which is why isfinite is needed besides the sign test.
// Exponents pass: "1e3" gives 1000.
bool toPositive(std::string_view s, double& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out) && out > 0;
}

// Splits at the first 'x': "960x640" gives "960" and "640", while "960x640x2" leaves "640x2",
// which toUnsigned refuses. `w` and `h` are written only once both sides have passed.
bool toSize(std::string_view s, int& w, int& h) {
    const auto x = s.find('x');
    std::uint64_t a = 0, b = 0;
    if (x == std::string_view::npos || !toUnsigned(s.substr(0, x), a) || !toUnsigned(s.substr(x + 1), b))
        return false;
    // The range is checked while the numbers are still 64 bits wide, so the casts below cannot cut
    // off a large value.
    if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}
// YYYY-MM-DDTHH:MM:SS with fields in their calendar ranges.
bool toDate(std::string_view s, DateFields& d) {
    // The length test comes first because the indexing after it needs all 19 characters to be
    // there.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return false;
    // Reads `len` characters at `at` and checks them against lo..hi. The bounds passed are never
    // negative, so casting them to unsigned keeps their value.
    auto field = [&](std::size_t at, std::size_t len, int lo, int hi, int& out) {
        std::uint64_t n = 0;
        if (!toUnsigned(s.substr(at, len), n) || n < static_cast<std::uint64_t>(lo) ||
            n > static_cast<std::uint64_t>(hi))
            return false;
        out = static_cast<int>(n);
        return true;
    };
    // Stops at the first bad field, leaving the earlier ones already stored in `d`; use `d` only
    // when the answer is true.
    return field(0, 4, 1970, 9999, d.year) && field(5, 2, 1, 12, d.month) && field(8, 2, 1, 31, d.day) &&
           field(11, 2, 0, 23, d.hour) && field(14, 2, 0, 59, d.min) && field(17, 2, 0, 59, d.sec);
}

// The separator goes in front of an id once there is text before it, so the list has no trailing
// comma.
std::string deviceIds() {
    std::string out;
    for (const auto& id : DeviceProfile::ids())
        out += (out.empty() ? "" : ", ") + id;
    return out;
}
}  // namespace

ParsedCommandLine parseCommandLine(std::span<const std::string_view> args) {
    CommandLine c;
    auto fail = [](std::string message) { return ParsedCommandLine{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inlineValue;
        // Only the first "=" splits, so "--input=a=b" has the value "a=b". Short options are not
        // split: "-h=1" stays whole and ends as an unknown option.
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        const std::string name(arg);
        // The next value of this option, from "=value" or the next argument.
        auto value = [&](std::string_view& out) {
            if (inlineValue) {
                out = *inlineValue;
                inlineValue.reset();
                return true;
            }
            if (i + 1 >= args.size()) return false;
            // Moving `i` keeps the loop from reading the value as an option. The argument is taken
            // whatever it looks like: "--input --headless" names a file "--headless".
            out = args[++i];
            return true;
        };
        std::string_view v;
        // An empty value counts as a value too, so "--headless=" is refused.
        auto flag = [&](bool& target) {
            target = true;
            return !inlineValue.has_value();
        };

        if (arg == "--headless") {
            if (!flag(c.headless)) return fail(name + " takes no value");
        } else if (arg == "--fullscreen") {
            if (!flag(c.fullscreen)) return fail(name + " takes no value");
        } else if (arg == "--help" || arg == "-h") {
            if (!flag(c.help)) return fail(name + " takes no value");
        } else if (arg == "--version") {
            if (!flag(c.version)) return fail(name + " takes no value");
        } else if (arg == "--frames") {
            std::uint64_t n = 0;
            if (!value(v) || !toUnsigned(v, n) || n == 0)
                return fail("--frames needs a whole number of frames, 1 or more");
            c.frames = n;
        } else if (arg == "--seconds") {
            double s = 0;
            if (!value(v) || !toPositive(v, s)) return fail("--seconds needs a number of seconds above 0");
            c.seconds = s;
        } else if (arg == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            c.screenshot = v;
        } else if (arg == "--screenshot-every") {
            std::uint64_t n = 0;
            if (!value(v) || !toUnsigned(v, n) || n == 0)
                return fail("--screenshot-every needs a frame interval, 1 or more, and a folder");
            // The folder is always a separate argument. For "--screenshot-every 10 shots", value()
            // has already moved `i` to "10"; for "--screenshot-every=10 shots", `i` is still at
            // the option. Either way the folder is at i + 1.
            if (i + 1 >= args.size() || args[i + 1].empty())
                return fail("--screenshot-every needs a folder after the interval");
            c.screenshotEvery = n;
            c.screenshotDir = args[++i];
        } else if (arg == "--input") {
            if (!value(v) || v.empty()) return fail("--input needs a file name");
            c.input = v;
        } else if (arg == "--seed") {
            // Zero is a valid seed; the optional keeps it apart from no seed given.
            std::uint64_t n = 0;
            if (!value(v) || !toUnsigned(v, n)) return fail("--seed needs a whole number");
            c.seed = n;
        } else if (arg == "--documents") {
            if (!value(v) || v.empty()) return fail("--documents needs a folder");
            c.documents = v;
        } else if (arg == "--device") {
            if (!value(v) || !DeviceProfile::named(v)) return fail("--device needs one of: " + deviceIds());
            c.device = v;
        } else if (arg == "--analytics-log") {
            if (!value(v) || v.empty()) return fail("--analytics-log needs a file name");
            c.analyticsLog = v;
        } else if (arg == "--service-url") {
            if (!value(v) || v.empty()) return fail("--service-url needs an address");
            c.serviceUrl = v;
        } else if (arg == "--clock") {
            DateFields d;
            if (!value(v) || !toDate(v, d)) return fail("--clock needs a local time as YYYY-MM-DDTHH:MM:SS");
            c.clock = d;
        } else if (arg == "--size") {
            if (!value(v) || !toSize(v, c.width, c.height))
                return fail("--size needs WIDTHxHEIGHT in pixels, as 960x640");
        } else if (arg.starts_with("-")) {
            return fail("unknown option '" + name + "'");
        } else {
            // An empty argument also ends here, as it does not start with "-".
            return fail("unexpected argument '" + name + "'");
        }
    }
    // A repeated option keeps its last value. --help and --version do not stop the loop, so a
    // later bad argument still gives an error.
    return {c, {}};
}

// The defaults and device ids in this text are written by hand: keep them in step with
// CommandLine's initial values and DeviceProfile. The raw string prints its line breaks and
// spacing as they stand.
std::string usage(std::string_view program) {
    return "Usage: " + std::string(program) + R"( [options]

  --headless                 no window and no sound device: a virtual clock, as fast as possible
  --frames N                 stop after N frames
  --seconds S                stop after S seconds (game time when headless)
  --screenshot FILE          write the last frame to FILE (PNG)
  --screenshot-every N DIR   write every Nth frame to DIR/frame-NNNNNN.png
  --input FILE               play a JSON script of timed touches, keys and system events
                             (headless without --frames or --seconds: stop when it is done)
  --seed N                   seed of the random generator
  --documents DIR            where saves live (also $ZAVRU_DOCUMENTS; default $XDG_DATA_HOME/zavru)
  --size WxH                 window or picture size in pixels (default 960x640)
  --fullscreen               fullscreen window
  --device ID                the device the program believes it runs on: desktop (default),
                             android-phone, android-tablet, iphone, ipad, kindle-fire
  --clock YYYY-MM-DDTHH:MM:SS  the wall clock's local start (headless: it then moves with the
                             virtual clock; windowed: shifted by that much)
  --analytics-log FILE       a local tracker appends every analytics call to FILE, sends nothing
  --service-url URL          the maker's service host (also $ZAVRU_SERVICE_URL; default none)
  --help                     this text
  --version                  the program's version
)";
}

}  // namespace platform
