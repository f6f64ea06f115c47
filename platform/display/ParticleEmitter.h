#pragma once
// The particle emitter: a display object that emits textured particles on the frame clock from an
// emitter definition record (keys documented in docs/particles.md), drawing them additively or
// normally. Variances are drawn from the engine's seeded generator, so a run with a fixed seed
// emits the same particles.
//
// States: stopped (nothing emitted, nothing live), playing, paused (particles frozen). start() begins
// a fresh emission (its duration counts from there); stop() clears every particle.

#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/Renderer.h"
#include "platform/time/Clock.h"

#include <memory>
#include <vector>

namespace platform {

class Engine;

// The definition's numbers; every value with a variance v is drawn from [value − v, value + v].
struct EmitterSettings {
    struct Varied {
        double value = 0, variance = 0;
    };
    std::size_t maxParticles = 100;
    double duration = -1;               // seconds; −1: endless
    Varied spreadX, spreadY;            // the source area: offsets around the emitter's origin
    Varied angle{0, 0};                 // degrees, 0 to the right, clockwise (y grows downwards)
    Varied speed{100, 0};               // units per second
    Varied lifespan{1, 0};              // seconds
    double gravityX = 0, gravityY = 0;  // units per second²
    Varied startSize{16, 0}, finishSize{16, 0};
    Varied startSpin{0, 0}, finishSpin{0, 0};  // rotation in degrees at birth and at death
    Varied startColor[4] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    Varied finishColor[4] = {{1, 0}, {1, 0}, {1, 0}, {0, 0}};
    BlendMode blend = BlendMode::Normal;
    // Known keys are read, unknown ones ignored; a number given where a record is expected is
    // taken as the value with no variance.
    static EmitterSettings fromRecord(const mv::Table& definition);
};

class ParticleEmitter : public DisplayObject {
public:
    ParticleEmitter(EmitterSettings settings, std::shared_ptr<Texture> texture, const Clock& clock,
                    Random& random);
    std::string_view typeName() const override { return "ParticleEmitter"; }

    enum class State { Stopped, Playing, Paused };
    void start();
    void stop();
    // Freezes the particles and the emission; start() goes on from where it stood.
    void pause();
    State state() const { return state_; }

    // One frame at clock time `nowMs` (the emitter system calls this for every live emitter).
    void step(double nowMs);
    std::size_t liveCount() const { return particles_.size(); }
    const EmitterSettings& settings() const { return settings_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    Bounds localBox() const override;
    bool hitTest(Point) const override { return false; }
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;

    struct Particle {
        double x, y, vx, vy;
        double age, life;
        double size0, size1, spin0, spin1;
        float c0[4], c1[4];
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    double draw(const EmitterSettings::Varied& v);
    void emit();

    EmitterSettings settings_;
    std::shared_ptr<Texture> texture_;
    const Clock& clock_;
    Random& random_;
    State state_ = State::Stopped;
    std::vector<Particle> particles_;
    double last_ = -1;       // time of the previous step; −1: the next step only notes the time
    double elapsed_ = 0;     // seconds of emission since start()
    double emitCredit_ = 0;  // particles owed to the emission rate
};

// Steps every emitter that exists, once per frame; one per engine, made on first use.
class ParticleSystem {
public:
    void add(const std::shared_ptr<ParticleEmitter>& emitter) { emitters_.push_back(emitter); }
    void step(double nowMs);
    std::size_t count() const;

private:
    std::vector<std::weak_ptr<ParticleEmitter>> emitters_;
};

// A new emitter from a definition record, its texture (`textureFileName`, a resource path) read
// through the engine's cache, placed on top of `parent` (the stage when null) and stepped by the
// engine's particle system. Null, with a warning, when the texture cannot be read.
std::shared_ptr<ParticleEmitter> newEmitter(Engine& engine, const mv::Table& definition,
                                            Group* parent = nullptr);

}  // namespace platform
