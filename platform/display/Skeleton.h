#pragma once
// The skeleton runtime: skeletal animation over our display objects, read from a JSON format of our
// own (docs/skeleton-format.md). Skeleton data holds bones, slots (one image each), skins, events and
// animations of linear key frames; a skeleton poses its bones and places one display object per slot
// in a group of its own; an animation state plays animations on tracks (set, queue, clear, loop, a
// linear mix between two animations) and calls back at start, end, complete and event.
//
// Applying an animation sets only what it keys, so several states may pose one skeleton in layers;
// no meshes, constraints or curves.

#include "platform/core/Geometry.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Skeleton;

struct BoneData {
    std::string name;
    int parent = -1;  // an earlier bone, or -1 for a root
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // shown in the setup pose; empty: none
};

// A picture placed on a slot's bone: `path` is the image name handed to the image hook.
struct AttachmentData {
    std::string name, path;
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    double width = 0, height = 0;  // 0: the image's own size
};

struct SkinData {
    std::string name;
    std::map<std::pair<int, std::string>, AttachmentData> attachments;  // (slot, attachment name)
};

struct EventData {
    std::string name;
    int intValue = 0;
    double floatValue = 0;
    std::string stringValue;
};

// An event fired by a track: its declaration and the values of its key.
struct Event {
    const EventData* data = nullptr;
    double time = 0;
    int intValue = 0;
    double floatValue = 0;
    std::string stringValue;
};

struct Animation {
    enum class Property { Rotate, Translate, Scale };
    struct Key {
        double time, a, b;  // degrees (rotate), units (translate), factors (scale)
    };
    struct BoneTimeline {
        int bone;
        Property property;
        std::vector<Key> keys;  // times ascending
    };
    struct AttachmentKey {
        double time;
        std::string name;  // empty: nothing shown
    };
    struct AttachmentTimeline {
        int slot;
        std::vector<AttachmentKey> keys;
    };

    std::string name;
    double duration = 0;  // the last key's time
    std::vector<BoneTimeline> bones;
    std::vector<AttachmentTimeline> attachments;
    std::vector<Event> events;  // times ascending

    // Poses `skeleton` at `time`: each keyed value goes `alpha` of the way from where it stands to
    // the animation's value (1: set). What the animation does not key is left alone.
    void apply(Skeleton& skeleton, double time, double alpha) const;
};

class SkeletonData {
public:
    // Lengths (bone and attachment positions and sizes, translations) are multiplied by `scale`.
    // Null, with the reason in `error`, for text that is not a valid skeleton.
    static std::shared_ptr<SkeletonData> parse(std::string_view json, double scale,
                                               std::string* error = nullptr);
    static std::shared_ptr<SkeletonData> readFile(const std::string& path, double scale,
                                                  std::string* error = nullptr);

    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<SkinData> skins;  // the skin "default", when there is one, is the fallback of the others
    std::vector<EventData> events;
    std::vector<Animation> animations;
    double scale = 1;

    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    const SkinData* findSkin(std::string_view name) const;
    const Animation* findAnimation(std::string_view name) const;
    const EventData* findEvent(std::string_view name) const;
};

class Skeleton : public mv::Object {
public:
    struct Bone {
        const BoneData* data;
        double x, y, rotation, scaleX, scaleY;
        Affine world;  // in the skeleton group's coordinates, after updateWorldTransform
    };
    struct Slot {
        const SlotData* data;
        std::string attachment;                                        // empty: none
        std::shared_ptr<Group> group;                                  // the slot's place in the draw order
        std::map<std::string, std::shared_ptr<DisplayObject>> images;  // by path; null: the hook had none
    };
    // Asked once per attachment path; null draws nothing.
    using ImageHook = std::function<std::shared_ptr<DisplayObject>(const AttachmentData& attachment)>;

