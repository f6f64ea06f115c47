/*
 * Turns the text of an input script into a list of checked events in due order, or into one error
 * message. loadInputScript reads the file within a size limit and hands the text to
 * parseInputScript, which runs it through a ScriptReader twice: once to count the events and once
 * to build them. The reader gathers the fields of one event at a time, and readEvent checks them
 * when the event's object closes. The first failure ends the work, so a caller gets the whole
 * script or nothing.
 */
#include "platform/input/InputScript.h"

#include "platform/core/Json.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace platform {

namespace {
using nlohmann::json;

constexpr double kFrameMs = 1000.0 / 60.0;
// The cast drops the fraction, so the last frame allowed does not lie past the time limit.
constexpr auto kLatestFrame = static_cast<std::uint64_t>(kLatestScriptMs / kFrameMs);

// Indexes count from 0 and messages from 1: index 2 is reported as "event 3". It returns false so
// that a caller can report and give up in one statement.
bool fail(std::string& error, std::size_t index, const std::string& why) {
    error = "event " + std::to_string(index + 1) + ": " + why;
    return false;
}

// An event's fields, as JSON gives them: null reads as absent, as it does everywhere else.
const json* field(const json& t, const char* key) {
    const auto it = t.find(key);
    return it == t.end() || it->is_null() ? nullptr : &*it;
}
bool isNumber(const json& t, const char* key) {
    const json* f = field(t, key);
    return f && f->is_number();
}
// Absent and wrongly typed values both read as 0, so a caller that must tell them from a real 0
// also asks isNumber.
double number(const json& t, const char* key) {
    const json* f = field(t, key);
    return f && f->is_number() ? f->get<double>() : 0;
}
bool isString(const json& t, const char* key) {
    const json* f = field(t, key);
    return f && f->is_string();
}
// As with number, an absent or wrongly typed value reads as an empty string; where that matters
// the caller tests field or isString.
std::string string(const json& t, const char* key) {
    const json* f = field(t, key);
    return f && f->is_string() ? f->get<std::string>() : std::string();
}
bool whole(double d) {
    // Infinity equals its own floor, so finiteness has to be tested as well.
    return std::isfinite(d) && std::floor(d) == d;
}

// A usable frame wins over a time. One that is not whole or is below 1 is passed over, not
// refused, if there is a time: frame 2.5 with time 100 is due at 100 ms, and e.frame stays as it
// was.
bool readWhen(const json& t, std::size_t index, ScriptedEvent& e, std::string& error) {
    const double frame = number(t, "frame");
    if (isNumber(t, "frame") && whole(frame) && frame >= 1) {
        // Checked before the cast, because converting a double too large for the integer type is
        // undefined.
        if (frame > static_cast<double>(kLatestFrame)) {
            return fail(error, index, "\"frame\" is beyond " + std::to_string(kLatestFrame) + " (a day)");
        }
        e.frame = static_cast<std::uint64_t>(frame);
        return true;
    }
    const double time = number(t, "time");
    if (isNumber(t, "time") && time >= 0) {
        // Not a plan but a mistake: headless, the run would wait for ever for such an event.
        if (!(time <= kLatestScriptMs)) {
            return fail(error, index,
                        "\"time\" is beyond " + std::to_string(static_cast<std::uint64_t>(kLatestScriptMs)) +
                            " ms (a day)");
        }
        e.time = time;
        return true;
    }
    return fail(error, index, "needs a \"time\" (ms, 0 or more) or a \"frame\" (1 or more)");
}

}  // namespace

bool isDeviceOrientation(std::string_view name) {
    for (const char* o :
         {"portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight", "faceUp", "faceDown"})
        if (name == o) return true;
    return false;
}

