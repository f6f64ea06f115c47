// Page 11, latches: three slots in a row (slot 3 full from the start) and two pieces below them. A
// piece dragged onto a free slot glides there and is held; a piece let go over the full slot, or in
// the open, goes back to the slot it came from. A slot holding a piece counts as full for the other
// piece. A readout shows each piece's place and slot and the callbacks so far, and every change of it
// is printed ("latches: ..."), for the checks of the script.

#include "mvlibrary/world/MVLatchable.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/physics/Physics.h"
#include "tools/gallery/Gallery.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace gallery {

namespace {

constexpr double kSlotSize = 56, kPieceSize = 44;

struct Slot final : platform::Rect, mvlibrary::Latch {
    Slot() : platform::Rect(kSlotSize, kSlotSize) {}
    int number = 0;
    bool fixedFull = false;  // holds something of its own for the whole page
};

struct LatchesState {
    std::array<std::shared_ptr<Slot>, 3> slots;
    std::array<std::weak_ptr<mvlibrary::MVLatchable>, 2> pieces;
    std::array<Slot*, 2> held{};  // the slot each piece was last held by
    int latches = 0, arrivals = 0, hovers = 0;
    std::weak_ptr<platform::Text> readout;
    std::string last;
};

int slotNumber(const platform::DisplayObject* o) {
    const auto* s = dynamic_cast<const Slot*>(o);
    return s ? s->number : 0;
}

std::string describe(const LatchesState& s) {
    std::string out;
    char part[96];
    for (std::size_t i = 0; i < s.pieces.size(); ++i) {
        const auto p = s.pieces[i].lock();
        if (!p) continue;
        std::snprintf(part, sizeof part, "p%zu %.1f %.1f on %d ", i + 1, p->x, p->y,
                      slotNumber(p->currentLatch()));
        out += part;
    }
    std::snprintf(part, sizeof part, "latch %d did %d hover %d", s.latches, s.arrivals, s.hovers);
    return out + part;
}

}  // namespace

void buildLatchesPage(platform::Engine& engine, platform::Group& page) {
    const auto& g = engine.globals();
    const double left = g.number("screenLeft", 0), top = g.number("screenTop", 0);
    const double cx = g.number("centerX", 240), cy = g.number("centerY", 160);
    page.insert(pageBackground(engine, mv::list({0.07, 0.06, 0.05, 1})));
    auto& d = engine.display();
    auto& physics = engine.physics();
    physics.setGravity(0, 0);
    physics.start();

    // Pieces and slots share this unmoved layer: their positions are compared as they stand.
    auto layer = d.newGroup(&page);
    auto state = std::make_shared<LatchesState>();
    for (int i = 0; i < 3; ++i) {
        auto slot = std::make_shared<Slot>();
        slot->number = i + 1;
        slot->x = cx + (i - 1) * 120;
        slot->y = cy - 50;
        slot->latchType = "slot";
        slot->setFillColor(0.16, 0.15, 0.13);
        slot->setStrokeColor(0.55, 0.5, 0.4);
        slot->strokeWidth = 2;
        layer->insert(slot);
        physics.addBody(slot, platform::BodyType::Static, {platform::FixtureDef{.isSensor = true}});
        d.newText({.text = std::to_string(i + 1),
                   .x = slot->x,
                   .y = slot->y - kSlotSize / 2 - 10,
                   .font = "minecraftia",
                   .fontSize = 8,
                   .parent = layer.get()});
        state->slots[static_cast<std::size_t>(i)] = slot;
    }
    // Slot 3 holds a block of its own.
    const auto& full = state->slots[2];
    full->latchFull = true;
    full->fixedFull = true;
    auto block = d.newRect(full->x, full->y, kSlotSize - 14, kSlotSize - 14, layer.get());
    block->setFillColor(0.45, 0.2, 0.18);
    d.newText({.text = "FULL",
               .x = full->x,
               .y = full->y,
               .font = "minecraftia",
               .fontSize = 8,
               .parent = layer.get()});

    const std::weak_ptr<LatchesState> weakState = state;
    const std::array<std::array<double, 3>, 2> colours = {{{0.3, 0.65, 0.9}, {0.95, 0.75, 0.25}}};
    for (std::size_t i = 0; i < 2; ++i) {
        mvlibrary::LatchableConfig c;
        c.latchesTo = {"slot"};
        c.width = c.height = kPieceSize;
        c.onLatch = [weakState](mvlibrary::MVLatchable&, platform::DisplayObject*) {
            if (const auto s = weakState.lock()) ++s->latches;
        };
        c.onHoverLatch = [weakState](mvlibrary::MVLatchable&, platform::DisplayObject&, const mv::TablePtr&) {
            if (const auto s = weakState.lock()) ++s->hovers;
        };
        // The slot a piece arrives at is full for the other piece; the slot it left is free again.
        c.onDidLatch = [weakState, i](mvlibrary::MVLatchable&, platform::DisplayObject* latch) {
            const auto s = weakState.lock();
            if (!s) return;
            ++s->arrivals;
            auto* slot = dynamic_cast<Slot*>(latch);
            if (s->held[i] && s->held[i] != slot && !s->held[i]->fixedFull) s->held[i]->latchFull = false;
            s->held[i] = slot;
            if (slot) slot->latchFull = true;
        };
        auto piece = mvlibrary::MVLatchable::create(engine, std::move(c));
        piece->x = cx + (i == 0 ? -70.0 : 70.0);
        piece->y = cy + 80;
        auto looks = d.newRoundedRect(0, 0, kPieceSize, kPieceSize, 6, piece.get());
        looks->setFillColor(colours[i][0], colours[i][1], colours[i][2]);
        d.newText({.text = i == 0 ? "A" : "B",
                   .x = 0,
                   .y = 0,
                   .font = "minecraftia",
                   .fontSize = 8,
                   .parent = piece.get()})
            ->setFillColor(0.1, 0.1, 0.1);
        layer->insert(piece);
        piece->gameObject_start(true);
        state->pieces[i] = piece;
    }

    state->readout = newReadout(engine, page, left + 10, top + 10);

    // The state lives as long as the page; the physics world rests again once the page is gone.
    auto frame = mv::table();
    platform::Engine* e = &engine;
    const std::weak_ptr<platform::DisplayObject> weakPage = page.self();
    frame->set("enterFrame", mv::Value([state, e, weakPage](mv::Args a) -> mv::Value {
                   const auto p = weakPage.lock();
                   if (!p || p->removed()) {
                       e->runtime().removeEventListener("enterFrame", mv::arg(a, 0));
                       e->physics().pause();
                       return {};
                   }
                   showReadout(state->last, describe(*state), state->readout, "latches", mv::arg(a, 1));
                   return {};
               }));
    engine.runtime().addEventListener("enterFrame", mv::Value(frame));
}

}  // namespace gallery
