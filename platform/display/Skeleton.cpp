/*
 * Reads a skeleton from JSON, poses its bones and pictures, and plays timed animations on it.
 * Parsing builds a JSON tree and turns it into a SkeletonData whose parts refer to one another by
 * index or address; a bad input gives null and a message. A Skeleton holds the changeable pose
 * over that shared data, and an AnimationState holds what plays on each track. For each frame,
 * update() moves the tracks on and calls the listener, apply() writes the pose into the bones and
 * slots, and updateWorldTransform() then places the images. Changes to a pose do not reach the
 * images before that last call.
 */
#include "platform/display/Skeleton.h"

#include "platform/core/Json.h"
#include "platform/io/Files.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

using Json = nlohmann::json;

// Thrown while reading; parse() turns it into its error text.
struct BadData {
    std::string message;
};

// Being noreturn, it lets the readers below go straight on after a failed check: past `if
// (slot.bone < 0) bad(...)` the index is known to be valid.
[[noreturn]] void bad(std::string message) {
    throw BadData{std::move(message)};
}

// The text as a tree to walk, read by the program's one JSON reader (whole, bounded in size and depth).
class TreeBuilder final : public mv::json::Reader {
public:
    // The finished tree. It stays null until the first value arrives.
    Json root;

    bool null() override { return put(nullptr); }
    bool boolean(bool b) override { return put(b); }
    bool number(double d) override { return put(d); }
    bool string(std::string&& s) override { return put(std::move(s)); }
    bool startObject() override { return open(Json::object()); }
    bool key(std::string&& name) override {
        key_ = std::move(name);
        return true;
    }
    bool endObject() override { return close(); }
    bool startArray() override { return open(Json::array()); }
    bool endArray() override { return close(); }

private:
    // Stores a value where the reader now stands: as the root, under the waiting key of a record,
    // or at the end of a list. The returned address stays good while the value is open, because
    // only the innermost open container grows; its earlier children may move in memory, but they
    // are closed and no longer on the stack.
    Json* place(Json v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        Json& parent = *open_.back();
        if (parent.is_object()) return &(parent[key_] = std::move(v));
        parent.push_back(std::move(v));
        return &parent.back();
    }
    bool put(Json v) {
        place(std::move(v));
        return true;
    }
    bool open(Json v) {
        open_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    // Containers begun and not yet ended, the innermost last.
    std::vector<Json*> open_;
    // The name waiting for its value. One string is enough for all depths, since place() uses it
    // before a nested record can bring names of its own.
    std::string key_;
};

std::string quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Only an absent key takes the fallback; a null is refused like any other value that is not a
// number.
double number(const Json& o, const char* key, double fallback, const std::string& where) {
    const auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number()) bad(where + ": " + key + " must be a number");
    return it->get<double>();
}

// A whole number that fits an int; anything else is refused rather than cut.
int integer(const Json& o, const char* key, int fallback, const std::string& where) {
    // Read as a double and tested before the cast, because casting a double outside int's range is
    // undefined. Every 32-bit int is exact in a double, so the fallback comes through unchanged.
    const double v = number(o, key, fallback, where);
    if (v != std::floor(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        bad(where + ": " + key + " must be a whole number");
    return static_cast<int>(v);
}

// Unlike number(), this treats null as absent. `required` refuses both, but lets an empty text
// through.
std::string text(const Json& o, const char* key, const std::string& where, bool required = false) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
        if (required) bad(where + ": " + key + " is missing");
        return {};
    }
    if (!it->is_string()) bad(where + ": " + key + " must be a text");
    return it->get<std::string>();
}

// An absent section comes back as one shared null, which iterates as empty, so callers can loop
// over the result without asking whether it was there. It is static because a reference to it is
// returned. A section that is present with the wrong type, null included, is refused.
const Json& member(const Json& o, const char* key, Json::value_t kind, const std::string& where) {
    static const Json none;
    const auto it = o.find(key);
    if (it == o.end()) return none;
    if (it->type() != kind)
        bad(where + ": " + key + (kind == Json::value_t::array ? " must be a list" : " must be a record"));
    return *it;
}

