/*
 * Builds an animated skeleton from an options record and drives it frame by frame. Creation takes
 * shared data from a weak cache, sets the mixes, binds one animation state per description and,
 * for a game object, ties start, pause, resume and stop to a frame listener. While that listener
 * is installed, each frame measures the elapsed seconds, runs the frame callback, then updates and
 * applies the states in reverse list order before the bones are placed. The states, the image hook
 * and the finalize handler refer to the skeleton weakly, while the frame listener holds it
 * strongly, so removing that listener is what lets an animating skeleton go.
 */
#include "mvlibrary/world/MVSkeleton.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <cctype>
#include <set>

namespace mvlibrary {

namespace {

// An event without data gets an empty name, so a script callback can read `name` as a string in
// either case.
mv::Value eventRecord(const platform::Event& e) {
    return mv::Value(mv::record({{"name", e.data ? e.data->name : std::string()},
                                 {"intValue", static_cast<double>(e.intValue)},
                                 {"floatValue", e.floatValue},
                                 {"stringValue", e.stringValue},
                                 {"time", e.time}}));
}

mv::Value entryValue(platform::TrackEntry& e) {
    return mv::Value(std::static_pointer_cast<platform::TrackEntry>(e.shared_from_this()));
}

// Without a notifications table the names keep their default values, and the life cycle is set up
// all the same.
GameObjectNotifications notificationsOf(const mv::TablePtr& t) {
    GameObjectNotifications n;
    if (!t) return n;
    n.pause = t->string("pause");
    n.resume = t->string("resume");
    n.stop = t->string("stop");
    return n;
}

}  // namespace

// ------------------------------------------------------------------------------------ the cache

std::shared_ptr<MVSkeletonLibrary> MVSkeletonLibrary::of(platform::Engine& engine) {
    // The cache is the value of the registered module, so callers on the same engine share it. A
    // module value of another type ends in the same error as a missing one.
    auto library = requireLibrary(engine, "MVSkeleton").as<MVSkeletonLibrary>();
    mv::check(library != nullptr, "ERROR : MVSkeleton : the module mvlibrary.MVSkeleton is not loaded");
    return library;
}

// The key is the file path alone: while a skeleton still holds the data, a request with another
// scale receives the data as first read. `create` passes `kDataScale` each time, so its skeletons
// agree.
std::shared_ptr<const platform::SkeletonData> MVSkeletonLibrary::data(platform::Engine& engine,
                                                                      const std::string& json, double scale) {
    // Locking takes a strong reference in the same step as the test, so the data cannot expire
    // between the check and the return.
    if (const auto it = cache_.find(json); it != cache_.end())
        if (auto held = it->second.lock()) return held;
    // Entries whose data has gone are dropped before a new file is read, which keeps the map from
    // growing with files that are no longer in use.
    std::erase_if(cache_, [](const auto& entry) { return entry.second.expired(); });
    std::string error;
    std::shared_ptr<const platform::SkeletonData> read =
        platform::SkeletonData::readFile(engine.resourcePath(json), scale, &error);
    mv::check(read != nullptr, "ERROR : MVSkeleton : new - cannot read the skeleton " + json + ": " + error);
    cache_[json] = read;
    return read;
}

// ----------------------------------------------------------------------------------- creation

MVSkeleton::MVSkeleton(platform::Engine& engine, std::shared_ptr<const platform::SkeletonData> data)
    : platform::Skeleton(std::move(data)), engine_(engine) {}

// Required options are checked before anything is built. After that the order matters: the image
// hook and the mixes come before the states, since `bind` makes each state from `stateData`, and
// the life cycle comes last, when the states exist.
std::shared_ptr<MVSkeleton> MVSkeleton::create(platform::Engine& engine, const mv::TablePtr& options) {
    mv::check(options != nullptr, "ERROR : MVSkeleton : new - options expected");
    const std::string json = options->string("json");
    mv::check(!json.empty(), "ERROR : MVSkeleton : new - json expected");
    const mv::TablePtr mixes = options->table("mixes");
    mv::check(mixes != nullptr, "ERROR : MVSkeleton : new - mixes expected");
    const mv::TablePtr given = options->table("animationStates");
    mv::check(given != nullptr, "ERROR : MVSkeleton : new - animationStates expected");

    auto self =
        std::make_shared<MVSkeleton>(engine, MVSkeletonLibrary::of(engine)->data(engine, json, kDataScale));
    self->baseImageSheetFolder_ = options->string("baseImageSheetFolder");
    self->baseSheetInfoPath_ = options->string("baseSheetInfoPath");
    self->namesFromDataPath_ = options->get("namesFromDataPath");
    // The hook is stored inside the skeleton, so a strong pointer in it would make the skeleton
    // keep itself alive.
    const std::weak_ptr<MVSkeleton> weak = self;
    self->setImageHook([weak](const platform::AttachmentData& a) -> std::shared_ptr<platform::DisplayObject> {
        const auto s = weak.lock();
        return s ? s->createImage(a) : nullptr;
    });

    self->stateData = std::make_shared<platform::AnimationStateData>(self->data());
    // A record {walk = {run = 0.2}} sets a mix of 0.2 seconds from walk to run, and only in that
    // direction. Entries of the wrong type are skipped, and an animation the data lacks gives a
    // warning without stopping the creation.
    mixes->forEach([&](const mv::Value& from, const mv::Value& targets) {
        const mv::TablePtr to = targets.tableOr(nullptr);
        if (!from.isString() || !to) return;
        to->forEach([&](const mv::Value& name, const mv::Value& seconds) {
            if (!name.isString() || !seconds.isNumber()) return;
            if (!self->stateData->setMix(from.string(), name.string(), seconds.number()))
                platform::print(engine, "WARNING : MVSkeleton : new - no animation for the mix " +
                                            from.string() + " -> " + name.string());
        });
    });

    // The caller's record stays as it is: the states are made from a copy.
    const mv::TablePtr descriptions = table::copy(given);
    std::set<std::string> named;
    if (const mv::TablePtr zIndex = descriptions->table("zIndex")) {
        for (const mv::Value& name : zIndex->items()) {
            // A name listed twice counts at its first place. The key "zIndex" is the list itself
            // and cannot name a state, and a name without a description is passed over.
            if (!name.isString() || named.count(name.string()) || name.string() == "zIndex") continue;
            const mv::TablePtr description = descriptions->table(name);
            if (!description) continue;
            named.insert(name.string());
            self->states.index.push_back(name.string());
            self->bind(name.string(), description);
        }
    }
    descriptions->forEach([&](const mv::Value& name, const mv::Value& description) {
        if (!name.isString() || name.string() == "zIndex" || named.count(name.string())) return;
        const mv::TablePtr d = description.tableOr(nullptr);
        if (!d) return;
        // Each unlisted state goes to the very front, so they end up in reverse order of the
        // visit. With `zIndex` {a, b} and then c and d visited, the list is d, c, a, b: b is
        // applied first, and d last, so d prevails.
        self->states.index.insert(self->states.index.begin(), name.string());
        self->bind(name.string(), d);
    });

    // Without a `gameObject` table none of the following is set up, and the frame callback is not
    // taken either: the owner has to update and apply the states.
    if (const mv::TablePtr gameObject = options->table("gameObject")) {
        self->hasGameObject_ = true;
        self->enterFrameCallback = options->get("enterFrameCallback");
        const mv::TablePtr callbacks = gameObject->table("callbacks");
        auto configured = [callbacks](const char* name) {
            return callbacks ? callbacks->get(name) : mv::Value();
        };
        // Each built-in step first, then the configured callback with the skeleton and the same arguments.
        auto then = [](mv::Value callback, void (*builtIn)(MVSkeleton&, mv::Args)) -> GameObjectCallback {
            return [callback, builtIn](GameObject& o, mv::Args args) {
                auto& s = dynamic_cast<MVSkeleton&>(o);
                builtIn(s, args);
                if (!callback.isFunction()) return;
                std::vector<mv::Value> all{
                    mv::Value(std::static_pointer_cast<MVSkeleton>(s.shared_from_this()))};
                all.insert(all.end(), args.begin(), args.end());
                callback.call(mv::Args(all.data(), all.size()));
            };
        };
        GameObjectCallbacks lifeCycle;
        // A start removes the old listener before it installs one, so starting twice does not
        // advance the animation twice per frame. The pose is reset unless the first argument is a
        // table with `doNotSetToSetupPose` true, which lets a character carry on from its present
        // pose.
        lifeCycle.onStart = then(configured("onStart"), [](MVSkeleton& s, mv::Args args) {
            const mv::TablePtr params = args.empty() ? nullptr : args[0].tableOr(nullptr);
            if (!params || !params->boolean("doNotSetToSetupPose")) s.setToSetupPose();
            s.justPaused = false;
            s.removeListener();
            s.installListener();
        });
        lifeCycle.onPause =
            then(configured("onPause"), [](MVSkeleton& s, mv::Args) { s.pauseAllAnimations(); });
        lifeCycle.onResume =
            then(configured("onResume"), [](MVSkeleton& s, mv::Args) { s.resumeAllAnimations(); });
        // The listener goes first, so no further frame is run for this start, and then the tracks
        // are cleared. A pause, in contrast, leaves the tracks as they are.
        lifeCycle.onStop = then(configured("onStop"), [](MVSkeleton& s, mv::Args) {
            s.removeListener();
            s.justPaused = false;
            s.stopAllAnimations();
        });
        MVGameObject::addFeaturesTo(engine, self, std::move(lifeCycle),
                                    notificationsOf(gameObject->table("notifications")));
        // Taking the group out of the display ends the animation. The test for alive or paused
        // avoids a second stop, and with it a second `onStop` callback, when the object was
        // already stopped.
        self->group()->addEventListener("finalize", mv::Value([weak](mv::Args) -> mv::Value {
                                            const auto s = weak.lock();
                                            if (s && (s->gameObject_isAlive() || s->gameObject_isPaused()))
                                                s->gameObject_stop();
                                            return {};
                                        }));
    }
    // Places the bones once now, so that the skeleton has valid world transforms before its first
    // frame step or when no step follows.
    self->updateWorldTransform();
    return self;
}

// Needs `stateData` to be set and the skeleton to be owned by a shared pointer already, which is
// why it is called from `create` and not from the constructor.
void MVSkeleton::bind(const std::string& name, const mv::TablePtr& description) {
    auto state = std::make_shared<platform::AnimationState>(stateData);
    // The skeleton owns its states and they own these listeners, so a strong pointer here would
    // close a cycle. If the skeleton has gone, the callback receives nil in its place.
    const std::weak_ptr<MVSkeleton> weak = std::static_pointer_cast<MVSkeleton>(shared_from_this());
    auto skeletonValue = [weak]() -> mv::Value {
        const auto s = weak.lock();
        return s ? mv::Value(s) : mv::Value();
    };
    auto call = [](const mv::Value& f, std::initializer_list<mv::Value> args) {
        if (!f.isFunction()) return;
        const std::vector<mv::Value> all(args);
        f.call(mv::Args(all.data(), all.size()));
    };
    const mv::Value onStart = description->get("onStart"), onEnd = description->get("onEnd"),
                    onComplete = description->get("onComplete"), onEvent = description->get("onEvent");
    // The listeners copy the callbacks as they are now; changing the description later has no
    // effect. A callback that is not given is nil, and `call` ignores it.
    state->listener.onStart = [=](platform::TrackEntry& e, int track) {
        call(onStart, {skeletonValue(), entryValue(e), mv::Value(track)});
    };
    state->listener.onEnd = [=](platform::TrackEntry& e, int track) {
        call(onEnd, {skeletonValue(), entryValue(e), mv::Value(track)});
    };
    state->listener.onComplete = [=](platform::TrackEntry& e, int track, int loops) {
        call(onComplete, {skeletonValue(), entryValue(e), mv::Value(track), mv::Value(loops)});
    };
    state->listener.onEvent = [=](platform::TrackEntry& e, int track, const platform::Event& event) {
        call(onEvent, {skeletonValue(), entryValue(e), mv::Value(track), eventRecord(event)});
    };
    states.byName[name] = state;
    // An animation belongs to one state. If two descriptions list the same animation, the state
    // bound last gets it, and the by-name methods then play it there.
    if (const mv::TablePtr animations = description->table("animations"))
        for (const mv::Value& animation : animations->items())
            if (animation.isString()) stateForAnimation[animation.string()] = name;
}

// --------------------------------------------------------------------------------- operations

std::shared_ptr<platform::DisplayObject> MVSkeleton::createImage(const platform::AttachmentData& attachment) {
    const std::string& path = attachment.path;
    std::string sheetName, imageName;
    // A configured function replaces the default split entirely. When it answers no table, both
    // names stay empty and the attachment ends in the warning below; "/" is not tried.
    if (namesFromDataPath_.isFunction()) {
        const mv::Value arg[] = {mv::Value(path)};
        const mv::TablePtr names = namesFromDataPath_.call(mv::Args(arg, 1)).tableOr(nullptr);
        if (names) {
            sheetName = names->string("sheetName");
            imageName = names->string("imageName");
        }
    } else if (const auto slash = path.find('/'); slash != std::string::npos) {
        // Only the first "/" cuts: "hero/arm/left" gives the sheet "Hero-sheet" and the image
        // "arm/left".
        sheetName = path.substr(0, slash);
        // The character functions are undefined for negative values, and a plain `char` beyond
        // ASCII may be negative, hence the casts.
        if (!sheetName.empty() && std::islower(static_cast<unsigned char>(sheetName[0])))
            sheetName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sheetName[0])));
        sheetName += "-sheet";
        imageName = path.substr(slash + 1);
    }
    if (sheetName.empty() || imageName.empty()) {
        platform::print(engine_,
                        "WARNING : MVSkeleton : createImage - no sheet and image in the attachment name \"" +
                            path + "\" (expected sheet/image)");
        return nullptr;
    }
    // The two base strings are joined without a separator, so a folder must end in its own "/".
    // With "img/" the sheet "Hero-sheet" becomes "img/Hero-sheet.png", while the sheet information
    // gets no extension.
    return MVStyle::of(engine_)->newImage(
        mv::Value(mv::record({{"name", imageName},
                              {"imageSheet", baseImageSheetFolder_ + sheetName + ".png"},
                              {"sheetInfo", baseSheetInfoPath_ + sheetName}})));
}

