/*
 * Implements the utility functions and publishes them to scripts: when the module loads, it seeds
 * the random generator and stores a set of closures among the engine's globals. Most closures are
 * thin adapters that unpack their arguments, call the C++ function of the same purpose and turn an
 * empty result into nil. The table printer gathers all its lines first and cuts them into console
 * messages afterwards. Protected calls turn an exception into a runtime event, and the two key
 * functions share one counter object. The debug setting is read at load time, so it must be among
 * the globals before then.
 */
#include "mvlibrary/core/MVUtil.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/display/Display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <unordered_set>

namespace mvlibrary::util {

// Without a configMV table the answer is false, so a missing configuration counts as a release
// build.
bool debugBuild(platform::Engine& engine) {
    const TablePtr config = engine.globals().table("configMV");
    return config && config->get("debug").truthy();
}

void seedRandom(platform::Engine& engine) {
    if (engine.options().seedChosen) {
        engine.random().seed(engine.options().seed);
    } else {
        // Reversing puts the fastest changing digit first, so starts a few milliseconds apart get
        // seeds far apart. For 1700000123456 ms the reversed text begins "654321", and the seed is
        // 654321.
        const auto ms = static_cast<long long>(std::floor(engine.wallClock().now() * 1000));
        // The sign is dropped before reversing, since a trailing "-" would end up among the
        // digits. The text holds at least one digit, so the conversion to a number below has
        // something to read.
        std::string digits = std::to_string(ms < 0 ? -ms : ms);
        std::reverse(digits.begin(), digits.end());
        engine.random().seed(std::stoull(digits.substr(0, 6)));
    }
    // This runs for a chosen seed as well. Changing the number of draws would shift every later
    // number of a seeded run.
    for (int i = 0; i < 5; ++i)
        engine.random().next();
}

std::string injectiveToString(const Value& value) {
    if (value.isString()) return "\"" + value.string() + "\"";
    return value.toString();
}

// ------------------------------------------------------------------------------------ Table printer

PrintTableOptions PrintTableOptions::from(const TablePtr& record) {
    PrintTableOptions o;
    if (!record) return o;
    // The default of -1 stands for "no limit given", so a missing or negative depth leaves
    // maxDepth unset. A fraction is rounded down (2.7 gives 2), and the cap keeps the cast to int
    // in range even for an infinite depth.
    if (const double depth = record->number("maxDepth", -1); depth >= 0) {
        o.maxDepth = static_cast<int>(std::min(std::floor(depth), 1e6));
    }
    table::option(record, "skipKeys", o.skipKeys);
    table::option(record, "skipValues", o.skipValues);
    table::option(record, "indentSize", o.indentSize);
    // Only a text replaces the indent unit; a value of another type leaves indentSize in force.
    if (record->get("customIndent").isString()) o.customIndent = record->string("customIndent");
    table::option(record, "printChildren", o.printChildren);
    table::option(record, "dontPrintNonChildren", o.dontPrintNonChildren);
    return o;
}

namespace {

// Counts elements of lines_, so a text value with line breaks inside still counts as one line.
constexpr std::size_t kLinesPerMessage = 7000;

// Walks a value depth first and collects its lines. A printer serves one run, because the lines
// and the sets of seen records and groups are not cleared. A record or group is expanded at its
// first place only and appears as "*" elsewhere, which also ends cycles.
class TablePrinter {
public:
    // customIndent wins over indentSize. The size is raised to 0 before the cast, since a negative
    // number would become a huge unsigned length.
    explicit TablePrinter(const PrintTableOptions& o)
        : o_(o),
          unit_(o.customIndent ? *o.customIndent
                               : std::string(static_cast<std::size_t>(std::max(0, o.indentSize)), ' ')) {}