// Key frames of one timeline: lists [time, values...], times not decreasing.
std::vector<Animation::Key> keys(const Json& list, int values, double scale, const std::string& where) {
    // Empty lists are refused here, so readData() may take the last key and valueAt() the first
    // without a check.
    if (!list.is_array() || list.empty()) bad(where + " must be a list of key frames");
    std::vector<Animation::Key> out;
    for (const Json& k : list) {
        if (!k.is_array() || static_cast<int>(k.size()) != values + 1)
            bad(where + ": a key frame is [time, " + (values == 1 ? "value]" : "x, y]"));
        for (const Json& v : k)
            if (!v.is_number()) bad(where + ": key frames hold numbers");
        // The scale applies to the values and not to the time: with scale 0.5, [1, 10, 20] becomes
        // time 1 with 5 and 10. A timeline of one value leaves the second at 0.
        Animation::Key key{k[0].get<double>(), k[1].get<double>() * scale,
                           values > 1 ? k[2].get<double>() * scale : 0};
        // Equal times pass; two keys at one time make the value jump there.
        if (key.time < 0 || (!out.empty() && key.time < out.back().time))
            bad(where + ": key frame times must not decrease");
        out.push_back(key);
    }
    return out;
}

// The sections are read in order of dependence: slots name bones, skins name slots, and animations
// name bones, slots and events. Names become indices or addresses on the way, so a section moved
// ahead of what it names would find nothing.
std::shared_ptr<SkeletonData> readData(const Json& root, double scale) {
    if (!root.is_object()) bad("a skeleton is a JSON record");
    auto data = std::make_shared<SkeletonData>();
    data->scale = scale;

    for (const Json& b : member(root, "bones", Json::value_t::array, "skeleton")) {
        // Counted from 1 and used in messages, as the name itself may be what is missing.
        const std::string where = "bone " + std::to_string(data->bones.size() + 1);
        if (!b.is_object()) bad(where + " must be a record");
        BoneData bone;
        bone.name = text(b, "name", where, true);
        if (data->findBone(bone.name) >= 0) bad(where + ": a second bone " + quote(bone.name));
        if (const std::string parent = text(b, "parent", where); !parent.empty()) {
            // Searching only the bones read so far puts each parent before its children and rules
            // out cycles. updateWorldTransform() relies on that order to finish in one pass.
            bone.parent = data->findBone(parent);
            if (bone.parent < 0)
                bad(where + " (" + quote(bone.name) + "): parent " + quote(parent) +
                    " is not an earlier bone");
        }
        // Lengths take the scale; angles and scale factors do not, or the size would be applied
        // twice.
        bone.x = number(b, "x", 0, where) * scale;
        bone.y = number(b, "y", 0, where) * scale;
        bone.rotation = number(b, "rotate", 0, where);
        bone.scaleX = number(b, "scaleX", 1, where);
        bone.scaleY = number(b, "scaleY", 1, where);
        data->bones.push_back(std::move(bone));
    }
    for (const Json& s : member(root, "slots", Json::value_t::array, "skeleton")) {
        const std::string where = "slot " + std::to_string(data->slots.size() + 1);
        if (!s.is_object()) bad(where + " must be a record");
        SlotData slot;
        slot.name = text(s, "name", where, true);
        if (data->findSlot(slot.name) >= 0) bad(where + ": a second slot " + quote(slot.name));
        const std::string bone = text(s, "bone", where, true);
        slot.bone = data->findBone(bone);
        if (slot.bone < 0) bad(where + " (" + quote(slot.name) + "): no bone " + quote(bone));
        // Not checked against the skins, which are read later. A name that no skin in use holds
        // simply shows nothing.
        slot.attachment = text(s, "attachment", where);
        data->slots.push_back(std::move(slot));
    }
    for (const auto& [skinName, slots] : member(root, "skins", Json::value_t::object, "skeleton").items()) {
        const std::string where = "skin " + quote(skinName);
        if (!slots.is_object()) bad(where + " must be a record of slots");
        SkinData skin;
        skin.name = skinName;
        for (const auto& [slotName, attachments] : slots.items()) {
            const int slot = data->findSlot(slotName);
            if (slot < 0) bad(where + ": no slot " + quote(slotName));
            if (!attachments.is_object())
                bad(where + ", slot " + quote(slotName) + " must be a record of attachments");
            for (const auto& [name, a] : attachments.items()) {
                const std::string at = where + ", attachment " + quote(name);
                if (!a.is_object()) bad(at + " must be a record");
                AttachmentData attachment;
                attachment.name = name;
                attachment.path = text(a, "path", at);
                // Without a path of its own, an attachment uses its name as the path.
                if (attachment.path.empty()) attachment.path = name;
                attachment.x = number(a, "x", 0, at) * scale;
                attachment.y = number(a, "y", 0, at) * scale;
                attachment.rotation = number(a, "rotate", 0, at);
                attachment.scaleX = number(a, "scaleX", 1, at);
                attachment.scaleY = number(a, "scaleY", 1, at);
                // Left at 0, a size means that the picture keeps its own; see the fit in
                // updateWorldTransform().
                attachment.width = number(a, "width", 0, at) * scale;
                attachment.height = number(a, "height", 0, at) * scale;
                if (attachment.width < 0 || attachment.height < 0) bad(at + ": sizes must not be negative");
                // Keyed by slot index and name together, so two slots may use the same attachment
                // name for different pictures.
                skin.attachments.emplace(std::pair(slot, name), std::move(attachment));
            }
        }
        data->skins.push_back(std::move(skin));
    }
    for (const auto& [name, e] : member(root, "events", Json::value_t::object, "skeleton").items()) {
        const std::string where = "event " + quote(name);
        if (!e.is_object()) bad(where + " must be a record");
        EventData event;
        event.name = name;
        // These values are defaults, which an event key in an animation may override one by one.
        event.intValue = integer(e, "int", 0, where);
        event.floatValue = number(e, "float", 0, where);
        event.stringValue = text(e, "string", where);
        data->events.push_back(std::move(event));
    }
    for (const auto& [name, a] : member(root, "animations", Json::value_t::object, "skeleton").items()) {
        const std::string where = "animation " + quote(name);
        if (!a.is_object()) bad(where + " must be a record");
        Animation animation;
        animation.name = name;
        for (const auto& [boneName, timelines] : member(a, "bones", Json::value_t::object, where).items()) {
            const int bone = data->findBone(boneName);
            if (bone < 0) bad(where + ": no bone " + quote(boneName));
            if (!timelines.is_object())
                bad(where + ", bone " + quote(boneName) + " must be a record of timelines");
            for (const auto& [property, list] : timelines.items()) {
                const std::string at = where + ", bone " + quote(boneName) + ", " + property;
                Animation::BoneTimeline timeline{bone, Animation::Property::Rotate, {}};
                if (property == "rotate")
                    timeline.keys = keys(list, 1, 1, at);
                else if (property == "translate")
                    timeline = {bone, Animation::Property::Translate, keys(list, 2, scale, at)};
                else if (property == "scale")
                    timeline = {bone, Animation::Property::Scale, keys(list, 2, 1, at)};
                else
                    bad(at + ": a bone timeline is rotate, translate or scale");
                // The duration is the latest time found on any timeline or event key, so a late
                // event lengthens an animation whose bones have already come to rest.
                animation.duration = std::max(animation.duration, timeline.keys.back().time);
                animation.bones.push_back(std::move(timeline));
            }
        }
        for (const auto& [slotName, list] : member(a, "attachments", Json::value_t::object, where).items()) {
            const std::string at = where + ", attachments of " + quote(slotName);
            const int slot = data->findSlot(slotName);
            if (slot < 0) bad(where + ": no slot " + quote(slotName));
            if (!list.is_array() || list.empty()) bad(at + " must be a list of key frames");
            Animation::AttachmentTimeline timeline{slot, {}};
            for (const Json& k : list) {
                if (!k.is_array() || k.size() != 2 || !k[0].is_number() ||
                    !(k[1].is_string() || k[1].is_null()))
                    bad(at + ": a key frame is [time, name or null]");
                const double time = k[0].get<double>();
                if (time < 0 || (!timeline.keys.empty() && time < timeline.keys.back().time))
                    bad(at + ": key frame times must not decrease");
                // A null name is kept as an empty one, which hides the slot from that time on.
                timeline.keys.push_back({time, k[1].is_string() ? k[1].get<std::string>() : std::string()});
            }
            animation.duration = std::max(animation.duration, timeline.keys.back().time);
            animation.attachments.push_back(std::move(timeline));
        }
        for (const Json& e : member(a, "events", Json::value_t::array, where)) {
            const std::string at = where + ", event key " + std::to_string(animation.events.size() + 1);
            if (!e.is_object()) bad(at + " must be a record");
            const std::string eventName = text(e, "name", at, true);
            // This address points into data->events, so that list must not grow or be reordered
            // once animations hold such pointers.
            const EventData* declared = data->findEvent(eventName);
            if (!declared) bad(at + ": no event " + quote(eventName));
            Event event;
            event.data = declared;  // the declarations are complete before any animation is read
            event.time = number(e, "time", 0, at);
            if (event.time < 0 || (!animation.events.empty() && event.time < animation.events.back().time))
                bad(at + ": event times must not decrease");
            event.intValue = integer(e, "int", declared->intValue, at);
            event.floatValue = number(e, "float", declared->floatValue, at);
            // Asking for the key itself lets an animation override a declared text with an empty
            // one, which text() alone could not tell from an absent key.
            event.stringValue = e.contains("string") ? text(e, "string", at) : declared->stringValue;
            animation.duration = std::max(animation.duration, event.time);
            animation.events.push_back(std::move(event));
        }
        data->animations.push_back(std::move(animation));
    }
    return data;
}

