/*
 * Plays frame sequences from an image sheet, driven by an animator that the engine steps. Table
 * records become sequences, the constructor checks their frames against the sheet, and play()
 * fixes a start time and lists the sprite with the animator. Each step calls advance(), which
 * derives the frame from the elapsed time, shows it and tells "sprite" listeners. A listener may
 * pause, restart or remove the sprite in the middle of a step, so state is settled before each
 * event and read again after it.
 */
#include "platform/display/Sprite.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>
#include <cmath>

namespace platform {

// ------------------------------------------------------------------------------------- sequences

std::vector<std::size_t> SpriteSequence::frameList() const {
    if (!frames.empty()) return frames;
    std::vector<std::size_t> out;
    // Without an explicit list the frames run on from start: start 5 and count 3 give 5, 6, 7.
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(start + i);
    return out;
}

SpriteSequence SpriteSequence::fromRecord(const mv::Table& r) {
    SpriteSequence s;
    s.name = r.string("name");
    if (const mv::TablePtr frames = r.table("frames")) {
        for (const auto& v : frames->items()) {
            std::int64_t n = 0;
            mv::check(v.integer(n) && n >= 1, "ERROR : display : newSprite - sequence \"" + s.name +
                                                  "\" has a frame that is not a number");
            s.frames.push_back(static_cast<std::size_t>(n));
        }
    }
    // Clamped while still a double, since converting a negative value to an unsigned type is
    // undefined. Fractions are cut off, so 2.7 becomes 2.
    s.start = static_cast<std::size_t>(std::max(1.0, r.number("start", 1)));
    s.count = static_cast<std::size_t>(std::max(1.0, r.number("count", 1)));
    s.time = std::max(0.0, r.number("time", 0));
    // 0 means no limit: advance() ends a sequence only when loopCount is above 0.
    s.loopCount = static_cast<int>(std::max(0.0, r.number("loopCount", 0)));
    const std::string direction = r.string("loopDirection", "forward");
    mv::check(direction == "forward",
              "ERROR : display : newSprite - loopDirection \"" + direction + "\" is not supported");
    return s;
}

std::vector<SpriteSequence> SpriteSequence::listFrom(const mv::Table& data) {
    std::vector<SpriteSequence> out;
    // No array part means the table is itself the one sequence record, not a list of them.
    if (data.length() == 0) {
        out.push_back(fromRecord(data));
        return out;
    }
    for (const auto& v : data.items()) {
        const mv::TablePtr r = v.tableOr(nullptr);
        mv::check(r != nullptr, "ERROR : display : newSprite - a sequence is not a record");
        out.push_back(fromRecord(*r));
    }
    return out;
}

// -------------------------------------------------------------------------------------- animator

void SpriteAnimator::add(const std::shared_ptr<Sprite>& sprite) {
    playing_.push_back(sprite);
}

void SpriteAnimator::step(double nowMs) {
    // The walk holds strong references, so a listener that drops the last outside reference cannot
    // destroy a sprite while it is being stepped. Entries whose sprite is already gone fall out
    // here.
    walk_.clear();
    for (const auto& w : playing_) {
        if (auto s = w.lock()) walk_.push_back(std::move(s));
    }
    // Sprites that start playing during the walk are added to the emptied list and step next frame.
    playing_.clear();
    for (std::size_t i = 0; i < walk_.size(); ++i) {
        bool goesOn = false;
        try {
            goesOn = walk_[i]->advance(nowMs);
        } catch (...) {
            // A listener failed: this sprite and those not yet stepped stay listed for the next frame.
            playing_.insert(playing_.end(), walk_.begin() + static_cast<std::ptrdiff_t>(i), walk_.end());
            walk_.clear();
            throw;
        }
        if (goesOn) {
            playing_.push_back(walk_[i]);
        } else {
            // Clearing the flag lets a later play() list the sprite again. While it is set, play()
            // adds nothing, which keeps a sprite from being listed, and so stepped, twice.
            walk_[i]->listed_ = false;
        }
    }
    walk_.clear();
}

std::size_t SpriteAnimator::playingCount() const {
    // A paused or stopped sprite stays listed until the next step, so the length of the list would
    // count too many.
    return static_cast<std::size_t>(std::count_if(playing_.begin(), playing_.end(), [](const auto& w) {
        auto s = w.lock();
        return s && s->isPlaying();
    }));
}

// ---------------------------------------------------------------------------------------- sprite

namespace {
// Runs inside the base class initializer, so a bad sheet or frame number is reported before any
// part of the sprite is built.
std::shared_ptr<ImageSheet> checkedSheet(std::shared_ptr<ImageSheet> sheet,
                                         const std::vector<SpriteSequence>& seqs) {
    mv::check(sheet != nullptr, "ERROR : display : newSprite - image sheet expected, got nil");
    for (const auto& s : seqs) {
        mv::check(!s.frameList().empty(),
                  "ERROR : display : newSprite - sequence \"" + s.name + "\" has no frames");
        for (std::size_t f : s.frameList()) {
            mv::check(sheet->frame(f) != nullptr,
                      "ERROR : display : newSprite - sequence \"" + s.name + "\" names frame " +
                          std::to_string(f) + ", the sheet has " + std::to_string(sheet->frameCount()));
        }
    }
    return sheet;
}

// Checked on its own: the compiler may take it before checkedSheet.
std::size_t firstFrame(const std::vector<SpriteSequence>& seqs) {
    mv::check(!seqs.empty(), "ERROR : display : newSprite - no sequence");
    const auto frames = seqs.front().frameList();
    mv::check(!frames.empty(),
              "ERROR : display : newSprite - sequence \"" + seqs.front().name + "\" has no frames");
    return frames.front();
}
}  // namespace

// The base is initialized before the members, so both checks read `sequences` before it is moved
// into sequences_.
Sprite::Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> sequences,
               std::weak_ptr<SpriteAnimator> animator, TextureFilter filter)
    : SheetImage(checkedSheet(std::move(sheet), sequences), firstFrame(sequences), filter),
      sequences_(std::move(sequences)), animator_(std::move(animator)) {
    frames_ = sequences_.front().frameList();
}