    // The top value is expanded whatever the depth limit or the skip sets say; those are tested in
    // entry() only. The last line is pushed without a line break, unlike those made by line().
    std::vector<std::string> run(const Value& value) {
        if (const platform::Group* group = groupOf(value)) {
            seenGroups_.insert(group);
            line(unit_ + injectiveToString(value) + " {");
            children(*group, 1);
            lines_.push_back(unit_ + "}");
        } else if (!value.isTable()) {
            lines_.push_back(unit_ + injectiveToString(value));
        } else {
            const TablePtr& t = value.table();
            // Marked before its entries are walked, so a record that contains itself prints "*"
            // there instead of recursing without end.
            seen_.insert(t.get());
            line(unit_ + injectiveToString(value) + " {");
            body(*t, 1);
            lines_.push_back(unit_ + "}");
        }
        std::vector<std::string> messages;
        // For example, 15000 lines give three messages of 7000, 7000 and 1000 lines. Each branch
        // above adds at least one line, so there is at least one message.
        for (std::size_t start = 0; start < lines_.size(); start += kLinesPerMessage) {
            std::string m = start == 0 ? "printTable call :\n" : "printTable call (cont.) :\n";
            const std::size_t end = std::min(lines_.size(), start + kLinesPerMessage);
            for (std::size_t i = start; i < end; ++i)
                m += lines_[i];
            messages.push_back(std::move(m));
        }
        return messages;
    }

private:
    std::string indent(int units) const {
        std::string s;
        for (int i = 0; i < units; ++i)
            s += unit_;
        return s;
    }
    void line(std::string s) { lines_.push_back(std::move(s) + "\n"); }
    // A missing set holds nothing, and nil is ruled out before the lookup. Membership means a
    // truthy value stored under v, so an entry set to false does not count.
    static bool inSet(const TablePtr& set, const Value& v) {
        return set && !v.isNil() && set->get(v).truthy();
    }

    // The entries of a record whose entries lie at `level` (the top record's at 1).
    void body(const mv::Table& t, int level) {
        // The two options are independent: keys and numbered children can both be listed, or
        // neither, which leaves an empty pair of braces.
        if (!o_.dontPrintNonChildren) {
            proxy::pairs(t, [&](const Value& k, const Value& v) { entry(k, v, level); });
        }
        if (o_.printChildren) {
            std::int64_t n = 0;
            // A numChildren that is missing or not an integer counts as 0, so no child is listed.
            // Otherwise each index up to n gets a line, even one without a value.
            if (!t.get("numChildren").integer(n)) n = 0;
            for (std::int64_t i = 1; i <= n; ++i)
                entry(static_cast<double>(i), t.get(static_cast<double>(i)), level);
        }
    }

    // A display group, when its children are to be listed: they are its numbered entries.
    const platform::Group* groupOf(const Value& value) const {
        // Null unless printChildren is set, so without that option a group is handled by the
        // callers' later checks. The cast also gives null for a display object that is not a
        // group.
        if (!o_.printChildren || !value.isObject()) return nullptr;
        return dynamic_cast<const platform::Group*>(value.object().get());
    }
    void children(const platform::Group& group, int level) {
        const auto list = group.children();
        // The list counts from 0 while the printed keys count from 1: list[0] appears as "[1]".
        for (std::size_t i = 0; i < list.size(); ++i)
            entry(static_cast<double>(i + 1), Value(list[i]), level);
    }

    // Prints one entry and, for a record or group, what lies inside it. The order of the tests
    // matters: groups come first and so ignore the skip sets, and plain values are printed even
    // under a skipped key.
    void entry(const Value& key, const Value& value, int level) {
        // Entries sit one unit deeper than the top value's own line. With a unit of 4 blanks, the
        // top line starts after 4, an entry of level 1 after 8, and a note inside its braces after
        // 12.
        const std::string head = indent(level + 1) + "[" + injectiveToString(key) + "] = ";
        if (const platform::Group* group = groupOf(value)) {
            line(head + injectiveToString(value) + " {");
            if (seenGroups_.count(group)) {
                // The "*" line names a group that has been expanded already or is being expanded
                // further up.
                line(indent(level + 2) + "*" + injectiveToString(value));
            } else if (o_.maxDepth && level + 1 > *o_.maxDepth) {
                line(indent(level + 2) + "(max depth limit reached)");
            } else {
                seenGroups_.insert(group);
                children(*group, level + 1);
            }
            line(indent(level + 1) + "},");
            return;
        }
        if (!value.isTable()) {
            line(head + injectiveToString(value) + ",");
            return;
        }
        // Tested before skipValues, so when both sets apply the shorter line without the value's
        // text is printed.
        if (inSet(o_.skipKeys, key)) {
            line(head + "(skipped),");
            return;
        }
        if (inSet(o_.skipValues, value)) {
            line(head + injectiveToString(value) + " { (skipped) },");
            return;
        }
        line(head + injectiveToString(value) + " {");
        const mv::Table* t = value.table().get();
        if (seen_.count(t)) {
            // The seen test comes before the depth test, so a known record shows "*" even beyond
            // the limit.
            line(indent(level + 2) + "*" + injectiveToString(value));
        } else if (o_.maxDepth && level + 1 > *o_.maxDepth) {
            line(indent(level + 2) + "(max depth limit reached)");
        } else {
            seen_.insert(t);
            body(*t, level + 1);
        }
        line(indent(level + 1) + "},");
    }