// A linear search that gives the first match, or -1. The readers above refuse duplicate bone and
// slot names, so for those the match is the only one.
template <class T>
int indexOf(const std::vector<T>& items, std::string_view name) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

// The value of a timeline at `time`: held before the first and after the last key, linear between.
std::pair<double, double> valueAt(const std::vector<Animation::Key>& keys, double time) {
    // `keys` must not be empty. These two returns leave only times strictly between the first and
    // last key, so the search below can hit neither end of the list and `after - 1` exists.
    if (time <= keys.front().time) return {keys.front().a, keys.front().b};
    if (time >= keys.back().time) return {keys.back().a, keys.back().b};
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](double t, const Animation::Key& k) { return t < k.time; });
    const Animation::Key& k1 = *after;
    const Animation::Key& k0 = *(after - 1);
    // Never divides by zero: k1 is the first key later than `time` and k0 is not later. With keys
    // 10 at time 0 and 30 at time 2, time 0.5 gives f = 0.25 and the value 15. Where two keys
    // share a time, the later one is k0 from that moment on.
    const double f = (time - k0.time) / (k1.time - k0.time);
    return {k0.a + (k1.a - k0.a) * f, k0.b + (k1.b - k0.b) * f};
}

// At full weight the target is returned as it is, free of rounding.
double toward(double from, double to, double alpha) {
    return alpha >= 1 ? to : from + (to - from) * alpha;
}

