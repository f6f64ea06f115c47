#include "platform/media/Audio.h"

#include "platform/core/Events.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace platform {

namespace {
constexpr int kDummyBufferSamples = 64;

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
}  // namespace

Sound::~Sound() {
    if (chunk_) Mix_FreeChunk(chunk_);
}

Audio::Audio(const Clock& clock, AudioOptions options) : clock_(clock), options_(options) {
    // The environment wins over this hint, so a run can still ask for the "disk" driver.
    if (options_.headless) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    auto openDevice = [this]() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            lastError_ = SDL_GetError();
            return false;
        }
        // Closing a device waits for its thread: the buffer it is sleeping through and two more to
        // drain. The dummy driver plays into the void, so its buffer is made short and closing
        // takes a few ms instead of some 60; a real device keeps the buffer it needs.
        const char* driver = SDL_GetCurrentAudioDriver();
        const bool dummy = driver && std::string_view(driver) == "dummy";
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, dummy ? kDummyBufferSamples : 1024) != 0) {
            lastError_ = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };
    open_ = openDevice();
    if (!open_ && !options_.headless) {
        // No sound card (or no access to it): play into the void rather than not at all.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        open_ = openDevice();
    }
    if (!open_) return;
    mixInit_ = true;
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) lastError_ = Mix_GetError();
    Mix_AllocateChannels(kChannels);
    for (int ch = 1; ch <= kChannels; ++ch)
        apply(ch);
    record(std::string("open driver=") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
}

Audio::~Audio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& weak : sounds_) {
        if (auto s = weak.lock(); s && s->chunk_) {
            Mix_FreeChunk(s->chunk_);
            s->chunk_ = nullptr;
        }
    }
    Mix_CloseAudio();
    if (mixInit_) Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::record(std::string line) {
    if (options_.recordCalls) calls_.push_back(std::move(line));
}

SoundPtr Audio::loadSound(const std::string& path) {
    return load(path, false, "loadSound");
}
SoundPtr Audio::loadStream(const std::string& path) {
    return load(path, true, "loadStream");
}
SoundPtr Audio::loadEventSound(const std::string& path) {
    return load(path, false, "loadEventSound");
}

SoundPtr Audio::load(const std::string& path, bool stream, std::string_view callName) {
    const std::string call = std::string(callName) + " " + path;
    if (!open_) {
        lastError_ = "no audio device";
        record(call + " -> failed");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        lastError_ = Mix_GetError();
        record(call + " -> failed");
        return nullptr;
    }
    auto sound = std::make_shared<Sound>();
    sound->path_ = path;
    sound->stream_ = stream;
    sound->chunk_ = chunk;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0) {
        const double bytesPerFrame = static_cast<double>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        sound->durationMs_ = chunk->alen / bytesPerFrame / frequency * 1000.0;
    }
    std::erase_if(sounds_, [](const std::weak_ptr<Sound>& w) { return w.expired(); });
    sounds_.push_back(sound);
    record(call + " -> ok");
    return sound;
}

void Audio::dispose(const SoundPtr& sound) {
    if (!sound || !sound->chunk_) return;
    record("dispose " + sound->path_);
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (at(ch).sound == sound) {
            halt(ch);
            finish(ch, false);
        }
    }
    Mix_FreeChunk(sound->chunk_);
    sound->chunk_ = nullptr;
}

PlayResult Audio::play(const SoundPtr& sound, const PlayOptions& options) {
    return start(sound, options, "play");
}

bool Audio::playEventSound(const SoundPtr& sound) {
    return start(sound, {}, "playEventSound").channel != 0;
}

bool Audio::playLegacy(const std::string& path) {
    stopLegacy();
    legacySound_ = load(path, false, "loadLegacy");
    legacyChannel_ = start(legacySound_, {}, "playLegacy").channel;
    if (legacyChannel_ == 0) return false;
    at(legacyChannel_).volume = legacyVolume_;
    apply(legacyChannel_);
    return true;
}

void Audio::setLegacyVolume(double volume) {
    legacyVolume_ = std::max(0.0, volume);
    if (legacyChannel_ != 0 && legacySound_ && at(legacyChannel_).sound == legacySound_) {
        at(legacyChannel_).volume = legacyVolume_;
        apply(legacyChannel_);
    }
    record("setLegacyVolume " + number(legacyVolume_));
}

void Audio::stopLegacy() {
    if (legacyChannel_ != 0 && legacySound_ && at(legacyChannel_).sound == legacySound_) {
        halt(legacyChannel_);
        finish(legacyChannel_, false);
    }
    legacyChannel_ = 0;
    legacySound_ = nullptr;
    record("stopLegacy");
}

void Audio::setPitch(AudioSource& source, double pitch) {
    source.pitch_ = pitch;
    record("setPitch " + std::to_string(source.channel()) + " " + number(pitch));
}

void Audio::setAmbientMixMode() {
    ambient_ = true;
    record("setAmbientMixMode");
}