namespace {

// Fills `e` and answers true, or sets `error` and answers false. On failure `e` may be half
// filled, so the caller must drop it. Fields that a type does not use are ignored.
bool readEvent(const json& t, std::size_t index, ScriptedEvent& e, std::string& error) {
    if (!readWhen(t, index, e, error)) return false;
    const std::string type = string(t, "type");
    if (type == "touch") {
        e.kind = ScriptedEvent::Kind::Touch;
        e.phase = string(t, "phase");
        if (e.phase != "began" && e.phase != "moved" && e.phase != "ended" && e.phase != "cancelled") {
            return fail(error, index, "touch phase must be began, moved, ended or cancelled");
        }
        e.x = number(t, "x");
        e.y = number(t, "y");
        // The isNumber tests are needed because a missing coordinate would otherwise pass as a
        // touch at 0.
        if (!isNumber(t, "x") || !isNumber(t, "y") || !std::isfinite(e.x) || !std::isfinite(e.y))
            return fail(error, index, "touch needs x and y");
        if (field(t, "id")) {
            const double id = number(t, "id");
            // Up to this bound, just under 2 to the power 53, a double holds whole numbers
            // exactly, so the cast below neither rounds nor overflows.
            if (!isNumber(t, "id") || !whole(id) || std::abs(id) > 9.0e15)
                return fail(error, index, "touch id must be a whole number");
            e.id = static_cast<std::int64_t>(id);
        }
    } else if (type == "key") {
        e.kind = ScriptedEvent::Kind::Key;
        e.phase = string(t, "phase");
        e.keyName = string(t, "keyName");
        if ((e.phase != "down" && e.phase != "up") || e.keyName.empty()) {
            return fail(error, index, "key needs phase down or up and a keyName");
        }
    } else if (type == "text") {
        e.kind = ScriptedEvent::Kind::Text;
        e.text = string(t, "text");
        if (e.text.empty()) return fail(error, index, "text needs a non-empty \"text\"");
    } else if (type == "store") {
        e.kind = ScriptedEvent::Kind::Store;
        e.outcome = string(t, "outcome");
        if (const json* listings = field(t, "listings")) {
            if (!listings->is_boolean()) return fail(error, index, "store listings must be true or false");
            e.listings = listings->get<bool>() ? 1 : 0;
        }
        // An event may just switch the listings, as {"type": "store", "listings": false} does; its
        // outcome stays empty, and Input::applyStore then leaves the purchase answer alone. An
        // outcome that is present but not a text still fails the next test.
        const bool listingsOnly = e.listings >= 0 && !field(t, "outcome");
        if (!listingsOnly && e.outcome != "purchased" && e.outcome != "failed" && e.outcome != "cancelled" &&
            e.outcome != "pending")
            return fail(error, index, "store outcome must be purchased, failed, cancelled or pending");
        // Tested on the raw fields, since the readers below would quietly turn a wrong type into 0
        // or an empty text.
        if ((field(t, "errorType") && !isNumber(t, "errorType")) ||
            (field(t, "errorString") && !isString(t, "errorString")))
            return fail(error, index, "store errorType must be a number and errorString a text");
        e.errorType = number(t, "errorType");
        e.errorString = string(t, "errorString");
    } else if (type == "system") {
        e.kind = ScriptedEvent::Kind::System;
        e.name = string(t, "name");
        if (e.name != "applicationSuspend" && e.name != "applicationResume" && e.name != "applicationExit") {
            return fail(error, index,
                        "system name must be applicationSuspend, applicationResume or applicationExit");
        }
    } else if (type == "web") {
        e.kind = ScriptedEvent::Kind::Web;
        e.url = string(t, "url");
        // An event may carry both a url and an error code; both are kept, and on delivery the
        // error code is looked at first.
        if (isNumber(t, "errorCode")) e.errorCode = number(t, "errorCode");
        if ((field(t, "errorMessage") && !isString(t, "errorMessage")) || (e.url.empty() && !e.errorCode))
            return fail(error, index,
                        "web needs a non-empty \"url\" or a numeric \"errorCode\" and a text errorMessage");
        e.errorMessage = string(t, "errorMessage");
    } else if (type == "accelerometer") {
        e.kind = ScriptedEvent::Kind::Accelerometer;
        const std::pair<const char*, double*> axes[] = {{"xGravity", &e.xGravity}, {"yGravity", &e.yGravity},
                                                        {"zGravity", &e.zGravity}, {"xInstant", &e.xInstant},
                                                        {"yInstant", &e.yInstant}, {"zInstant", &e.zInstant}};
        // Each axis is optional, and one that is left out keeps the event's initial value.
        for (const auto& [key, out] : axes) {
            if (!field(t, key)) continue;
            *out = number(t, key);
            if (!isNumber(t, key) || !std::isfinite(*out))
                return fail(error, index, std::string("accelerometer ") + key + " must be a finite number");
        }
    } else if (type == "orientation") {
        e.kind = ScriptedEvent::Kind::Orientation;
        e.name = string(t, "orientation");
        if (!isDeviceOrientation(e.name)) {
            return fail(error, index,
                        "orientation must be portrait, portraitUpsideDown, landscapeLeft, landscapeRight, "
                        "faceUp or faceDown");
        }
    } else if (type == "push") {
        // Token and alert exclude each other. An empty token counts as absent, but an empty alert
        // counts as given: {"alert": ""} is a notification, while {"token": ""} alone is refused.
        e.kind = ScriptedEvent::Kind::Push;
        e.token = string(t, "token");
        e.alert = string(t, "alert");
        const json* inFront = field(t, "inFront");
        if ((field(t, "token") && !isString(t, "token")) || (field(t, "alert") && !isString(t, "alert")) ||
            (inFront && !inFront->is_boolean()))
            return fail(error, index, "push token and alert must be texts and inFront true or false");
        // One of the two: a registration answer is not a notification.
        if (e.token.empty() == !field(t, "alert"))
            return fail(error, index, "push needs either a non-empty \"token\" or an \"alert\"");
        if (!e.token.empty() && inFront) return fail(error, index, "push inFront goes with an alert only");
        // Left out, inFront is false.
        e.inFront = inFront && inFront->get<bool>();
    } else {
        return fail(error, index,
                    "type must be touch, key, text, store, system, web, accelerometer, orientation or push");
    }
    return true;
}

// Reads the script token by token and keeps only the events: a long script costs its events, never a
// document tree besides. Values nested in an event are not kept (no field is one), so no depth of
// nesting builds anything.
class ScriptReader final : public mv::json::Reader {
public:
    // Counting only goes through the text to learn how many events to make room for.
    explicit ScriptReader(bool counting) : counting_(counting) {}