// Rotations mix the short way round.
double towardAngle(double from, double to, double alpha) {
    if (alpha >= 1) return to;
    // fmod leaves a difference between -360 and 360, so one correction by a full turn is enough.
    // From 350 to 10 the difference is -340, which becomes 20, and half way gives 360 rather than
    // 180. The result is not brought back into a fixed range.
    double d = std::fmod(to - from, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return from + d * alpha;
}

}  // namespace

// --------------------------------------------------------------------------------------- data

std::shared_ptr<SkeletonData> SkeletonData::parse(std::string_view json, double scale, std::string* error) {
    TreeBuilder tree;
    // Malformed JSON is reported by the reader through `error`; content that does not make a
    // skeleton arrives below as BadData.
    if (!mv::json::read(json, tree, error)) return nullptr;
    try {
        return readData(tree.root, scale);
    } catch (const BadData& e) {
        if (error) *error = e.message;
        return nullptr;
    }
}

std::shared_ptr<SkeletonData> SkeletonData::readFile(const std::string& path, double scale,
                                                     std::string* error) {
    const auto text = files::read(path);
    if (!text) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    return parse(*text, scale, error);
}

int SkeletonData::findBone(std::string_view name) const {
    return indexOf(bones, name);
}
int SkeletonData::findSlot(std::string_view name) const {
    return indexOf(slots, name);
}
// The pointer leads into the skins list, so it lasts as long as this data and is not the caller's
// to free.
const SkinData* SkeletonData::findSkin(std::string_view name) const {
    const int i = indexOf(skins, name);
    return i < 0 ? nullptr : &skins[static_cast<std::size_t>(i)];
}
const Animation* SkeletonData::findAnimation(std::string_view name) const {
    const int i = indexOf(animations, name);
    return i < 0 ? nullptr : &animations[static_cast<std::size_t>(i)];
}
const EventData* SkeletonData::findEvent(std::string_view name) const {
    const int i = indexOf(events, name);
    return i < 0 ? nullptr : &events[static_cast<std::size_t>(i)];
}