// The sequence's time is shared equally among its frames: 800 ms over 8 frames is 100 ms each.
// With no time set, each frame lasts kFrameMs.
double Sprite::slotMs() const {
    const double t = sequence().time;
    return t > 0 ? t / static_cast<double>(frames_.size()) : kFrameMs;
}

// Takes a zero-based index and drops any size set through setWidth or setHeight. Frame changes
// during play pass the size factors on instead.
void Sprite::select(std::size_t index) {
    index_ = index;
    slot_ = index;
    sizeX_ = sizeY_ = 1;
    showFrame(frames_[index]);
}

void Sprite::setSequence(std::string_view name) {
    const auto it =
        std::find_if(sequences_.begin(), sequences_.end(), [&](const auto& s) { return s.name == name; });
    mv::check(it != sequences_.end(),
              "ERROR : display : setSequence - no sequence \"" + std::string(name) + "\"");
    current_ = static_cast<std::size_t>(it - sequences_.begin());
    frames_ = it->frameList();
    // With paused_ cleared too, the next play() starts at the first frame and sends "began" again.
    playing_ = paused_ = beganDue_ = false;
    select(0);
}

void Sprite::setFrame(std::size_t index) {
    mv::check(index >= 1 && index <= frames_.size(),
              "ERROR : display : setFrame - frame " + std::to_string(index) + " is not in the sequence");
    select(index - 1);
    playing_ = beganDue_ = false;
    paused_ = true;
    // Stored as if play had reached the start of this frame: frame 3 at 100 ms each gives 200, so
    // play() resumes there and holds it for its full 100 ms.
    pausedAtMs_ = static_cast<double>(index - 1) * slotMs();
}

void Sprite::play() {
    if (playing_ || removed()) return;
    auto animator = animator_.lock();
    if (!animator) return;
    const double now = animator->now();
    if (paused_) {
        // Moving the start back by the time already played leaves the pause out of the elapsed
        // time.
        startMs_ = now - pausedAtMs_;
    } else {
        startMs_ = now;
        index_ = slot_ = 0;
        showFrame(frames_[0], sizeX_, sizeY_);
        beganDue_ = true;
    }
    playing_ = true;
    paused_ = false;
    if (!listed_) {
        if (auto me = std::dynamic_pointer_cast<Sprite>(weak_from_this().lock())) {
            listed_ = true;
            animator->add(me);
        }
    }
}

