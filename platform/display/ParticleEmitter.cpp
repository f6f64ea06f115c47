/*
 * Moves particles along on the frame clock and draws them. newEmitter reads a definition table
 * into settings, loads the texture, registers the emitter with the particle system and inserts it
 * in a group. The system's step, added to the engine's frame steps on first use, calls step() on
 * emitters that still exist. A step ages and moves the particles, removes the dead and then emits
 * new ones from a credit that carries fractions over between frames. Drawing blends the birth and
 * death values held in a particle by its age and changes nothing.
 */
#include "platform/display/ParticleEmitter.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace platform {

namespace {

// A bare number means no variance, even if the fallback has one. A table without "value" keeps the
// fallback's value, and one without "variance" gets 0, not the fallback's variance.
EmitterSettings::Varied varied(const mv::Table& d, const char* key, EmitterSettings::Varied fallback) {
    const mv::Value v = d.get(key);
    if (v.isNumber()) return {v.number(), 0};
    if (const mv::TablePtr t = v.tableOr(nullptr))
        return {t->number("value", fallback.value), t->number("variance", 0)};
    return fallback;
}

// Channels are replaced one by one in place, so a table that names just r, g and b leaves
// finishColor's alpha at its default 0.
void colour(const mv::Table& d, const char* key, EmitterSettings::Varied (&out)[4]) {
    const mv::TablePtr t = d.table(key);
    if (!t) return;
    static const char* const names[4] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i)
        out[i] = varied(*t, names[i], out[i]);
}

}  // namespace

EmitterSettings EmitterSettings::fromRecord(const mv::Table& d) {
    EmitterSettings s;
    // Clamped before the cast because a negative double has no defined value as an unsigned
    // integer; −5 becomes 0.
    s.maxParticles = static_cast<std::size_t>(std::max(0.0, d.number("maxParticles", 100)));
    s.duration = d.number("duration", -1);
    s.spreadX = varied(d, "spreadX", s.spreadX);
    s.spreadY = varied(d, "spreadY", s.spreadY);
    s.angle = varied(d, "angle", s.angle);
    s.speed = varied(d, "speed", s.speed);
    s.lifespan = varied(d, "lifespan", s.lifespan);
    s.gravityX = d.number("gravityX", 0);
    s.gravityY = d.number("gravityY", 0);
    s.startSize = varied(d, "startSize", s.startSize);
    s.finishSize = varied(d, "finishSize", s.finishSize);
    s.startSpin = varied(d, "startSpin", s.startSpin);
    s.finishSpin = varied(d, "finishSpin", s.finishSpin);
    colour(d, "startColor", s.startColor);
    colour(d, "finishColor", s.finishColor);
    s.blend = d.string("blend", "normal") == "additive" ? BlendMode::Additive : BlendMode::Normal;
    return s;
}

ParticleEmitter::ParticleEmitter(EmitterSettings settings, std::shared_ptr<Texture> texture,
                                 const Clock& clock, Random& random)
    : settings_(std::move(settings)), texture_(std::move(texture)), clock_(clock), random_(random) {}

// After stop(), or on a new emitter, the emission counts from zero; after pause() the elapsed time
// and the credit are kept.
void ParticleEmitter::start() {
    if (state_ == State::Stopped) {
        elapsed_ = 0;
        emitCredit_ = 0;
    }
    state_ = State::Playing;
    last_ = -1;  // time spent paused does not count
}

void ParticleEmitter::stop() {
    state_ = State::Stopped;
    particles_.clear();
}

void ParticleEmitter::pause() {
    if (state_ == State::Playing) state_ = State::Paused;
}

// With value 100 and variance 20, a random 0.75 gives 110. A setting without variance takes no
// number from the shared generator, so giving it one shifts the later random values of a seeded
// run.
double ParticleEmitter::draw(const EmitterSettings::Varied& v) {
    return v.variance == 0 ? v.value : v.value + v.variance * (random_.next() * 2 - 1);
}

void ParticleEmitter::emit() {
    Particle p{};
    p.x = draw(settings_.spreadX);
    p.y = draw(settings_.spreadY);
    const double a = draw(settings_.angle) * std::numbers::pi / 180, v = draw(settings_.speed);
    p.vx = std::cos(a) * v;
    p.vy = std::sin(a) * v;
    p.age = 0;
    // The lower limit keeps the division age / life in drawing away from zero.
    p.life = std::max(0.001, draw(settings_.lifespan));
    p.size0 = std::max(0.0, draw(settings_.startSize));
    p.size1 = std::max(0.0, draw(settings_.finishSize));
    p.spin0 = draw(settings_.startSpin);
    p.spin1 = draw(settings_.finishSpin);
    for (int i = 0; i < 4; ++i) {
        p.c0[i] = static_cast<float>(std::clamp(draw(settings_.startColor[i]), 0.0, 1.0));
        p.c1[i] = static_cast<float>(std::clamp(draw(settings_.finishColor[i]), 0.0, 1.0));
    }
    particles_.push_back(p);
}