    std::vector<ScriptedEvent> events;
    std::string error;

    // Stored as a JSON null, which field later reads as absent.
    bool null() override { return scalar(nullptr); }
    bool boolean(bool b) override { return scalar(b); }
    bool number(double d) override { return scalar(d); }
    bool string(std::string&& s) override { return scalar(std::move(s)); }
    bool startObject() override { return open(true); }
    bool startArray() override { return open(false); }
    bool endObject() override { return close(); }
    bool endArray() override { return close(); }
    bool key(std::string&& k) override {
        // Keys at every depth land here, also those inside nested values. That does no harm, as
        // each later field brings its own key before its value.
        key_ = std::move(k);
        // At depth 1 a key belongs to the root object, so an "events" field inside an event is not
        // mistaken for the list.
        if (depth_ == 1 && key_ == "events") {
            if (sawEvents_) return stop("\"events\" is given twice");
            sawEvents_ = true;
        }
        return true;
    }
    // The events read, or counted, so far.
    std::size_t count() const { return items_; }

    // After a whole text was read.
    bool finish() {
        // A bare array is itself the list and needs no "events" key.
        if (!rootIsObject_) return true;
        if (!sawEvents_) return stop("needs \"events\": an array of events (or is a bare array of them)");
        return true;
    }

private:
    bool stop(std::string why) {
        // The first reason is kept, being the one nearest the cause.
        if (error.empty()) error = std::move(why);
        return false;
    }
    // True when the value about to be read is the one of the root's "events" key.
    bool atEventsKey() const { return rootIsObject_ && depth_ == 1 && key_ == "events"; }

    template <class V>
    bool scalar(V&& v) {
        // The tests go from the outside in: a lone value as the whole text, a value in place of
        // the list, then a value among the events, where [5] gives "event 1: not an object". What
        // remains is an event's field or something to be ignored.
        if (depth_ == 0) return stop("not a JSON object or array");
        if (atEventsKey()) return stop("\"events\" must be an array");
        if (depth_ == listDepth_) return fail(error, items_++, "not an object");
        // A repeated key overwrites the earlier value, so the last one counts. Deeper values fail
        // the depth test and are dropped.
        if (inEvent_ && depth_ == eventDepth_ && !counting_) event_[key_] = std::forward<V>(v);
        return true;
    }
    // For {"events": [{"x": [1]}]} the root takes depth_ to 1, the list sets listDepth_ to 2, the
    // event sets eventDepth_ to 3 and the nested array takes depth_ to 4. In a bare array of
    // events the two marks are 1 and 2.
    bool open(bool object) {
        if (depth_ == 0) {
            rootIsObject_ = object;
            if (!object) listDepth_ = 1;
        } else if (atEventsKey()) {
            if (object) return stop("\"events\" must be an array");
            listDepth_ = 2;
        } else if (depth_ == listDepth_) {
            if (!object) return fail(error, items_++, "not an object");
            inEvent_ = true;
            eventDepth_ = depth_ + 1;
            event_ = json::object();
        } else if (inEvent_ && depth_ == eventDepth_ && !counting_) {
            event_[key_] = object ? json::object() : json::array();  // there, but of the wrong kind
        }
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        // After the decrement, being back at the list's depth means that an event's object has
        // just closed. Closing a value nested in an event leaves depth_ at eventDepth_ or deeper,
        // so it does not get here.
        if (inEvent_ && depth_ == listDepth_) {
            inEvent_ = false;
            // The counting pass stores no fields, so it must not check any; faults in them show in
            // the second pass.
            if (counting_) {
                ++items_;
                return true;
            }
            ScriptedEvent e;
            // items_ is still the index of this event, so a message names the right one; it goes
            // up just after success.
            if (!readEvent(event_, items_, e, error)) return false;
            ++items_;
            events.push_back(std::move(e));
        } else if (depth_ + 1 == listDepth_) {
            listDepth_ = -1;  // the list is done; an object after it (a second root) is not JSON
        }
        return true;
    }