PlayResult Audio::start(const SoundPtr& sound, const PlayOptions& options, std::string_view callName) {
    std::string call = std::string(callName) + " " + (sound ? sound->path_ : std::string("nil")) +
                       " channel=" + std::to_string(options.channel) +
                       " loops=" + std::to_string(options.loops);
    if (options.duration >= 0) call += " duration=" + number(options.duration);
    auto refuse = [&](const char* why) {
        record(call + " -> 0 (" + why + ")");
        return PlayResult{};
    };
    if (!open_) return refuse("no device");
    if (!sound || !sound->chunk_) return refuse("no sound");
    if (options.channel != 0 && !valid(options.channel)) return refuse("bad channel");
    if (sound->stream_) {
        for (int ch = 1; ch <= kChannels; ++ch) {
            if (at(ch).sound == sound && Mix_Playing(ch - 1)) return refuse("stream already playing");
        }
    }
    int channel = options.channel;
    if (channel == 0) {
        for (int ch = 1; ch <= kChannels && channel == 0; ++ch) {
            if (!Mix_Playing(ch - 1)) channel = ch;
        }
        if (channel == 0) return refuse("no free channel");
    } else if (Mix_Playing(channel - 1)) {
        return refuse("channel busy");
    }
    // A sound that ended by itself since the last update: report it before the channel is reused.
    finish(channel, true);
    Channel& c = at(channel);
    c.fade.running = false;
    apply(channel);  // before the first samples are mixed
    // A duration the mixer cannot count (or not a number) plays to the end, like none.
    const bool timed = options.duration >= 0 && options.duration < std::numeric_limits<int>::max();
    const int ticks = timed ? static_cast<int>(std::lround(options.duration)) : -1;
    if (Mix_PlayChannelTimed(channel - 1, sound->chunk_, options.loops, ticks) < 0) {
        lastError_ = Mix_GetError();
        return refuse("mixer refused");
    }
    c.sound = sound;
    c.onComplete = options.onComplete;
    c.loops = options.loops;
    record(call + " -> " + std::to_string(channel));
    return {channel, std::make_shared<AudioSource>(channel)};
}

template <class F>
int Audio::forChannels(int channel, F f) {
    if (channel == 0) {
        int n = 0;
        for (int ch = 1; ch <= kChannels; ++ch)
            n += f(ch) ? 1 : 0;
        return n;
    }
    if (!valid(channel)) return -1;
    return f(channel) ? 1 : 0;
}

void Audio::halt(int channel) {
    if (open_) Mix_HaltChannel(channel - 1);
}

void Audio::finish(int channel, bool completed) {
    Channel& c = at(channel);
    if (c.fade.running && c.fade.stopAtEnd) {
        // A fade-out cut short by a stop: the channel gets its volume back.
        c.volume = c.fade.restore;
        apply(channel);
    }
    c.fade.running = false;
    if (!c.sound) return;
    if (!c.onComplete.isNil()) completions_.push_back({c.onComplete, channel, c.sound, completed});
    c.sound = nullptr;
    c.onComplete = {};
}