// The lookup goes from the animation to its state and then to the state object. `bind` fills both
// maps for the same name, so an animation found in the first has its state in the second.
void MVSkeleton::setAnimationByName(const std::string& name, bool loop, int track) {
    const auto it = stateForAnimation.find(name);
    if (it == stateForAnimation.end()) return;
    (void)states.byName.at(it->second)->setAnimation(track, name, loop);
}

void MVSkeleton::addAnimationByName(const std::string& name, bool loop, int track) {
    const auto it = stateForAnimation.find(name);
    if (it == stateForAnimation.end()) return;
    (void)states.byName.at(it->second)->addAnimation(track, name, loop, 0);
}

void MVSkeleton::stopAllAnimations() {
    for (const std::string& name : states.index)
        states.byName.at(name)->clearTracks();
}

// Pausing only takes the frame listener away. The tracks keep their positions because nothing
// updates them, so a resume continues where the animation stood.
void MVSkeleton::pauseAllAnimations() {
    if (!hasGameObject_) return;
    removeListener();
    justPaused = true;
}

void MVSkeleton::resumeAllAnimations() {
    // A listener that is still installed means the skeleton is already running. Installing another
    // would step it twice per frame, and only the newer one could be removed through `listener_`.
    if (!hasGameObject_ || enterFrameListener().isFunction()) return;
    installListener();
}