// Mixes this animation into the pose the skeleton has now, which is what lets several calls layer
// over one another. Bones and slots without a timeline are left alone. Timelines hold indices, so
// the skeleton must come from the same data as the animation.
void Animation::apply(Skeleton& skeleton, double time, double alpha) const {
    auto& bones = skeleton.bones();
    for (const BoneTimeline& t : this->bones) {
        Skeleton::Bone& bone = bones[static_cast<std::size_t>(t.bone)];
        const BoneData& setup = *bone.data;
        const auto [a, b] = valueAt(t.keys, time);
        switch (t.property) {
        case Property::Rotate:
            // Keys are relative to the setup pose. With a setup rotation of 30 and a key of 20 the
            // target is 50; a bone now at 10 with alpha 0.25 turns to 20.
            bone.rotation = towardAngle(bone.rotation, setup.rotation + a, alpha);
            break;
        case Property::Translate:
            bone.x = toward(bone.x, setup.x + a, alpha);
            bone.y = toward(bone.y, setup.y + b, alpha);
            break;
        case Property::Scale:
            // Scale keys multiply the setup value where the others add to it, so a key of 1 means
            // the setup size: setup 2 with key 1.5 aims at 3.
            bone.scaleX = toward(bone.scaleX, setup.scaleX * a, alpha);
            bone.scaleY = toward(bone.scaleY, setup.scaleY * b, alpha);
            break;
        }
    }
    auto& slots = skeleton.slots();
    for (const AttachmentTimeline& t : attachments) {
        // The last key at or before the time; before the first key, the first.
        auto key = t.keys.begin();
        for (auto k = t.keys.begin(); k != t.keys.end() && k->time <= time; ++k)
            key = k;
        // A name cannot be mixed, so it switches at once whatever alpha is.
        slots[static_cast<std::size_t>(t.slot)].attachment = key->name;
    }
}

// ----------------------------------------------------------------------------------- skeleton

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    // Checked before anything below follows the pointer.
    mv::check(data_ != nullptr, "Skeleton: no skeleton data");
    group_ = std::make_shared<Group>();
    // The bones keep addresses into the shared data, which data_ holds for the skeleton's
    // lifetime. Bones and slots are copied in the data's order, so one index serves both lists.
    // The world matrix is not worked out yet.
    for (const BoneData& b : data_->bones)
        bones_.push_back({&b, b.x, b.y, b.rotation, b.scaleX, b.scaleY, {}});
    for (const SlotData& s : data_->slots) {
        // Each slot gets a group of its own, inserted in slot order, so an image created later
        // lands at its slot's place rather than behind or before the others by age.
        Slot slot{&s, s.attachment, std::make_shared<Group>(), {}};
        group_->insert(slot.group);
        slots_.push_back(std::move(slot));
    }
    // May be null; attachment() passes over it.
    defaultSkin_ = data_->findSkin("default");
    skin_ = defaultSkin_;
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

// Also resets bones that no current animation moves, which would otherwise keep the last value
// written to them.
void Skeleton::setBonesToSetupPose() {
    for (Bone& b : bones_) {
        b.x = b.data->x;
        b.y = b.data->y;
        b.rotation = b.data->rotation;
        b.scaleX = b.data->scaleX;
        b.scaleY = b.data->scaleY;
    }
}

void Skeleton::setSlotsToSetupPose() {
    for (Slot& s : slots_)
        s.attachment = s.data->attachment;
}

// An unknown name leaves the present skin in place. Slots keep their attachment names, which the
// next updateWorldTransform() looks up in the new skin.
bool Skeleton::setSkin(std::string_view name) {
    const SkinData* skin = data_->findSkin(name);
    if (!skin) return false;
    skin_ = skin;
    return true;
}

const AttachmentData* Skeleton::attachment(int slot, std::string_view name) const {
    const std::pair<int, std::string> key{slot, std::string(name)};
    // The chosen skin comes first and the default one fills the gaps, so a skin need hold only
    // what differs.
    for (const SkinData* skin : {skin_, defaultSkin_}) {
        if (!skin) continue;
        if (const auto it = skin->attachments.find(key); it != skin->attachments.end()) return &it->second;
    }
    return nullptr;
}

Skeleton::Bone* Skeleton::findBone(std::string_view name) {
    const int i = data_->findBone(name);
    return i < 0 ? nullptr : &bones_[static_cast<std::size_t>(i)];
}

Skeleton::Slot* Skeleton::findSlot(std::string_view name) {
    const int i = data_->findSlot(name);
    return i < 0 ? nullptr : &slots_[static_cast<std::size_t>(i)];
}

