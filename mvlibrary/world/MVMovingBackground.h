#pragma once
// The moving background: an endless strip of images along one axis, horizontal or vertical. The
// owner calls `moveBackground` once per step; every image moves by the velocity along `sense`,
// images that have left the screen are dropped, and new ones are laid against the last visible one,
// running through the image descriptions without end, so only images near the screen are alive.
//
// Options of `create`: `images` (at least one description: {file, width, height}, {imageSheet,
// sheetInfo, imageName} or {newImage = function(description)}, each with optional `offsetX` and
// `offsetY`, a number or {min, max} drawn anew for every image), `sense` ({x, y}, exactly one
// non-zero; normalised in place) and `velocity`. The caller's `images` list is extended in place to
// the cycle list: the descriptions given, those of the initial fill, then the rest of one round.
// The side on which new images are laid follows sense × the last non-zero velocity, so a background
// whose velocity passes through zero or starts negative still lays images where the screen opens.

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVMovingBackground final : public platform::Group {
public:
    static std::shared_ptr<MVMovingBackground> create(platform::Engine& engine, const mv::TablePtr& options);
    explicit MVMovingBackground(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVMovingBackground"; }

    struct Entry {
        mv::TablePtr info;
        std::shared_ptr<platform::DisplayObject> image;
        double offsetX = 0, offsetY = 0;  // drawn for the live image
    };

    // One step; a given velocity goes through setVelocity first.
    void moveBackground(std::optional<double> velocity = std::nullopt);
    void setVelocity(double velocity);
    // Makes the image of an entry (inserted into the group, offsets drawn); stops with
    // "ERROR: MVMovingBackground - Images info not provided correctly" for a description of no form.
    void infoToImage(Entry& entry);
    // The initial fill.
    void initialize();

    const std::vector<Entry>& cycle() const { return cycle_; }
    platform::Point sense() const { return sense_; }
    double sideSign() const { return sideSign_; }
    double velocity() const { return velocity_; }

private:
    bool offScreen(const Entry& e) const;
    bool gapOpen(const Entry& p) const;
    double halfWidth(const Entry& e) const;
    double halfHeight(const Entry& e) const;
    double drawOffset(const mv::Value& spec);
    void updateSide();

    platform::Engine& engine_;
    mv::TablePtr images_;  // the caller's list, the cycle list's descriptions
    std::vector<Entry> cycle_;
    platform::Point sense_{1, 0};
    double velocity_ = 0, lastVelocity_ = 1, sideSign_ = 1;
};

}  // namespace mvlibrary