    // In the setup pose, with the skin "default" (when the data has one).
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);
    std::string_view typeName() const override { return "Skeleton"; }

    const std::shared_ptr<const SkeletonData>& data() const { return data_; }
    // The group that holds one group per slot, in the slots' order (the first is at the back).
    const std::shared_ptr<Group>& group() const { return group_; }
    void setImageHook(ImageHook hook) { hook_ = std::move(hook); }

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // False, changing nothing, for a skin the data does not hold.
    bool setSkin(std::string_view name);
    const SkinData* skin() const { return skin_; }
    // The attachment of that name for the slot: the skin's, else the default skin's; null when neither has
    // one.
    const AttachmentData* attachment(int slot, std::string_view name) const;

    // Bone transforms from the root down, then every slot's image placed and shown (its others hidden).
    void updateWorldTransform();

    std::vector<Bone>& bones() { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    Bone* findBone(std::string_view name);
    Slot* findSlot(std::string_view name);

private:
    std::shared_ptr<DisplayObject> imageFor(Slot& slot, const AttachmentData& attachment);

    std::shared_ptr<const SkeletonData> data_;
    const SkinData* skin_ = nullptr;
    const SkinData* defaultSkin_ = nullptr;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::shared_ptr<Group> group_;
    ImageHook hook_;
};

// The mix durations between animations of one skeleton data.
class AnimationStateData {
public:
    explicit AnimationStateData(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}
    const std::shared_ptr<const SkeletonData>& skeletonData() const { return data_; }
    // False, setting nothing, when the data lacks either animation.
    bool setMix(std::string_view from, std::string_view to, double seconds);
    // The mix from one to the other; `defaultMix` when none is set.
    double mix(const Animation* from, const Animation* to) const;
    double defaultMix = 0;

private:
    std::shared_ptr<const SkeletonData> data_;
    std::map<std::pair<const Animation*, const Animation*>, double> mixes_;
};

// One animation played on a track.
struct TrackEntry : mv::Object {
    std::string_view typeName() const override { return "TrackEntry"; }
    const Animation* animation = nullptr;
    int track = 0;
    bool loop = false;
    double delay = 0;
    double time = 0;  // seconds played
    // While it mixes in: the entry it replaced, still applied beneath it, and the mix's progress.
    std::shared_ptr<TrackEntry> mixingFrom;
    double mixDuration = 0, mixTime = 0;
    // The entry queued after this one, and this one's time at which it begins.
    std::shared_ptr<TrackEntry> next;
    double nextAt = 0;
    int loopsCompleted = 0;
    bool started = false;  // false until its first update, which fires the events keyed at 0
};

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const AnimationStateData> data) : data_(std::move(data)) {}

    struct Listener {
        std::function<void(TrackEntry&, int track)> onStart, onEnd;
        std::function<void(TrackEntry&, int track, int loopCount)> onComplete;
        std::function<void(TrackEntry&, int track, const Event&)> onEvent;
    };
    // Called after the state's own change is complete, so a callback may set, queue or clear.
    Listener listener;

    // Replaces the track's entry now (which ends; with a mix it keeps being applied beneath the new
    // one until the mix is over) and drops what was queued. Null, changing nothing, for an animation
    // the data lacks.
    std::shared_ptr<TrackEntry> setAnimation(int track, std::string_view name, bool loop);
    // Queues the animation on the track: it begins `delay` seconds after the last entry there has
    // played its animation once (a looping entry playing now: the end of its present loop). On an
    // empty track it begins now.
    std::shared_ptr<TrackEntry> addAnimation(int track, std::string_view name, bool loop, double delay);
    // Ends every track's entry; nothing stays queued.
    void clearTracks();
    std::shared_ptr<TrackEntry> current(int track) const;
    std::size_t trackCount() const { return tracks_.size(); }

    // Advances every track by `seconds`: events keyed in the time passed, loop completions, mixes,
    // queued entries that become due.
    void update(double seconds);
    // Poses the skeleton: tracks in ascending order, each entry's mix source first.
    void apply(Skeleton& skeleton) const;

    const std::shared_ptr<const AnimationStateData>& data() const { return data_; }

private:
    struct Pending {
        enum class Kind { Start, End, Complete, Fire } kind;
        std::shared_ptr<TrackEntry> entry;
        int track, loops;
        Event event;
    };
    void begin(int track, std::shared_ptr<TrackEntry> entry);
    void advance(TrackEntry& entry, const std::shared_ptr<TrackEntry>& shared, double seconds);
    void flush();

    std::shared_ptr<const AnimationStateData> data_;
    std::vector<std::shared_ptr<TrackEntry>> tracks_;
    std::vector<Pending> pending_;
    bool flushing_ = false;
};

}  // namespace platform