// Makes the picture of a path once for each slot and keeps it, so switching back to an attachment
// does not ask the hook again. Attachments of one slot with the same path share one image.
std::shared_ptr<DisplayObject> Skeleton::imageFor(Slot& slot, const AttachmentData& attachment) {
    if (const auto it = slot.images.find(attachment.path); it != slot.images.end()) return it->second;
    std::shared_ptr<DisplayObject> image = hook_ ? hook_(attachment) : nullptr;
    if (image) {
        // Centred, because the placement worked out in updateWorldTransform() is that of the
        // picture's middle.
        image->anchorX = image->anchorY = 0.5;
        slot.group->insert(image);
    }
    // A null is remembered too, so a picture that cannot be made is not asked for every frame.
    slot.images[attachment.path] = image;
    return image;
}

void Skeleton::updateWorldTransform() {
    for (Bone& b : bones_) {
        const Affine local = Affine::compose(b.x, b.y, b.rotation, b.scaleX, b.scaleY, 0, 0);
        // The parent's matrix is already this frame's, since parents come earlier in the list.
        b.world = b.data->parent < 0 ? local : bones_[static_cast<std::size_t>(b.data->parent)].world * local;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const AttachmentData* a =
            slot.attachment.empty() ? nullptr : attachment(static_cast<int>(i), slot.attachment);
        const std::shared_ptr<DisplayObject> shown = a ? imageFor(slot, *a) : nullptr;
        // Runs before the early exit below, so that a slot with nothing to show hides the image it
        // showed before.
        for (auto& [path, image] : slot.images)
            if (image) image->isVisible = image == shown;
        if (!shown) continue;
        const double w = shown->width(), h = shown->height();
        // Stretches the picture to the size the data asks for: 100 wide from an image of 50 gives
        // 2. Where either size is 0 the factor stays 1.
        const double fitX = a->width > 0 && w > 0 ? a->width / w : 1,
                     fitY = a->height > 0 && h > 0 ? a->height / h : 1;
        const Affine m = bones_[static_cast<std::size_t>(slot.data->bone)].world *
                         Affine::compose(a->x, a->y, a->rotation, a->scaleX * fitX, a->scaleY * fitY, 0, 0);
        // A display object has no shear: the picture takes the first axis's direction and length
        // and the area of the two.
        const double sx = std::hypot(m.a, m.b);
        shown->x = m.tx;
        shown->y = m.ty;
        shown->rotation = sx > 0 ? std::atan2(m.b, m.a) * 180.0 / M_PI : 0;
        shown->xScale = sx;
        // Dividing the area by the first axis gives the second: scales of 2 and 3 have determinant
        // 6, and 6 / 2 = 3. A mirrored matrix has a negative determinant, so the flip ends up in
        // yScale. A first axis of no length would divide by zero, so the picture collapses to 0
        // instead.
        shown->yScale = sx > 0 ? m.determinant() / sx : 0;
    }
}

// ------------------------------------------------------------------------------------ mixes

bool AnimationStateData::setMix(std::string_view from, std::string_view to, double seconds) {
    const Animation* a = data_->findAnimation(from);
    const Animation* b = data_->findAnimation(to);
    if (!a || !b) return false;
    // The pair is ordered: a mix from one animation to another says nothing of the way back.
    mixes_[{a, b}] = seconds;
    return true;
}

// Pairs without an entry take defaultMix. A result of 0 or less makes begin() cut over without
// mixing.
double AnimationStateData::mix(const Animation* from, const Animation* to) const {
    const auto it = mixes_.find({from, to});
    return it == mixes_.end() ? defaultMix : it->second;
}

// ------------------------------------------------------------------------------------- state

std::shared_ptr<TrackEntry> AnimationState::current(int track) const {
    return track >= 0 && static_cast<std::size_t>(track) < tracks_.size()
               ? tracks_[static_cast<std::size_t>(track)]
               : nullptr;
}

// Makes `entry` the one playing on the track, growing the list if needed; `track` must not be
// negative. Notices are only queued here, with the old entry's End before the new one's Start, and
// the caller has to flush() them.
void AnimationState::begin(int track, std::shared_ptr<TrackEntry> entry) {
    if (static_cast<std::size_t>(track) >= tracks_.size())
        tracks_.resize(static_cast<std::size_t>(track) + 1);
    std::shared_ptr<TrackEntry>& slot = tracks_[static_cast<std::size_t>(track)];
    if (const std::shared_ptr<TrackEntry> old = slot) {
        // Whatever was queued behind the old entry is dropped, so setAnimation() cancels the
        // queue.
        old->next = nullptr;
        pending_.push_back({Pending::Kind::End, old, track, 0, {}});
        const double mix = data_->mix(old->animation, entry->animation);
        // Only a positive length starts a mix, because apply() divides by it.
        if (mix > 0) {
            old->mixingFrom = nullptr;  // one level of mixing: what it mixed from is gone
            entry->mixingFrom = old;
            entry->mixDuration = mix;
            entry->mixTime = 0;
        }
    }
    slot = entry;
    pending_.push_back({Pending::Kind::Start, entry, track, 0, {}});
}