    // Held by reference: the options must outlive the printer.
    const PrintTableOptions& o_;
    // The text of one indent step, repeated by indent().
    std::string unit_;
    std::vector<std::string> lines_;
    // Identity is the address, so two separate records with equal contents are both expanded.
    std::unordered_set<const mv::Table*> seen_;
    std::unordered_set<const platform::Group*> seenGroups_;
};

}  // namespace

std::vector<std::string> printTableMessages(const Value& value, const PrintTableOptions& options) {
    TablePrinter printer(options);
    return printer.run(value);
}

// Each message is a separate print call, which keeps long tables in pieces of limited line count.
void printTable(platform::Engine& engine, const Value& value, const PrintTableOptions& options) {
    for (const auto& m : printTableMessages(value, options))
        platform::print(engine, m);
}

// --------------------------------------------------------------------------------- Calls and binding

Value bind(Value f, std::vector<Value> bound) {
    // The closure owns f and the bound values, and builds a fresh argument list on each call, so
    // it can be called repeatedly. Binding 1 and 2 and then calling with 3 calls f with 1, 2, 3.
    return Value([f = std::move(f), bound = std::move(bound)](mv::Args args) -> mv::Results {
        std::vector<Value> all;
        all.reserve(bound.size() + args.size());
        all.insert(all.end(), bound.begin(), bound.end());
        all.insert(all.end(), args.begin(), args.end());
        return f.callAll(all);
    });
}

void postUnhandledError(platform::Engine& engine, const std::string& message) {
    auto event = platform::makeEvent("unhandledError");
    event->set("errorMessage", message);
    // Native code keeps no frames to show: the trace is headed by the message, as every trace is.
    event->set("stackTrace", message + "\nstack traceback:\n\t[native]: in function called through safeCall");
    try {
        // Dispatched directly, so the listeners run before the protected call returns to its
        // caller. A failure among them is printed and not posted again, which avoids a loop of
        // error events.
        engine.runtime().dispatchEvent(event);
    } catch (const std::exception& e) {
        // A failing error listener must not turn the protected call into an unprotected one.
        platform::print(engine, std::string("ERROR : MVUtil : safeCall - unhandledError listener failed: ") +
                                    e.what());
    }
}

mv::Results safeCall(platform::Engine& engine, const Value& f, mv::Args args) {
    // The lambda selects the template overload, which catches the error and posts the event. Its
    // empty optional then becomes an empty result list, so a caller cannot tell a failure from a
    // function that returned nothing.
    return safeCall(engine, [&] { return f.callAll(args); }).value_or(mv::Results());
}

// ------------------------------------------------------------------------------------ Key enumerations

Value KeyEnumeration::newKeyGroup(const Value& id) {
    // The id matters in debug builds only. In release builds each call gives a new number, even
    // for an id used before, so the caller has to keep the result.
    if (debug_) return id;
    return ++groups_;
}

Value KeyEnumeration::newKey(const Value& key, const Value& group) {
    if (debug_) return key;
    // Keys without a group have a counter of their own, separate from the groups' counters.
    if (group.isNil()) return ++general_;
    // A group seen for the first time starts at 0 in the map, so its first key is 1. Numbers are
    // unique within a group only: groups 1 and 2 both have a key 1.
    return ++counters_[group];
}

// ------------------------------------------------------------------------------------------ Files

bool doesFileExist(const std::filesystem::path& file) {
    std::error_code ec;
    // On some platforms a directory can be opened as a stream, so it is ruled out first. The
    // error_code form does not throw; if the check itself fails, the attempt to open decides.
    if (std::filesystem::is_directory(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    return in.is_open();
}

Value copyResultValue(CopyResult result) {
    switch (result) {
    case CopyResult::SourceMissing:
        return Value();
    case CopyResult::DestinationKept:
        return 1;
    case CopyResult::Failed:
        return false;
    case CopyResult::Copied:
        return 2;
    }
    // Reached only by a value outside the enumerators.
    return Value();
}

CopyResult copyFile(platform::Engine& engine, const std::filesystem::path& source,
                    const std::filesystem::path& destination, bool overwrite) {
    if (!doesFileExist(source)) return CopyResult::SourceMissing;
    // The destination is tested only when overwriting is not allowed; otherwise an existing file
    // is replaced.
    if (!overwrite && doesFileExist(destination)) return CopyResult::DestinationKept;
    std::string bytes;
    {
        // The inner block closes the source before the destination is opened, which matters when
        // both paths name the same file.
        std::ifstream in(source, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            platform::print(engine, "read error!");
            return CopyResult::Failed;
        }
    }
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        platform::print(engine, "writeFileName open error!");
        return CopyResult::Failed;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so an error that shows up only then, such as a
    // full disk, is caught by the test below. Testing before the close would miss it.
    out.close();
    if (!out) {
        platform::print(engine, "write error!");
        return CopyResult::Failed;
    }
    return CopyResult::Copied;
}

// ------------------------------------------------------------------------------------------ Anchors

std::string_view referencePointName(ReferencePoint point) {
    // These names are the keys of the global anchor table, so renaming one breaks the scripts that
    // look it up. A new enumerator needs a case here, one in the anchor conversion and a place in
    // kReferencePoints.
    switch (point) {
    case ReferencePoint::Center:
        return "center";
    case ReferencePoint::TopCenter:
        return "topCenter";
    case ReferencePoint::BottomCenter:
        return "bottomCenter";
    case ReferencePoint::CenterLeft:
        return "centerLeft";
    case ReferencePoint::CenterRight:
        return "centerRight";
    case ReferencePoint::TopLeft:
        return "topLeft";
    case ReferencePoint::TopRight:
        return "topRight";
    case ReferencePoint::BottomLeft:
        return "bottomLeft";
    case ReferencePoint::BottomRight:
        return "bottomRight";
    }
    return "center";
}

// x runs from 0 at the left to 1 at the right, y from 0 at the top to 1 at the bottom. BottomLeft
// is therefore {0, 1}.
Anchor convertReferencePointConstantsToAnchor(ReferencePoint point) {
    switch (point) {
    case ReferencePoint::Center:
        return {0.5, 0.5};
    case ReferencePoint::TopCenter:
        return {0.5, 0};
    case ReferencePoint::BottomCenter:
        return {0.5, 1};
    case ReferencePoint::CenterLeft:
        return {0, 0.5};
    case ReferencePoint::CenterRight:
        return {1, 0.5};
    case ReferencePoint::TopLeft:
        return {0, 0};
    case ReferencePoint::TopRight:
        return {1, 0};
    case ReferencePoint::BottomLeft:
        return {0, 1};
    case ReferencePoint::BottomRight:
        return {1, 1};
    }
    // The default Anchor is {0.5, 0.5}, which matches the fallback name "center".
    return {};
}

TablePtr anchorForReferencePoint() {
    auto out = mv::table();
    // Only points listed in kReferencePoints get an entry. Each call builds a new table with new
    // records.
    for (ReferencePoint p : kReferencePoints) {
        const Anchor a = convertReferencePointConstantsToAnchor(p);
        out->set(referencePointName(p), mv::record({{"anchorX", a.x}, {"anchorY", a.y}}));
    }
    return out;
}

// ---------------------------------------------------------------------------------- Small conversions

Value isDisplayObject(const Value& o) {
    if (auto object = o.as<platform::DisplayObject>()) {
        // An object without a parent gives false, although it is a display object. The parent is
        // handed out through shared_from_this, so the caller shares its ownership.
        if (platform::Group* parent = object->parent()) return Value(parent->shared_from_this());
        return false;
    }
    if (o.isTable()) {
        // Any truthy parent field is enough for a record; its type is not checked.
        Value parent = o.table()->get("parent");
        if (parent.truthy()) return parent;
    }
    return false;
}

namespace {
// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long y, long long m, long long d) {
    // January and February count as the end of the previous year, so a leap day falls on the last
    // day of the shifted year. 1 January 1970 is handled as month 11 of 1969 and gives day 0.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down. January of year
    // 0 becomes year -1, which gives era -1 and year 399 of that era.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Days since 1 March. The fraction reproduces the pattern of 31 and 30 day months: 1 April
    // gives (153 * 1 + 2) / 5 = 31.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and the
    // epoch. For 1 March 2000: 5 * 146097 + 0 - 719468 = 11017.
    return era * 146097 + doe - 719468;
}
}  // namespace

std::optional<double> makeTimeStamp(std::string_view dateString) {
    constexpr long long kMaxYear = 999999999;  // the day count stays far inside a long long
    // The zone is "Z" alone, or a sign (Z or any punctuation; "-" west of Greenwich) with hours and
    // minutes. The result is the moment itself: the zone's offset is taken off the written time.
    static const std::regex pattern(
        R"((\d+)-(\d+)-(\d+)[A-Za-z](\d+):(\d+):([\d.]+)(?:([Z[:punct:]])(\d\d):?(\d\d)|Z))");
    std::cmatch m;
    // The copy supplies the terminating null that a string_view need not have. The match results
    // point into it, so it must live as long as they are read.
    const std::string text(dateString);
    // A search, not a full match: the date may stand inside a longer text.
    if (!std::regex_search(text.c_str(), m, pattern)) return std::nullopt;
    // Digits are untrusted: a field too long for any clock gives no time rather than an overflow.
    auto number = [&](int i) { return std::strtod(m[i].str().c_str(), nullptr); };
    const double secondsField = number(6);
    long long y = 0, mo = 0, d = 0;
    const auto whole = [&](int i, long long& out) {
        const auto& text = m[i];
        // from_chars reports a number too large for a long long as an error, which ends in no
        // result.
        return std::from_chars(text.first, text.second, out).ec == std::errc();
    };
    if (!whole(1, y) || !whole(2, mo) || !whole(3, d)) return std::nullopt;
    // Checked before daysFromCivil, whose month formula holds for 1 to 12 only.
    if (y > kMaxYear || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    // "2000-03-01T12:30:00+02:00" gives 11017 * 86400 + 45000 = 951913800 as written. The zone
    // then takes off 7200, which leaves 951906600.
    double t = static_cast<double>(daysFromCivil(y, mo, d)) * 86400 + number(4) * 3600 + number(5) * 60 +
               secondsField;
    // Group 7 is unmatched for a plain "Z", so the time stays as it is. For "-02:00" the offset is
    // added, since local time there is behind.
    if (m[7].matched) {
        const double offset = number(8) * 3600 + number(9) * 60;
        t -= m[7].str() == "-" ? -offset : offset;
    }
    return t;
}

TablePtr setCollisionFilterForShapes(const Value& filter, std::span<const TablePtr> shapes) {
    auto out = mv::table();
    for (const auto& shape : shapes) {
        // The filter is set on a copy, so the caller's shape keeps its own.
        auto c = table::shallowcopy(shape);
        c->set("filter", filter);
        out->append(c);
    }
    return out;
}

std::optional<double> minElement(const TablePtr& list) {
    // The empty case must leave here, because front() needs an element.
    if (!list || list->length() == 0) return std::nullopt;
    double smallest = list->items().front().number();
    for (const auto& v : list->items())
        smallest = std::min(smallest, v.number());
    return smallest;
}

// ------------------------------------------------------------------------------------------ The module

namespace {

std::filesystem::path inFolder(const Value& name, const Value& folder) {
    std::filesystem::path file(name.stringOr(""));
    // Without a folder the name is used as it is, relative to the working directory unless it is
    // absolute.
    return folder.isString() ? std::filesystem::path(folder.string()) / file : file;
}

std::vector<TablePtr> tablesFrom(mv::Args args, std::size_t first) {
    std::vector<TablePtr> out;
    for (std::size_t i = first; i < args.size(); ++i) {
        // Arguments that are not tables are left out, so the result can be shorter than the
        // argument list, and no null pointer reaches the callers.
        if (args[i].isTable()) out.push_back(args[i].table());
    }
    return out;
}

// string.split, the same function as the global stringSplit (made here when the loader has not).
void installStringSplit(mv::Table& g) {
    Value split = g.get("stringSplit");
    // An existing global function is kept, and string.split becomes that same function.
    if (!split.isFunction()) {
        split = Value([](mv::Args a) -> Value {
            const Value& text = mv::arg(a, 0);
            const Value& pattern = mv::arg(a, 1);
            mv::check(text.isString() && pattern.isString(),
                      "stringSplit - a text and a pattern are needed, not " + injectiveToString(text) +
                          " and " + injectiveToString(pattern));
            TablePtr segments = mv::table();
            for (std::string& segment : stringSplit(text.string(), pattern.string()))
                segments->append(std::move(segment));
            return segments;
        });
        g.set("stringSplit", split);
    }
    TablePtr strings = g.table("string");
    // An existing string table is extended, not replaced, so its other functions stay available.
    if (!strings) {
        strings = mv::table();
        g.set("string", strings);
    }
    strings->set("split", split);
}

const platform::RegisterModule registration("mvlibrary.MVUtil", [](platform::Engine& engine) {
    requireLibrary(engine, "MVMath");
    seedRandom(engine);
    // The closures capture this pointer by value and so must not be called after the engine is
    // gone.
    platform::Engine* e = &engine;
    // Shared by the newKeyGroup and newKey closures, so both use the same counters and the object
    // lives as long as either closure does.
    auto keys = std::make_shared<KeyEnumeration>(debugBuild(engine));
    mv::Table& g = engine.globals();
    g.set("kfEmpty", Value([](mv::Args) {}));
    g.set("kfIdentity", Value([](mv::Args a) { return mv::Results(a.begin(), a.end()); }));
    g.set("injectiveToString", Value([](mv::Args a) -> Value { return injectiveToString(mv::arg(a, 0)); }));
    g.set("printTable", Value([e](mv::Args a) {
              // A second argument that is not a table gives the default options. The temporary
              // options last until printTable returns, which the printer's reference relies on.
              printTable(*e, mv::arg(a, 0), PrintTableOptions::from(mv::arg(a, 1).tableOr(nullptr)));
          }));
    g.set("bind", Value([](mv::Args a) -> Value {
              // With no arguments, begin() + 1 would lie past the end, so the empty range is taken
              // instead.
              std::vector<Value> bound(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
              return bind(mv::arg(a, 0), std::move(bound));
          }));
    g.set("safeCall", Value([e](mv::Args a) -> mv::Results {
              // subspan(1) needs at least one element, hence the test of the size.
              return safeCall(*e, mv::arg(a, 0), a.size() > 1 ? a.subspan(1) : mv::Args());
          }));
    installStringSplit(g);
    g.set("newKeyGroup", Value([keys](mv::Args a) -> Value { return keys->newKeyGroup(mv::arg(a, 0)); }));
    g.set("newKey",
          Value([keys](mv::Args a) -> Value { return keys->newKey(mv::arg(a, 0), mv::arg(a, 1)); }));
    g.set("doesFileExist",
          Value([](mv::Args a) -> Value { return doesFileExist(inFolder(mv::arg(a, 0), mv::arg(a, 1))); }));
    g.set("copyFile", Value([e](mv::Args a) -> Value {
              // Arguments in order: source name, source folder, destination name, destination
              // folder, overwrite. Either folder may be nil.
              return copyResultValue(copyFile(*e, inFolder(mv::arg(a, 0), mv::arg(a, 1)),
                                              inFolder(mv::arg(a, 2), mv::arg(a, 3)),
                                              mv::arg(a, 4).truthy()));
          }));
    // One table serves both the global and the closure below, so a change made to the global's
    // entries also shows in the function's answers.
    auto anchors = anchorForReferencePoint();
    g.set("anchorForReferencePoint", anchors);
    g.set("convertReferencePointConstantsToAnchor", Value([anchors](mv::Args a) -> Value {
              // Scripts pass the point's name rather than an enumerator: "bottomRight" finds the
              // record with anchorX 1 and anchorY 1.
              const TablePtr pair = anchors->table(mv::arg(a, 0));
              mv::check(pair != nullptr, "MVUtil : convertReferencePointConstantsToAnchor - " +
                                             injectiveToString(mv::arg(a, 0)) + " is no reference point");
              return pair;
          }));
    g.set("convertReferenceToAnchor", Value([](mv::Args) {}));
    g.set("isDisplayObject", Value([](mv::Args a) -> Value { return isDisplayObject(mv::arg(a, 0)); }));
    g.set("setCollisionFilterForShapes", Value([](mv::Args a) -> Value {
              // Argument 0 is the filter, so the shapes start at index 1.
              const auto shapes = tablesFrom(a, 1);
              return setCollisionFilterForShapes(mv::arg(a, 0), shapes);
          }));
    g.set("minElement", Value([](mv::Args a) -> Value {
              const auto smallest = minElement(mv::arg(a, 0).tableOr(nullptr));
              return smallest ? Value(*smallest) : Value();
          }));
    g.set("makeTimeStamp", Value([](mv::Args a) -> Value {
              // An argument that is not a text falls back to the empty text, which the pattern
              // cannot match, so the result is nil.
              const auto t = makeTimeStamp(mv::arg(a, 0).stringOr(""));
              return t ? Value(*t) : Value();
          }));
    return Value();
});

}  // namespace

}  // namespace mvlibrary::util
