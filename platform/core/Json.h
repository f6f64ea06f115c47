#pragma once
// JSON text <-> mv::Value at the file and network boundary.
//
// Every JSON text the program takes in (documents, input scripts, downloads, asset tables) is read by
// `read` here: the whole text is one value, nothing follows it but white space, and size and nesting
// are checked while reading, so a hostile or damaged text costs no more than its limits allow.

#include "platform/core/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mv::json {

// The most a local document may hold: far beyond any the program writes. A larger text is not read.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{16} << 20;
// As deep as encode writes: a deeper text is refused before it can exhaust the stack, here or when
// its tables are freed.
inline constexpr int kMaxDepth = 256;

struct Limits {
    std::size_t maxBytes = kMaxDocumentBytes;
    // Values nested deeper than this (the root is at depth 0) are refused; 0: no limit, for readers
    // that keep nothing nested.
    int maxDepth = kMaxDepth;
};

// Takes a text's values as they are read, in text order. A method that answers false stops the
// reading; the reader keeps its own reason.
class Reader {
public:
    virtual ~Reader() = default;
    virtual bool null() = 0;
    virtual bool boolean(bool value) = 0;
    virtual bool number(double value) = 0;
    virtual bool string(std::string&& value) = 0;
    virtual bool startObject() = 0;
    virtual bool key(std::string&& name) = 0;
    virtual bool endObject() = 0;
    virtual bool startArray() = 0;
    virtual bool endArray() = 0;
};

// Reads a whole text into `reader`. Answers false when the text is not exactly one JSON value with
// nothing but white space after it (a NUL byte anywhere makes it invalid), when it is longer than
// limits.maxBytes, when it nests deeper than limits.maxDepth (found when the level opens, before
// anything deeper is read), or when the reader stopped. `error` says why, unless the reader stopped.
bool read(std::string_view text, Reader& reader, std::string* error = nullptr, const Limits& limits = {});

// Objects become tables with string keys (in key order; of a key given twice the last counts),
// arrays list parts, null nil. Answers nothing when `read` refuses the text or it is a bare null.
std::optional<Value> decode(std::string_view text, std::string* error = nullptr, const Limits& limits = {});

// A table with only a list part (or nothing) is an array, any other table an object whose
// number keys are written as text. Functions, objects and keys that are neither numbers nor
// strings cannot be written: mv::Error.
std::string encode(const Value& value, bool pretty = false);

}  // namespace mv::json
