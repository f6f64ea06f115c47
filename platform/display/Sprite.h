#pragma once
// Animated sprites: a sheet image that steps through the frames of named sequences on the frame
// clock. One SpriteAnimator per engine steps every playing sprite once per frame.
//
// Timing: a sequence of n frames with `time` T shows each frame for T / n ms (one frame of the
// clock when T is 0); the frame shown is the one whose slot the time since play() falls in, so a
// slow frame skips frames instead of slowing down. With loopCount L > 0 the sprite ends when
// L × T ms have passed, on its last frame; with 0 it loops without end.
//
// Events: "sprite" records {name = "sprite", phase, target, sequence, frame}, dispatched from the
// frame step, at most one per sprite and frame besides "began":
//   began  on the first step after play() started the sequence from its beginning
//   next   the shown frame changed within a pass
//   loop   a new pass began
//   ended  the last pass is over (the sprite stops on its last frame)
// A resumed sprite (play after pause) goes on where it was, without "began".

#include "platform/core/Value.h"
#include "platform/display/ImageSheet.h"
#include "platform/time/Clock.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct SpriteSequence {
    std::string name;
    std::vector<std::size_t> frames;  // sheet frame numbers; empty: start, start + 1, … start + count − 1
    std::size_t start = 1, count = 1;
    double time = 0;    // ms of one pass over the frames
    int loopCount = 0;  // passes; 0: without end

    // The sheet frame numbers of the sequence in order.
    std::vector<std::size_t> frameList() const;
    // From a record {name =, frames = {…} | start =, count =, time =, loopCount =, loopDirection =}.
    // Only the "forward" direction exists; another stops with mv::Error.
    static SpriteSequence fromRecord(const mv::Table& record);
    // One record, or a list of them.
    static std::vector<SpriteSequence> listFrom(const mv::Table& sequenceData);
};

class Sprite;

class SpriteAnimator {
public:
    explicit SpriteAnimator(const Clock& clock) : clock_(clock) {}
    double now() const { return clock_.nowMs(); }
    // Steps every playing sprite (the engine calls this once per frame).
    void step(double nowMs);
    std::size_t playingCount() const;

private:
    friend class Sprite;
    void add(const std::shared_ptr<Sprite>& sprite);

    const Clock& clock_;
    std::vector<std::weak_ptr<Sprite>> playing_;
    std::vector<std::shared_ptr<Sprite>> walk_;  // scratch of step()
};

class Sprite final : public SheetImage {
public:
    // Shows the first frame of the first sequence, not playing. Stops with mv::Error when there is no
    // sequence, or a sequence has no frames or names a frame the sheet lacks. The display factory
    // gives it the engine's animator; without one it never plays.
    Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> sequences,
           std::weak_ptr<SpriteAnimator> animator, TextureFilter filter);
    std::string_view typeName() const override { return "Sprite"; }

    // Shows the first frame of the named sequence at its own size, stopped (play() starts it).
    // An unknown name stops with mv::Error.
    void setSequence(std::string_view name);
    // Starts the sequence from its beginning, or resumes it after pause().
    void play();
    void pause();
    // Shows frame `index` (1-based) of the sequence at its own size, paused there; play() goes on from it.
    void setFrame(std::size_t index);

    bool isPlaying() const { return playing_; }
    const std::string& sequenceName() const { return sequence().name; }
    // The frame shown, 1-based within the sequence.
    std::size_t frame() const { return index_ + 1; }
    std::size_t numFrames() const { return frames_.size(); }
    const std::vector<SpriteSequence>& sequences() const { return sequences_; }

    // The size is kept relative to the frame's own size while the animation plays, and restored to
    // it by setSequence and setFrame.
    void setWidth(double w) override;
    void setHeight(double h) override;

private:
    friend class SpriteAnimator;
    const SpriteSequence& sequence() const { return sequences_[current_]; }
    double slotMs() const;
    void select(std::size_t index);  // shows frame `index` of the sequence, own size
    // Moves to the frame of `nowMs`; answers false once the sprite no longer plays.
    bool advance(double nowMs);
    void emit(std::string_view phase);

    std::vector<SpriteSequence> sequences_;
    std::weak_ptr<SpriteAnimator> animator_;
    std::size_t current_ = 0;          // sequence
    std::vector<std::size_t> frames_;  // its sheet frames
    std::size_t index_ = 0;            // frame shown, 0-based
    std::size_t slot_ = 0;             // frame slots since the start of the sequence
    double startMs_ = 0;               // clock of slot 0 while playing
    double pausedAtMs_ = 0;            // time into the sequence while paused
    double sizeX_ = 1, sizeY_ = 1;
    bool playing_ = false, paused_ = false, beganDue_ = false, listed_ = false;
};

}  // namespace platform