// beganDue_ is left as it is, so a sprite paused before its first step still sends "began" after
// it resumes.
void Sprite::pause() {
    if (!playing_) return;
    auto animator = animator_.lock();
    pausedAtMs_ = animator ? animator->now() - startMs_ : 0;
    playing_ = false;
    paused_ = true;
}

void Sprite::setWidth(double w) {
    SheetImage::setWidth(w);
    // Kept as a factor, not a width, so that later frames of another size can be scaled alike.
    sizeX_ = w / ownWidth();
}

void Sprite::setHeight(double h) {
    SheetImage::setHeight(h);
    sizeY_ = h / ownHeight();
}

// Returns whether the sprite should stay listed for the next frame.
bool Sprite::advance(double nowMs) {
    if (!playing_ || removed()) return false;
    if (beganDue_) {
        beganDue_ = false;
        emit("began");
        if (!playing_ || removed()) return playing_ && !removed();
    }
    // Read only after "began", whose listener may have switched to a sequence of another length.
    const std::size_t n = frames_.size();
    // A tiny allowance, so a frame time that lands on a slot boundary counts as reaching it.
    const double elapsed = std::max(0.0, nowMs - startMs_);
    // Counts slots since the start across all loops: 250 ms at 100 ms each is slot 2. A start
    // later than this frame's time counts as 0 elapsed.
    const auto slot = static_cast<std::size_t>(std::floor(elapsed / slotMs() + 1e-9));
    const int loops = sequence().loopCount;
    // With 4 frames and 2 loops, slots 0 to 7 play and slot 8 ends the sequence, resting on the
    // last frame with slot_ at 7.
    if (loops > 0 && slot >= n * static_cast<std::size_t>(loops)) {
        playing_ = false;
        if (index_ != n - 1) showFrame(frames_[n - 1], sizeX_, sizeY_);
        index_ = n - 1;
        slot_ = n * static_cast<std::size_t>(loops) - 1;
        emit("ended");
        // True when the "ended" listener called play() again; the sprite is still listed, so this
        // result alone keeps it stepping.
        return playing_ && !removed();
    }
    if (slot == slot_) return true;
    // With 4 frames, going from slot 3 to 4 crosses into the next loop. A long frame may skip
    // slots: 3 to 9 shows index 1 and sends a single "loop".
    const bool looped = slot / n != slot_ / n;
    slot_ = slot;
    index_ = slot % n;
    showFrame(frames_[index_], sizeX_, sizeY_);
    emit(looped ? "loop" : "next");
    return playing_ && !removed();
}

void Sprite::emit(std::string_view phase) {
    if (!hasEventListener("sprite")) return;  // most sprites have no listener: no record to build
    auto event = makeEvent("sprite");
    event->rawset("phase", std::string(phase));
    if (auto me = weak_from_this().lock()) event->rawset("target", mv::Value(me));
    event->rawset("sequence", sequence().name);
    // Listeners get the position within the sequence counted from 1, as setFrame() takes it, not
    // the sheet's frame number.
    event->rawset("frame", static_cast<double>(index_ + 1));
    dispatchEvent(event);
}

// --------------------------------------------------------------------------------------- factory

SpriteAnimator& DisplayFactory::spriteAnimator() {
    if (!sprites_) {
        sprites_ = std::make_shared<SpriteAnimator>(engine_.clock());
        // Registered once, when the animator is first made. The step holds it weakly, so the
        // engine's list does not keep it alive.
        engine_.addFrameStep(FramePhase::Tweens,
                             [weak = std::weak_ptr<SpriteAnimator>(sprites_)](double now) {
                                 if (auto a = weak.lock()) a->step(now);
                             });
    }
    return *sprites_;
}

std::shared_ptr<Sprite> DisplayFactory::newSprite(const std::shared_ptr<ImageSheet>& sheet,
                                                  std::vector<SpriteSequence> sequences, Group* parent) {
    // Makes sure sprites_ exists before it is handed to the sprite, which could not play without
    // an animator.
    spriteAnimator();
    auto sprite = std::make_shared<Sprite>(sheet, std::move(sequences), sprites_, textureFilter);
    (parent ? parent : engine_.stage().get())->insert(sprite);
    return sprite;
}

std::shared_ptr<Sprite> DisplayFactory::newSprite(const std::shared_ptr<ImageSheet>& sheet,
                                                  const mv::Table& sequenceData, Group* parent) {
    return newSprite(sheet, SpriteSequence::listFrom(sequenceData), parent);
}

}  // namespace platform
