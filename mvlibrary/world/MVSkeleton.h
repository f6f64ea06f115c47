#pragma once
// The skeleton wrapper: animated characters from skeleton files (docs/skeleton-format.md) over the
// platform's skeleton runtime, with skeleton data read once per file and shared, attachments drawn
// from the library's sprite sheets, several animation states on one skeleton applied in a fixed
// order, mixes, skins, callbacks bound to the skeleton, and, when asked for, the game-object life
// cycle that starts, pauses, resumes and stops the animation.
//
// Options of `create`: `json` (the file in the resource folder, also the key of the data cache),
// `mixes` (required: {from = {to = seconds}}), `animationStates` (required: {name = {animations =
// {...}, onStart, onEnd, onComplete, onEvent}, zIndex = {names}}), `baseImageSheetFolder`,
// `baseSheetInfoPath`, `namesFromDataPath` (attachment name -> {imageName, sheetName}), `gameObject`
// ({callbacks = {onStart, onStop, onPause, onResume}, notifications = {pause, resume, stop}}) and
// `enterFrameCallback` (taken only with `gameObject`). Data is read at the scale 0.25.
//
// Order: the states of `zIndex` in its order make the index list; the other states go in front of
// them. Every frame applies the states from the last of the list to the first, so the first prevails
// where two move the same bone. The caller puts `group()` into the display; removing it stops the
// skeleton.

#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Value.h"
#include "platform/display/Skeleton.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVSkeleton final : public platform::Skeleton, public GameObject {
public:
    static constexpr double kDataScale = 0.25;

    static std::shared_ptr<MVSkeleton> create(platform::Engine& engine, const mv::TablePtr& options);
    MVSkeleton(platform::Engine& engine, std::shared_ptr<const platform::SkeletonData> data);
    std::string_view typeName() const override { return "MVSkeleton"; }

    // The mixes of `mixes`.
    std::shared_ptr<platform::AnimationStateData> stateData;
    struct States {
        std::map<std::string, std::shared_ptr<platform::AnimationState>> byName;
        std::vector<std::string> index;  // the first is applied last
    } states;
    std::map<std::string, std::string> stateForAnimation;

    // The image hook: the attachment's path split into a sheet and an image name, the image made by
    // the style factory. The default split cuts at the first "/": "hero/arm" is the image "arm" of
    // "Hero-sheet". A path without "/" warns and draws nothing.
    std::shared_ptr<platform::DisplayObject> createImage(const platform::AttachmentData& attachment);

    // On the state that plays the animation; an animation no state plays does nothing.
    void setAnimationByName(const std::string& name, bool loop, int track = 0);
    void addAnimationByName(const std::string& name, bool loop, int track = 0);
    void stopAllAnimations();
    // Without the game-object features these two do nothing: the owner drives the states.
    void pauseAllAnimations();
    void resumeAllAnimations();
    // The skin, then the setup pose. False, changing nothing, for a skin the data lacks.
    bool changeSkin(const std::string& skinName);
    std::shared_ptr<platform::TrackEntry> getCurrentAnimationData(const std::string& stateName,
                                                                  int track = 0) const;

    // One frame, as the frame listener runs it on the "enterFrame" event.
    void step(const mv::TablePtr& frameEvent);

    mv::Value enterFrameCallback;
    // The installed frame listener, nil while there is none. The runtime holds it, and it holds the
    // skeleton: an animating skeleton lives on while only its group is in the display.
    mv::Value enterFrameListener() const;
    bool justPaused = false;
    bool hasGameObject() const { return hasGameObject_; }

private:
    void installListener();
    void removeListener();
    void bind(const std::string& name, const mv::TablePtr& description);

    platform::Engine& engine_;
    std::string baseImageSheetFolder_, baseSheetInfoPath_;
    mv::Value namesFromDataPath_;
    bool hasGameObject_ = false;
    std::weak_ptr<const mv::Function> listener_;
    bool restartClock_ = true;  // the next frame's step is 0
    double previous_ = 0;
};

// The data cache: one weakly held skeleton data per file. The module "mvlibrary.MVSkeleton".
class MVSkeletonLibrary final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVSkeletonLibrary"; }
    static std::shared_ptr<MVSkeletonLibrary> of(platform::Engine& engine);
    // The file's data, read at `scale` when no skeleton holds it any more. Stops with the reason when
    // the file cannot be read or is no skeleton.
    std::shared_ptr<const platform::SkeletonData> data(platform::Engine& engine, const std::string& json,
                                                       double scale);

private:
    std::map<std::string, std::weak_ptr<const platform::SkeletonData>> cache_;
};

}  // namespace mvlibrary