// The world transforms are updated here and not left to the next frame, because a paused or
// owner-driven skeleton may have no next step.
bool MVSkeleton::changeSkin(const std::string& skinName) {
    if (!setSkin(skinName)) return false;
    setToSetupPose();
    updateWorldTransform();
    return true;
}

std::shared_ptr<platform::TrackEntry> MVSkeleton::getCurrentAnimationData(const std::string& stateName,
                                                                          int track) const {
    const auto it = states.byName.find(stateName);
    return it == states.byName.end() ? nullptr : it->second->current(track);
}

// Does not check for an earlier listener, so callers must have removed it or know that there is
// none.
void MVSkeleton::installListener() {
    // Frames may have passed since the last step. The restart keeps that gap out of the animation
    // time.
    restartClock_ = true;
    const auto self = std::static_pointer_cast<MVSkeleton>(shared_from_this());
    const mv::Value listener([self](mv::Args a) -> mv::Value {
        self->step(mv::arg(a, 0).tableOr(nullptr));
        return {};
    });
    // Kept weakly, since the function holds the skeleton: a strong member would make a cycle that
    // outlasts the runtime's registration.
    listener_ = listener.function();
    engine_.runtime().addEventListener("enterFrame", listener);
}

void MVSkeleton::removeListener() {
    // Takes a strong reference before the weak one is cleared; both the removal and the deferred
    // release below need it.
    const mv::Value listener = enterFrameListener();
    listener_.reset();
    if (listener.isNil()) return;
    engine_.runtime().removeEventListener("enterFrame", listener);
    // The listener may hold the last reference to this skeleton, whose stop is still running: it
    // goes at the next deferred step instead of now.
    engine_.defer([listener] {});
}