    int depth_ = 0;        // containers open
    int listDepth_ = -1;   // the depth of the events in the list, while it is open
    int eventDepth_ = -1;  // the depth of the fields of the event being read
    bool rootIsObject_ = false;
    bool sawEvents_ = false;
    bool inEvent_ = false;
    bool counting_;
    std::string key_;
    json event_;
    // Serves as the count of finished events and as the index of the next one.
    std::size_t items_ = 0;
};
}  // namespace

std::optional<std::vector<ScriptedEvent>> parseInputScript(std::string_view text, std::string& error) {
    // Twice through the text, to make room for the events once: growing the list as they come would
    // hold up to three times their size at once.
    // The whole text or nothing; no depth limit, as nothing nested is kept.
    const mv::json::Limits limits{.maxBytes = kMaxInputScriptBytes, .maxDepth = 0};
    ScriptReader counter(true);
    // The result is ignored on purpose: text that is not valid fails again in the second pass,
    // which reports it. The count reached until then merely sizes the reservation.
    mv::json::read(text, counter, nullptr, limits);
    ScriptReader reader(false);
    reader.events.reserve(counter.count());
    std::string notJson;
    // finish runs just when the text was read to its end, since a missing "events" key cannot be
    // known sooner.
    if (!mv::json::read(text, reader, &notJson, limits) || !reader.finish()) {
        // The reader's own reason goes before the parser's, as it names the event at fault.
        error = !reader.error.empty() ? reader.error : !notJson.empty() ? notJson : "not JSON";
        return std::nullopt;
    }
    std::vector<ScriptedEvent> events = std::move(reader.events);
    // Frame-numbered events are due at the start of that frame: frame n runs at n × 1000/60 ms.
    auto due = [](const ScriptedEvent& e) { return e.frame ? e.frame * kFrameMs : e.time; };
    // Frame 3 is due at 50 ms, so it goes after an event at 40 ms and before one at 60. The stable
    // sort keeps events due at the same moment in written order, so a "began" stays ahead of its
    // "ended". Input relies on this order when it looks at the next event alone.
    auto before = [&](const auto& a, const auto& b) { return due(a) < due(b); };
    // Written in order, as scripts mostly are, it needs no sorting (nor the sort's copy of it).
    if (!std::is_sorted(events.begin(), events.end(), before))
        std::stable_sort(events.begin(), events.end(), before);
    return events;
}

std::optional<std::vector<ScriptedEvent>> loadInputScript(const std::string& path, std::string& error) {
    const std::string tooLarge =
        "larger than " + std::to_string(kMaxInputScriptBytes >> 20) + " MB, more than any script needs";
    std::error_code ec;
    // On some systems a folder opens like a file and fails at the first read, so it is told apart
    // here with a clearer message. The error-code form keeps the test from throwing.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + " is a folder";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // A regular file is refused by its size before anything is read; a pipe by what it gave.
    if (const auto size = std::filesystem::file_size(path, ec); !ec) {
        if (size > kMaxInputScriptBytes) {
            error = tooLarge;
            return std::nullopt;
        }
    }
    std::string text;
    char buffer[1 << 16];
    // The last block is usually short: read then fails, but gcount still tells how much came. A
    // file of 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so endless input is given up at most one buffer past the limit.
        if (text.size() > kMaxInputScriptBytes) {
            error = tooLarge;
            return std::nullopt;
        }
    }
    // The loop ends the same way at the end of the file and on a read error; bad() is set for the
    // error, so a part of a script is not taken for the whole.
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return parseInputScript(text, error);
}

}  // namespace platform