int Audio::stop(int channel) {
    const int n = forChannels(channel, [this](int ch) {
        if (!open_ || !Mix_Playing(ch - 1)) return false;
        halt(ch);
        finish(ch, false);
        return true;
    });
    record("stop " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::pause(int channel) {
    const int n = forChannels(channel, [this](int ch) {
        if (!open_ || !Mix_Playing(ch - 1) || Mix_Paused(ch - 1)) return false;
        Mix_Pause(ch - 1);
        return true;
    });
    record("pause " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::resume(int channel) {
    const int n = forChannels(channel, [this](int ch) {
        if (!open_ || !Mix_Paused(ch - 1)) return false;
        Mix_Resume(ch - 1);
        return true;
    });
    record("resume " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::rewind(const SoundPtr& sound) {
    int n = 0;
    if (open_ && sound && sound->chunk_) {
        for (int ch = 1; ch <= kChannels; ++ch) {
            const Channel& c = at(ch);
            if (c.sound != sound || !Mix_Playing(ch - 1)) continue;
            const bool wasPaused = Mix_Paused(ch - 1) != 0;
            // Playing the chunk again on its own channel starts it over without ending our record.
            Mix_PlayChannel(ch - 1, sound->chunk_, c.loops);
            if (wasPaused) Mix_Pause(ch - 1);
            ++n;
        }
    }
    record("rewind " + (sound ? sound->path_ : std::string("nil")) + " -> " + std::to_string(n));
    return n;
}

bool Audio::isPlaying(int channel) const {
    return open_ && valid(channel) && Mix_Playing(channel - 1) && !Mix_Paused(channel - 1);
}

bool Audio::isPaused(int channel) const {
    return open_ && valid(channel) && Mix_Playing(channel - 1) && Mix_Paused(channel - 1);
}

SoundPtr Audio::soundOn(int channel) const {
    if (!open_ || !valid(channel) || !Mix_Playing(channel - 1)) return nullptr;
    return at(channel).sound;
}

void Audio::apply(int channel) {
    if (!open_) return;
    const Channel& c = at(channel);
    const double level = std::clamp(std::min(c.volume, c.max) * master_ / kVolumeHeadroom, 0.0, 1.0);
    Mix_Volume(channel - 1, static_cast<int>(std::lround(level * MIX_MAX_VOLUME)));
}

bool Audio::setVolume(int channel, double volume) {
    volume = std::max(0.0, volume);
    const int n = forChannels(channel, [&](int ch) {
        Channel& c = at(ch);
        if (c.fade.running && !c.fade.stopAtEnd) c.fade.running = false;  // the new volume wins
        if (c.fade.running)
            c.fade.restore = volume;
        else
            c.volume = volume;
        apply(ch);
        return true;
    });
    record("setVolume " + std::to_string(channel) + " " + number(volume));
    return n >= 0;
}

bool Audio::setMaxVolume(int channel, double volume) {
    volume = std::max(0.0, volume);
    const int n = forChannels(channel, [&](int ch) {
        at(ch).max = volume;
        apply(ch);
        return true;
    });
    record("setMaxVolume " + std::to_string(channel) + " " + number(volume));
    return n >= 0;
}

double Audio::volume(int channel) const {
    return valid(channel) ? at(channel).volume : -1;
}
double Audio::maxVolume(int channel) const {
    return valid(channel) ? at(channel).max : -1;
}

void Audio::setMasterVolume(double volume) {
    master_ = std::clamp(volume, 0.0, 1.0);
    for (int ch = 1; ch <= kChannels; ++ch)
        apply(ch);
    record("setMasterVolume " + number(master_));
}

double Audio::mixLevel(int channel) const {
    if (!open_ || !valid(channel)) return 0;
    return Mix_Volume(channel - 1, -1) / static_cast<double>(MIX_MAX_VOLUME);
}

int Audio::fade(int channel, double ms, double volume) {
    volume = std::max(0.0, volume);
    const double now = clock_.nowMs();
    const int n = forChannels(channel, [&](int ch) {
        if (!open_ || !Mix_Playing(ch - 1)) return false;
        Channel& c = at(ch);
        if (c.fade.running && c.fade.stopAtEnd) return false;  // already on its way out
        if (!(ms > 0)) {  // also a time that is not a number: a fade that never ends would hang
            c.fade.running = false;
            c.volume = volume;
            apply(ch);
        } else {
            c.fade = {true, c.volume, volume, now, ms, false, c.volume};
        }
        return true;
    });
    record("fade " + std::to_string(channel) + " " + number(ms) + " " + number(volume) + " -> " +
           std::to_string(n));
    return n;
}

int Audio::fadeOut(int channel, double ms) {
    const double now = clock_.nowMs();
    const int n = forChannels(channel, [&](int ch) {
        if (!open_ || !Mix_Playing(ch - 1)) return false;
        Channel& c = at(ch);
        if (!(ms > 0)) {  // also a time that is not a number
            halt(ch);
            finish(ch, false);
            return true;
        }
        const double restore = c.fade.running ? c.fade.restore : c.volume;
        c.fade = {true, c.volume, 0, now, ms, true, restore};
        return true;
    });
    record("fadeOut " + std::to_string(channel) + " " + number(ms) + " -> " + std::to_string(n));
    return n;
}

void Audio::update(double nowMs) {
    if (open_) {
        for (int ch = 1; ch <= kChannels; ++ch) {
            Channel& c = at(ch);
            if (c.fade.running) {
                const double p =
                    c.fade.length <= 0 ? 1 : std::clamp((nowMs - c.fade.start) / c.fade.length, 0.0, 1.0);
                c.volume = c.fade.from + (c.fade.to - c.fade.from) * p;
                apply(ch);
                if (p >= 1) {
                    if (c.fade.stopAtEnd) {
                        halt(ch);
                        finish(ch, false);  // gives the channel its volume back
                    }
                    c.fade.running = false;
                }
            }
            if (c.sound && !Mix_Playing(ch - 1)) finish(ch, true);
        }
    }
    if (completions_.empty()) return;
    // Listeners may play or stop sounds: deliver from a list of our own.
    std::vector<Completion> ready;
    ready.swap(completions_);
    for (std::size_t i = 0; i < ready.size(); ++i) {
        const auto& done = ready[i];
        auto event = makeEvent("audio");
        event->rawset("channel", done.channel);
        event->rawset("handle", mv::Value(done.sound));
        event->rawset("completed", done.completed);
        try {
            EventDispatcher::callListener(done.listener, "audio", event);
        } catch (...) {
            // The completions not delivered yet come first in the next update.
            completions_.insert(completions_.begin(), ready.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                ready.end());
            throw;
        }
    }
}

}  // namespace platform
