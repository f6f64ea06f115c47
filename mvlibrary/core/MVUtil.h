#pragma once
// Program-wide utilities: message texts, the table printer, partial application, protected calls,
// enumeration keys, files, anchors of reference points and a few small conversions. Loading the
// module seeds the random generator and puts the functions that callers reach by name among the
// engine's globals; C++ callers use the functions below.

#include "platform/core/Value.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary::util {

using mv::TablePtr;
using mv::Value;

// Whether this is a debug build: `configMV.debug` of the engine's globals, read by each module once
// when it loads.
bool debugBuild(platform::Engine& engine);

// Seeds the engine's random generator: with the seed the engine was started with when one was chosen
// (so a seeded run repeats), else from the wall clock, where the six lowest decimal digits of the time
// in milliseconds, lowest first, form the seed. Five draws are then discarded.
void seedRandom(platform::Engine& engine);

// A value for messages: a text between double quotes, anything else as its text conversion gives it,
// so the text "5" and the number 5 read differently.
std::string injectiveToString(const Value& value);

// ------------------------------------------------------------------------------------ Table printer

struct PrintTableOptions {
    std::optional<int> maxDepth;              // levels of entries listed; none: unlimited
    TablePtr skipKeys;                        // set of keys whose record values are not expanded
    TablePtr skipValues;                      // set of record values not expanded
    int indentSize = 4;                       // blanks per indent unit; negative counts as 0
    std::optional<std::string> customIndent;  // replaces the indent unit
    bool printChildren = false;               // also the numbered children 1..numChildren
    bool dontPrintNonChildren = false;        // not the record's keys

    // Completed from an options record (the typed options idiom).
    static PrintTableOptions from(const TablePtr& record);
};

// The console messages that printTable prints: the first headed "printTable call :", each further
// one (every 7000 lines) "printTable call (cont.) :".
std::vector<std::string> printTableMessages(const Value& value, const PrintTableOptions& options = {});
void printTable(platform::Engine& engine, const Value& value, const PrintTableOptions& options = {});

// --------------------------------------------------------------------------------- Calls and binding

// A function that calls `f` with `bound` followed by its own arguments and answers every result of
// `f`; nil arguments keep their positions on both sides.
Value bind(Value f, std::vector<Value> bound);

// Posts the runtime event "unhandledError" {errorMessage, stackTrace}.
void postUnhandledError(platform::Engine& engine, const std::string& message);

// Calls `f` under protection: its result (true for a function without one), or nothing after an
// error, which is posted as "unhandledError" and never reaches the caller.
template <class F, class... A>
auto safeCall(platform::Engine& engine, F&& f, A&&... args) {
    using R = std::invoke_result_t<F, A...>;
    using Result = std::conditional_t<std::is_void_v<R>, bool, std::optional<std::decay_t<R>>>;
    std::string message;
    try {
        if constexpr (std::is_void_v<R>) {
            std::invoke(std::forward<F>(f), std::forward<A>(args)...);
            return Result(true);
        } else {
            return Result(std::invoke(std::forward<F>(f), std::forward<A>(args)...));
        }
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown error";
    }
    postUnhandledError(engine, message);
    return Result{};
}
// The same for a function value: every result of `f`, or none after an error.
mv::Results safeCall(platform::Engine& engine, const Value& f, mv::Args args);

// ------------------------------------------------------------------------------------ Key enumerations

// Keys of enumerations: in debug builds a key is its own name (readable in logs); in release builds a
// number, counted per group from 1.
class KeyEnumeration {
public:
    explicit KeyEnumeration(bool debug) : debug_(debug) {}
    // Debug: `id` as it is. Release: the next group number, 1, 2, 3 ...
    Value newKeyGroup(const Value& id = Value());
    // Debug: `key`. Release: the next number of `group` (the general group when nil).
    Value newKey(const Value& key, const Value& group = Value());

private:
    bool debug_;
    int groups_ = 0;
    int general_ = 0;
    std::unordered_map<Value, int, mv::ValueHash> counters_;
};

// ------------------------------------------------------------------------------------------ Files

// Whether the file exists and can be opened for reading.
bool doesFileExist(const std::filesystem::path& file);

enum class CopyResult {
    SourceMissing,    // nothing was done
    DestinationKept,  // the destination exists and overwrite was not asked for
    Failed,           // printed "writeFileName open error!", "read error!" or "write error!"
    Copied,
};
// The result as callers by name read it: nil, 1, false, 2.
Value copyResultValue(CopyResult result);
// Copies a file's bytes. The source is read whole before the destination is opened, so a failed read
// never truncates the destination and a file copied onto itself stays intact.
CopyResult copyFile(platform::Engine& engine, const std::filesystem::path& source,
                    const std::filesystem::path& destination, bool overwrite);

// ------------------------------------------------------------------------------------------ Anchors

enum class ReferencePoint {
    Center,
    TopCenter,
    BottomCenter,
    CenterLeft,
    CenterRight,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};
inline constexpr ReferencePoint kReferencePoints[] = {
    ReferencePoint::Center,     ReferencePoint::TopCenter,   ReferencePoint::BottomCenter,
    ReferencePoint::CenterLeft, ReferencePoint::CenterRight, ReferencePoint::TopLeft,
    ReferencePoint::TopRight,   ReferencePoint::BottomLeft,  ReferencePoint::BottomRight};
// The name of a reference point among the globals ("center", "topLeft" ...).
std::string_view referencePointName(ReferencePoint point);

struct Anchor {
    double x = 0.5, y = 0.5;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};
Anchor convertReferencePointConstantsToAnchor(ReferencePoint point);
// The record `anchorForReferencePoint`: name -> {anchorX, anchorY}.
TablePtr anchorForReferencePoint();

// ---------------------------------------------------------------------------------- Small conversions

// The value's parent when it is a display object in a group, or a record with a parent, else false.
Value isDisplayObject(const Value& o);
// Seconds since the epoch of a text "YYYY-MM-DDThh:mm:ss(.s)" followed by a zone "Z", "+hh:mm",
// "-hh:mm" (the colon optional); nothing when the text does not match.
std::optional<double> makeTimeStamp(std::string_view dateString);
// Copies of the shapes (nested records shared), each with `filter` set; a list in order.
TablePtr setCollisionFilterForShapes(const Value& filter, std::span<const TablePtr> shapes);
// The smallest element of a list of numbers; nothing for an empty list.
std::optional<double> minElement(const TablePtr& list);

}  // namespace mvlibrary::util
