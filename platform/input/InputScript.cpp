#include "platform/input/InputScript.h"

#include "platform/core/Json.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

namespace {
bool fail(std::string& error, std::size_t index, const std::string& why) {
    error = "event " + std::to_string(index + 1) + ": " + why;
    return false;
}

bool readEvent(const mv::Table& t, std::size_t index, ScriptedEvent& e, std::string& error) {
    const mv::Value time = t.get("time"), frame = t.get("frame");
    std::int64_t n = 0;
    if (frame.integer(n) && n >= 1) {
        e.frame = static_cast<std::uint64_t>(n);
    } else if (time.isNumber() && time.number() >= 0) {
        e.time = time.number();
    } else {
        return fail(error, index, "needs a \"time\" (ms, 0 or more) or a \"frame\" (1 or more)");
    }
    const std::string type = t.string("type");
    if (type == "touch") {
        e.kind = ScriptedEvent::Kind::Touch;
        e.phase = t.string("phase");
        if (e.phase != "began" && e.phase != "moved" && e.phase != "ended" && e.phase != "cancelled") {
            return fail(error, index, "touch phase must be began, moved, ended or cancelled");
        }
        if (!t.get("x").isNumber() || !t.get("y").isNumber())
            return fail(error, index, "touch needs x and y");
        e.x = t.number("x");
        e.y = t.number("y");
        if (!t.get("id").isNil() && !t.get("id").integer(e.id))
            return fail(error, index, "touch id must be a whole number");
    } else if (type == "key") {
        e.kind = ScriptedEvent::Kind::Key;
        e.phase = t.string("phase");
        e.keyName = t.string("keyName");
        if ((e.phase != "down" && e.phase != "up") || e.keyName.empty()) {
            return fail(error, index, "key needs phase down or up and a keyName");
        }
    } else if (type == "text") {
        e.kind = ScriptedEvent::Kind::Text;
        if (!t.get("text").isString() || t.string("text").empty())
            return fail(error, index, "text needs a non-empty \"text\"");
        e.text = t.string("text");
    } else if (type == "store") {
        e.kind = ScriptedEvent::Kind::Store;
        e.outcome = t.string("outcome");
        if (e.outcome != "purchased" && e.outcome != "failed" && e.outcome != "cancelled")
            return fail(error, index, "store outcome must be purchased, failed or cancelled");
        const mv::Value errorType = t.get("errorType"), errorString = t.get("errorString");
        if ((!errorType.isNil() && !errorType.isNumber()) ||
            (!errorString.isNil() && !errorString.isString()))
            return fail(error, index, "store errorType must be a number and errorString a text");
        e.errorType = errorType.isNumber() ? errorType.number() : 0;
        e.errorString = t.string("errorString");
    } else if (type == "system") {
        e.kind = ScriptedEvent::Kind::System;
        e.name = t.string("name");
        if (e.name != "applicationSuspend" && e.name != "applicationResume" && e.name != "applicationExit") {
            return fail(error, index,
                        "system name must be applicationSuspend, applicationResume or applicationExit");
        }
    } else {
        return fail(error, index, "type must be touch, key, text, store or system");
    }
    return true;
}
}  // namespace

std::optional<std::vector<ScriptedEvent>> parseInputScript(std::string_view json, std::string& error) {
    std::string jsonError;
    auto doc = mv::json::decode(json, &jsonError);
    if (!doc || !doc->isTable()) {
        error = jsonError.empty() ? "not a JSON object or array" : jsonError;
        return std::nullopt;
    }
    mv::TablePtr list = doc->table();
    if (list->has("events")) list = list->table("events");
    if (!list) {
        error = "\"events\" must be an array";
        return std::nullopt;
    }
    std::vector<ScriptedEvent> events;
    for (std::size_t i = 0; i < list->length(); ++i) {
        const mv::Value item = list->items()[i];
        if (!item.isTable()) {
            fail(error, i, "not an object");
            return std::nullopt;
        }
        ScriptedEvent e;
        if (!readEvent(*item.table(), i, e, error)) return std::nullopt;
        events.push_back(std::move(e));
    }
    // Frame-numbered events are due at the start of that frame: frame n runs at n × 1000/60 ms.
    auto due = [](const ScriptedEvent& e) { return e.frame ? e.frame * (1000.0 / 60.0) : e.time; };
    std::stable_sort(events.begin(), events.end(),
                     [&](const auto& a, const auto& b) { return due(a) < due(b); });
    return events;
}

std::optional<std::vector<ScriptedEvent>> loadInputScript(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseInputScript(text.str(), error);
}

}  // namespace platform