std::shared_ptr<TrackEntry> AnimationState::setAnimation(int track, std::string_view name, bool loop) {
    const Animation* animation = data_->skeletonData()->findAnimation(name);
    // Refused before anything changes, so the track goes on as it was.
    if (!animation || track < 0) return nullptr;
    auto entry = std::make_shared<TrackEntry>();
    entry->animation = animation;
    entry->track = track;
    entry->loop = loop;
    begin(track, entry);
    // The listener runs before this returns, unless a flush is already under way; a callback may
    // therefore have replaced the entry by the time the caller gets it.
    flush();
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::addAnimation(int track, std::string_view name, bool loop,
                                                         double delay) {
    const Animation* animation = data_->skeletonData()->findAnimation(name);
    if (!animation || track < 0) return nullptr;
    std::shared_ptr<TrackEntry> last = current(track);
    if (!last) {
        // Cannot be null here: the name and the track have just been checked.
        auto entry = setAnimation(track, name, loop);
        entry->delay = delay;
        return entry;
    }
    while (last->next)
        last = last->next;
    auto entry = std::make_shared<TrackEntry>();
    entry->animation = animation;
    entry->track = track;
    entry->loop = loop;
    entry->delay = delay;
    const double d = last->animation->duration;
    double end = d;
    // A looping entry that is playing hands over at the end of its present round: with duration 2
    // and time 5, that is (floor(2.5) + 1) * 2 = 6. One still waiting in the queue counts as a
    // single round.
    if (last == current(track) && last->loop && d > 0) end = (std::floor(last->time / d) + 1) * d;
    // Measured on the time of the entry before it. A negative delay starts the next one early: an
    // end of 6 with a delay of -0.5 gives 5.5.
    last->nextAt = end + delay;
    last->next = entry;
    return entry;
}

void AnimationState::clearTracks() {
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        if (const auto e = tracks_[i]) {
            e->next = nullptr;
            e->mixingFrom = nullptr;
            pending_.push_back({Pending::Kind::End, e, static_cast<int>(i), 0, {}});
        }
        tracks_[i] = nullptr;
    }
    // Flushed after the loop, so that callbacks find all tracks empty and may start new
    // animations. The skeleton keeps its last pose.
    flush();
}

// Events keyed in (from, to] of the animation's own time, and each loop's completion, in the order
// the play head meets them. A key at 0 fires on the entry's first update and at the start of every
// later loop.
void AnimationState::advance(TrackEntry& entry, const std::shared_ptr<TrackEntry>& shared, double seconds) {
    // `shared` is the same entry as an owning pointer, which the queued notices hold so that it
    // outlives being replaced.
    const Animation& a = *entry.animation;
    const double from = entry.time, to = entry.time + seconds;
    const bool first = !entry.started;
    entry.started = true;
    entry.time = to;
    const double d = a.duration;
    // The lower end is normally left out, so a key exactly where one update stopped and the next
    // begins fires once.
    auto fire = [&](double lo, double hi, bool includeLo) {
        for (const Event& e : a.events)
            if ((includeLo ? e.time >= lo : e.time > lo) && e.time <= hi)
                pending_.push_back({Pending::Kind::Fire, shared, entry.track, 0, e});
    };
    auto complete = [&] {
        ++entry.loopsCompleted;
        pending_.push_back({Pending::Kind::Complete, shared, entry.track, entry.loopsCompleted, {}});
    };
    if (!entry.loop || d <= 0) {
        // Times are held to the duration. With duration 1, a step from 0.8 to 1.3 fires the keys
        // in (0.8, 1] and completes; the next step starts past the end and fires nothing.
        if (from < d || first) fire(std::min(from, d), std::min(to, d), first);
        // A looping entry without length completes once per step that moves it.
        if (entry.loop ? seconds > 0 || first : (first || from < d) && to >= d) complete();
        return;
    }
    // The rounds the step touches. With duration 1, going from 0.75 to 2.25 covers (0.75, 1], then
    // all of round 1, then 0 to 0.25 of round 2, with a completion after each of the first two.
    const double k0 = std::floor(from / d), k1 = std::floor(to / d);
    for (double k = k0; k <= k1; ++k) {
        // A round that the play head only touches is met by the next update, so that an entry
        // replaced right at the end of a round fires nothing of the round it never plays.
        if (k > k0 && to <= k * d) break;
        const double lo = k == k0 ? from - k * d : 0, hi = std::min(to - k * d, d);
        // The start of a round counts when the step enters it, on the first update, or when the
        // last step stopped right at a round's end and the break above left this key for now.
        // `from > 0` keeps an entry still at time 0 from firing it a second time.
        fire(lo, hi, k != k0 || first || (from > 0 && lo == 0));
        if (k < k1) complete();
    }
}

