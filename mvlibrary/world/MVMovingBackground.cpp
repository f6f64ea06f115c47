/*
 * Runs the strip as a ring of entries, cycle_, in which an entry without an image is a description
 * waiting for its turn. After create has checked the options, initialize fills the screen and
 * builds the ring; moveBackground then walks it once per step, dropping images, laying new ones
 * against a visible neighbour and shifting the others. Going up the ring means going left, or up,
 * on the screen, so sideSign_ decides which neighbour an image is laid against. The caller's list
 * and cycle_ are extended together and stay in the same order.
 */
#include "mvlibrary/world/MVMovingBackground.h"

#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

#include <cmath>

namespace mvlibrary {

namespace {
constexpr const char* kBadInfo = "ERROR: MVMovingBackground - Images info not provided correctly";
}

std::shared_ptr<MVMovingBackground> MVMovingBackground::create(platform::Engine& engine,
                                                               const mv::TablePtr& options) {
    mv::check(options != nullptr, "ERROR: MVMovingBackground - an options table is expected");
    const mv::TablePtr images = options->table("images");
    mv::check(images && images->length() > 0, "list of images is empty");
    const mv::TablePtr sense = options->table("sense");
    const double sx = sense ? sense->number("x", 0) : 0, sy = sense ? sense->number("y", 0) : 0;
    // Passes when just one axis is non-zero: {0, 0} fails as well as {1, 1}. Later code relies on
    // this, taking sense_.x == 0 to mean a vertical strip.
    mv::check((sx != 0) != (sy != 0), "Sense must be either vertical or horizontal");
    auto bg = std::make_shared<MVMovingBackground>(engine);
    // Only the direction is kept, so the size of sense has no effect on speed: {x = -4} becomes
    // {-1, 0}.
    bg->sense_ = {sx != 0 ? (sx > 0 ? 1.0 : -1.0) : 0.0, sy != 0 ? (sy > 0 ? 1.0 : -1.0) : 0.0};
    sense->set("x", bg->sense_.x);
    sense->set("y", bg->sense_.y);
    bg->images_ = images;
    bg->velocity_ = options->number("velocity", 0);
    // With a starting velocity of 0, lastVelocity_ keeps its initial 1, so the side still has a
    // sign before the background first moves.
    if (bg->velocity_ != 0) bg->lastVelocity_ = bg->velocity_;
    bg->updateSide();
    bg->initialize();
    return bg;
}

void MVMovingBackground::updateSide() {
    const double s = sense_.x != 0 ? sense_.x : sense_.y;
    // Positive means that new images go to the left or the top. With sense 1 and velocity -3 the
    // result is -1: the images travel left and new ones are laid on the right.
    sideSign_ = s * (lastVelocity_ < 0 ? -1 : 1);
}

void MVMovingBackground::setVelocity(double velocity) {
    velocity_ = velocity;
    if (velocity != 0) lastVelocity_ = velocity;
    updateSide();
}

// Turns an offset description into one number: a number stands for itself, a table is a range and
// anything else gives 0. With {min = 10, max = 30}, a random value of 0.25 gives 10 + 20 × 0.25 =
// 15.
double MVMovingBackground::drawOffset(const mv::Value& spec) {
    if (spec.isNumber()) return spec.number();
    if (const mv::TablePtr t = spec.tableOr(nullptr)) {
        const double lo = t->number("min", 0), hi = t->number("max", 0);
        return lo + (hi - lo) * engine_.random().next();
    }
    return 0;
}

// Tries the three forms in a fixed order, so a description with file, width and height is loaded
// from the file even if it also has a newImage function. The offsets are drawn last, once an image
// is certain to exist.
void MVMovingBackground::infoToImage(Entry& e) {
    const mv::TablePtr& d = e.info;
    mv::check(d != nullptr, kBadInfo);
    std::shared_ptr<platform::DisplayObject> image;
    if (d->get("file").isString() && d->get("width").isNumber() && d->get("height").isNumber()) {
        image = engine_.display().newImage(d->string("file"), d->number("width"), d->number("height"), this);
    } else if (!d->get("imageSheet").isNil() && !d->get("sheetInfo").isNil() &&
               !d->get("imageName").isNil()) {
        const mv::Value sheetRef = d->get("imageSheet");
        const util::SheetWithInfo sheet =
            sheetRef.isString()
                ? util::newImageSheet(engine_, sheetRef.string(), d->get("sheetInfo"))
                : util::newImageSheet(engine_, sheetRef.as<platform::ImageSheet>(), d->get("sheetInfo"));
        image = util::imageFromImageSheet(engine_, sheet.sheet, mv::Value(sheet.info), d->get("imageName"),
                                          false, this);
    } else if (d->get("newImage").isFunction()) {
        // The function receives its own description and hands back the image. The other two forms
        // pass this group along, whereas here the insertion is done explicitly.
        const mv::Value args[] = {mv::Value(d)};
        image = d->get("newImage").call(mv::Args(args, 1)).as<platform::DisplayObject>();
        if (image) insert(image);
    } else {
        throw mv::Error(kBadInfo);
    }
    mv::check(image != nullptr, kBadInfo);
    e.image = image;
    e.offsetX = drawOffset(d->get("offsetX"));
    e.offsetY = drawOffset(d->get("offsetY"));
}

// The absolute value keeps mirrored images right: a width of 200 at xScale -0.5 gives 50, not -50.
double MVMovingBackground::halfWidth(const Entry& e) const {
    return std::abs(e.image->width() * e.image->xScale) / 2;
}

double MVMovingBackground::halfHeight(const Entry& e) const {
    return std::abs(e.image->height() * e.image->yScale) / 2;
}

// Image positions are local to the group, so the group's own x and y are added before comparing.
// An image that just touches an edge counts as out: on a screen from 0 to 480, one 200 wide is out
// at a centre of -100 or 580.
bool MVMovingBackground::offScreen(const Entry& e) const {
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    const double cx = e.image->x + x, cy = e.image->y + y;
    const double hw = halfWidth(e), hh = halfHeight(e);
    return cx >= s.screenRight + hw || cx <= s.screenLeft - hw || cy <= s.screenTop - hh ||
           cy >= s.screenBottom + hh;
}

bool MVMovingBackground::gapOpen(const Entry& p) const {
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    const auto& i = *p.image;
    if (sense_.x > 0) return i.x + halfWidth(p) >= s.screenLeft;
    if (sense_.x < 0) return i.x - halfWidth(p) <= s.screenRight;
    if (sense_.y > 0) return i.y + halfHeight(p) >= s.screenTop;
    return i.y - halfHeight(p) <= s.screenBottom;
}

// Lays images from the right or bottom edge towards the left or top, whatever the sign of sense,
// and stops after the first one that is wholly outside. On a screen from 0 to 480 with images 200
// wide and no offsets, the centres are 380, 180, -20 and -220. Runs once, from create, because it
// takes the list's present length as one round.
void MVMovingBackground::initialize() {
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    const std::size_t n = images_->length();
    std::vector<mv::TablePtr> given;
    // Copied first, because images_ grows while the loops below still need the original round.
    for (std::size_t i = 1; i <= n; ++i)
        given.push_back(images_->table(static_cast<double>(i)));
    cycle_.clear();
    for (const auto& d : given)
        cycle_.push_back({d, nullptr});
    const bool horizontal = sense_.x != 0;
    std::size_t k = 0;
    const Entry* previous = nullptr;
    for (;; ++k) {
        Entry e{given[k % n], nullptr};
        infoToImage(e);
        if (!previous) {
            e.image->x = horizontal ? s.screenRight - halfWidth(e) : s.centerX;
            e.image->y = horizontal ? s.centerY : s.screenBottom - halfHeight(e);
        } else if (horizontal) {
            e.image->x = previous->image->x - halfWidth(*previous) - previous->offsetX - halfWidth(e);
            e.image->y = s.centerY;
        } else {
            e.image->x = s.centerX;
            e.image->y = previous->image->y - halfHeight(*previous) - previous->offsetY - halfHeight(e);
        }
        images_->append(mv::Value(e.info));
        cycle_.push_back(std::move(e));
        // Taken again after each push_back, which may move the entries and leave an older pointer
        // dangling.
        previous = &cycle_.back();
        if (offScreen(cycle_.back())) break;
    }
    // The rest of the round, so that the strip goes on with the description after the last one made.
    const std::size_t next = (k + 1) % n;
    for (std::size_t i = next; i < n; ++i) {
        images_->append(mv::Value(given[i]));
        cycle_.push_back({given[i], nullptr});
    }
}

void MVMovingBackground::moveBackground(std::optional<double> velocity) {
    if (velocity) setVelocity(*velocity);
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    const std::size_t count = cycle_.size();
    // An image laid against a neighbour that has already made this step's move is in place: moving
    // it again would narrow its gap by the velocity.
    std::vector<bool> moved(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        Entry& e = cycle_[i];
        bool inPlace = false;
        if (!e.image) {
            // The modulo joins both ends of the ring: with nine entries, entry 0 is laid against
            // entry 8 when the side is positive, and entry 8 against entry 0 when it is negative.
            const std::size_t j = sideSign_ > 0 ? (i + count - 1) % count : (i + 1) % count;
            const Entry& p = cycle_[j];
            if (p.image && !offScreen(p) && gapOpen(p)) {
                infoToImage(e);
                if (sense_.x != 0) {
                    e.image->x = p.image->x - sideSign_ * (p.offsetX + halfWidth(p) + halfWidth(e));
                    e.image->y = s.centerY + p.offsetY;
                } else {
                    e.image->y = p.image->y - sideSign_ * (p.offsetY + halfHeight(p) + halfHeight(e));
                    e.image->x = s.centerX + p.offsetX;
                }
                // On the positive side the neighbour was usually handled just before, so its new
                // position is already included. On the negative side it usually moves later in
                // this pass, so the new image must take the same shift itself.
                inPlace = moved[j];
            }
        } else if (offScreen(e)) {
            // The entry stays in the ring with its description; its offsets are drawn afresh when
            // it next gets an image.
            e.image->removeSelf();
            e.image.reset();
        }
        if (e.image && !inPlace) {
            e.image->x += velocity_ * sense_.x;
            e.image->y += velocity_ * sense_.y;
        }
        moved[i] = e.image != nullptr;
    }
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVMovingBackground", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    auto make = mv::Value([e](mv::Args a) -> mv::Value {
        // An argument that is not a table arrives as null and is refused by the first check in
        // create.
        return mv::Value(MVMovingBackground::create(*e, mv::arg(a, 0).tableOr(nullptr)));
    });
    auto module = mv::record({{"new", make}});
    engine.globals().set("MVMovingBackground", mv::Value(module));
    return mv::Value(module);
});
}  // namespace

}  // namespace mvlibrary
