#pragma once
// The score normaliser: turns a score or a play count into one of a few fixed steps, so analytics
// labels and values group players into buckets instead of carrying raw numbers.
//
// Scores round up on the library's ladder (1..20, 25..50 by 5, 60..100 by 10, 120..200 by 20,
// 300..1000 by 100), in units of `scale` of the optional global record `configMVScore` (1 without
// it). Play counts round down on 1..20, 25..50 by 5, then 100, and from 20 on read as a text with
// "+" ("20+" … "100+"), since such a bucket holds every count above it.

#include "platform/core/Value.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVScoreNormalizer final : public mv::Object {
public:
    explicit MVScoreNormalizer(double scale = 1) : scale_(scale) {}
    std::string_view typeName() const override { return "MVScoreNormalizer"; }
    static std::shared_ptr<MVScoreNormalizer> of(platform::Engine& engine);

    double scale() const { return scale_; }
    double normalize(double score) const;
    // A number below 20, a text from 20 on.
    mv::Value normalizePlayCount(double playCount) const;

private:
    double scale_;
};

}  // namespace mvlibrary