mv::Value MVSkeleton::enterFrameListener() const {
    const auto f = listener_.lock();
    return f ? mv::Value(f) : mv::Value();
}

// Event times are in milliseconds and the states count in seconds: frames at 1000 and 1016 advance
// the animation by 0.016.
void MVSkeleton::step(const mv::TablePtr& frameEvent) {
    const double now = (frameEvent ? frameEvent->number("time") : 0) * 0.001;
    // On the first step after an installation the previous time is set to the present one, so that
    // frame advances by 0 whatever the length of the pause.
    if (restartClock_) {
        previous_ = now;
        restartClock_ = false;
        justPaused = false;
    }
    const double seconds = now - previous_;
    previous_ = now;
    // The callback runs before the states are applied, so a bone it sets is overwritten in the
    // same frame if an animation moves that bone.
    if (enterFrameCallback.isFunction()) {
        const mv::Value args[] = {mv::Value(std::static_pointer_cast<MVSkeleton>(shared_from_this())),
                                  mv::Value(frameEvent)};
        enterFrameCallback.call(mv::Args(args, 2));
    }
    // A copy: a callback may change the states' list no more than their tracks, but stays safe.
    const std::vector<std::string> order = states.index;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto& state = states.byName.at(*it);
        state->update(seconds);
        state->apply(*this);
    }
    // Done once after the last state, because each state may change bones that the ones before it
    // have set.
    updateWorldTransform();
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVSkeleton", [](platform::Engine&) {
    return mv::Value(std::make_shared<MVSkeletonLibrary>());
});
}  // namespace

}  // namespace mvlibrary