void ParticleEmitter::step(double nowMs) {
    if (state_ != State::Playing) return;
    if (last_ < 0) {
        last_ = nowMs;
        return;
    }
    const double dt = std::max(0.0, (nowMs - last_) / 1000);
    last_ = nowMs;
    for (Particle& p : particles_) {
        p.vx += settings_.gravityX * dt;
        p.vy += settings_.gravityY * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        p.age += dt;
    }
    // The dead go before emission, so their places are free for this frame's new particles.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    // Tested before dt is added, so the frame that crosses the duration still emits for its whole
    // length. Afterwards the live particles run on to their end.
    const bool emitting = settings_.duration < 0 || elapsed_ < settings_.duration;
    elapsed_ += dt;
    if (!emitting || settings_.maxParticles == 0) return;
    // The rate keeps the full count alive: maxParticles per mean lifespan.
    emitCredit_ +=
        dt * static_cast<double>(settings_.maxParticles) / std::max(0.001, settings_.lifespan.value);
    // With 100 particles, a lifespan of 1 s and a 16 ms frame the credit grows by 1.6: one
    // particle is emitted and 0.6 carries over. Credit is spent even at the limit, so no burst
    // follows when places come free.
    while (emitCredit_ >= 1) {
        emitCredit_ -= 1;
        if (particles_.size() < settings_.maxParticles) emit();
    }
}

Bounds ParticleEmitter::localBox() const {
    if (particles_.empty()) return Bounds::of(0, 0, 0, 0);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Particle& p : particles_) {
        const double h = std::max(p.size0, p.size1) / 2;
        x0 = std::min(x0, p.x - h);
        y0 = std::min(y0, p.y - h);
        x1 = std::max(x1, p.x + h);
        y1 = std::max(y1, p.y + h);
    }
    return Bounds::of(x0, y0, x1, y1);
}

void ParticleEmitter::draw(Renderer& renderer, const Affine& toPixels, float opacity) const {
    if (!texture_) return;
    for (const Particle& p : particles_) {
        const double r = std::clamp(p.age / p.life, 0.0, 1.0);
        const double size = p.size0 + (p.size1 - p.size0) * r;
        if (size <= 0) continue;
        float c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = p.c0[i] + (p.c1[i] - p.c0[i]) * static_cast<float>(r);
        const Color tint{c[0], c[1], c[2], c[3] * opacity};
        if (tint.a <= 0) continue;
        const double spin = p.spin0 + (p.spin1 - p.spin0) * r;
        // Read from the right: the particle turns about its own centre, then moves to its place,
        // then goes to pixels.
        const Affine m = toPixels * Affine::translate(p.x, p.y) * Affine::rotate(spin);
        const double h = size / 2;
        renderer.drawTexture(*texture_, nullptr, Bounds::of(-h, -h, h, h), m, tint, settings_.blend,
                             TextureFilter::Linear);
    }
}

void ParticleSystem::step(double nowMs) {
    std::erase_if(emitters_, [](const std::weak_ptr<ParticleEmitter>& w) { return w.expired(); });
    const auto walk = emitters_;  // an emitter made during a step is stepped from the next frame
    for (const auto& w : walk)
        if (auto e = w.lock(); e && !e->removed()) e->step(nowMs);
}

std::size_t ParticleSystem::count() const {
    return static_cast<std::size_t>(
        std::count_if(emitters_.begin(), emitters_.end(), [](const auto& w) { return !w.expired(); }));
}

std::shared_ptr<ParticleEmitter> newEmitter(Engine& engine, const mv::Table& definition, Group* parent) {
    const std::string file = definition.string("textureFileName");
    auto texture = file.empty() ? nullptr : engine.textures().load(engine.resourcePath(file));
    if (!texture) {
        std::fprintf(stderr, "WARNING : display : newEmitter - cannot read texture \"%s\"\n", file.c_str());
        return nullptr;
    }
    auto emitter = std::make_shared<ParticleEmitter>(EmitterSettings::fromRecord(definition),
                                                     std::move(texture), engine.clock(), engine.random());
    engine.display().particleSystem().add(emitter);
    (parent ? *parent : static_cast<Group&>(*engine.stage())).insert(emitter);
    return emitter;
}

}  // namespace platform

namespace platform {

ParticleSystem& DisplayFactory::particleSystem() {
    if (!particles_) {
        // The step registered with the engine holds the system weakly, so it does nothing once the
        // system is gone.
        particles_ = std::make_shared<ParticleSystem>();
        engine_.addFrameStep(FramePhase::Tweens,
                             [weak = std::weak_ptr<ParticleSystem>(particles_)](double now) {
                                 if (auto s = weak.lock()) s->step(now);
                             });
    }
    return *particles_;
}

}  // namespace platform