void AnimationState::update(double seconds) {
    seconds = std::max(0.0, seconds);
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        std::shared_ptr<TrackEntry> entry = tracks_[i];
        if (!entry) continue;
        if (const auto from = entry->mixingFrom) {
            // The outgoing entry keeps moving while it fades, but without advance(), so it fires
            // no more events or completions.
            from->time += seconds;
            entry->mixTime += seconds;
            if (entry->mixTime >= entry->mixDuration) entry->mixingFrom = nullptr;
        }
        // A queued entry that falls due takes over at its moment, with the time left over.
        double left = seconds;
        // A loop, since one long step may run through several short queued entries.
        while (entry->next && entry->time + left >= entry->nextAt) {
            // With nextAt at 2, time at 1.8 and a step of 0.5, the old entry gets 0.2 and the new
            // one 0.3. The limit at 0 covers a moment that has already passed, as a negative delay
            // can cause.
            const double part = std::max(0.0, entry->nextAt - entry->time);
            advance(*entry, entry, part);
            left -= part;
            // Copied first, because begin() clears the old entry's `next`.
            const std::shared_ptr<TrackEntry> next = entry->next;
            begin(static_cast<int>(i), next);
            // begin() starts the mix at 0, so the rest of this step is added to both the fading
            // entry and the mix; the block above ran before this mix existed.
            if (next->mixingFrom) {
                next->mixingFrom->time += left;
                next->mixTime = left;
                if (next->mixTime >= next->mixDuration) next->mixingFrom = nullptr;
            }
            entry = next;
        }
        advance(*entry, entry, left);
    }
    // Callbacks wait until every track has moved, so one that sets or clears animations cannot
    // disturb the loop above.
    flush();
}

// Writes the tracks into the pose in rising order, so a higher track mixes over the lower ones. It
// moves no time, and the images follow at the skeleton's next updateWorldTransform().
void AnimationState::apply(Skeleton& skeleton) const {
    auto play = [&skeleton](const TrackEntry& e, double alpha) {
        const double d = e.animation->duration;
        // Entry time keeps growing, so it is folded here: with duration 2, time 5 plays at 1 when
        // looping and holds at 2 when not.
        const double t = e.loop && d > 0 ? std::fmod(e.time, d) : std::min(e.time, d);
        e.animation->apply(skeleton, t, alpha);
    };
    for (const auto& entry : tracks_) {
        if (!entry) continue;
        double alpha = 1;
        if (entry->mixingFrom) {
            // The outgoing animation is laid down in full and the new one mixed over it: 0.1 s
            // into a mix of 0.4 s gives alpha 0.25. Bones that the new one does not move follow
            // the old one until the mix ends.
            play(*entry->mixingFrom, 1);
            alpha = std::min(1.0, entry->mixTime / entry->mixDuration);
        }
        play(*entry, alpha);
    }
}

void AnimationState::flush() {
    if (flushing_) return;  // the outer flush reaches what a callback added
    flushing_ = true;
    // A callback that throws drops what was still due rather than leaving the state stuck.
    struct Done {
        AnimationState& s;
        ~Done() {
            s.pending_.clear();
            s.flushing_ = false;
        }
    } done{*this};
    // Walks by index and reads the size each time, because a callback may append notices, which
    // would invalidate iterators.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        // A copy, since the list may move in memory during the callback; it also keeps the entry
        // alive for the reference below.
        const Pending p = pending_[i];
        TrackEntry& e = *p.entry;
        switch (p.kind) {
        case Pending::Kind::Start:
            if (listener.onStart) listener.onStart(e, p.track);
            break;
        case Pending::Kind::End:
            if (listener.onEnd) listener.onEnd(e, p.track);
            break;
        case Pending::Kind::Complete:
            if (listener.onComplete) listener.onComplete(e, p.track, p.loops);
            break;
        case Pending::Kind::Fire:
            if (listener.onEvent) listener.onEvent(e, p.track, p.event);
            break;
        }
    }
}

}  // namespace platform
