// Every sound and music track, synthesised from oscillators and noise and encoded as MP3.

#include "tools/assetgen/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <lame/lame.h>
#include <stdexcept>

namespace assetgen {

namespace {

// Shared by the synthesis and by both sample rates given to the encoder; a change here must also
// reach the rate promised in SoundFile.
constexpr int kRate = 22050;

enum class Wave { Sine, Square, Triangle, Saw };

// The phase counts whole cycles, not radians, and only its fraction matters, so callers can let it
// grow. Square and saw peak at 0.6 and 0.7 instead of 1, which makes equal volumes differ in
// amplitude between waves.
double osc(Wave w, double phase) {
    const double p = phase - std::floor(phase);
    switch (w) {
    case Wave::Sine:
        return std::sin(2 * M_PI * p);
    case Wave::Square:
        return p < 0.5 ? 0.6 : -0.6;
    case Wave::Triangle:
        // Begins at its peak: p 0 gives 1, p 0.5 gives -1.
        return 4 * std::abs(p - 0.5) - 1;
    case Wave::Saw:
        return 0.7 * (2 * p - 1);
    }
    return 0;
}

// The attack is in seconds, the curve an exponent on the remaining share of the sound. Halfway
// through, a curve of 1.5 leaves 0.5^1.5, about 0.35 of the level, and a curve of 3 leaves 0.125.
struct Env {
    double attack = 0.005;
    double curve = 1.5;  // how fast the sound dies away after the attack
};

// A fixed-length mono buffer that sounds are added into. Parts overlap by summing, so the total
// may rise above 1; encodeMp3 scales such a peak down. Noise draws from one generator per object,
// so reordering noise or rotor calls changes the samples.
class Synth {
public:
    // The length is final: whatever a later call places beyond it is dropped. 0.08 s gives 1764
    // samples.
    explicit Synth(double seconds) : buf_(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.f) {}

    // A tone gliding exponentially from f0 to f1.
    void tone(double start, double dur, double f0, double f1, Wave w, double vol, Env env = {},
              double vibrato = 0) {
        // The phase is summed sample by sample, because with a changing frequency computing it as
        // f * t would bend the pitch wrongly.
        double phase = 0;
        forEach(start, dur, [&](double t, float& s) {
            // Both frequencies must be above zero for the ratio to work. From 150 to 45 Hz the
            // halfway pitch is the geometric mean, about 82 Hz. Vibrato is a fraction of the pitch
            // at 6 Hz: 0.01 sways it by 1 percent either way.
            const double f = f0 * std::pow(f1 / f0, t / dur) * (1 + vibrato * std::sin(2 * M_PI * 6 * t));
            phase += f / kRate;
            s += static_cast<float>(vol * envelope(t, dur, env) * osc(w, phase));
        });
    }
    // Noise through a one-pole low-pass whose opening goes from lp0 to lp1 (0..1).
    void noise(double start, double dur, double vol, double lp0, double lp1, Env env = {}) {
        double y = 0;
        forEach(start, dur, [&](double t, float& s) {
            // The remainder 0..20000 maps evenly onto -1..1.
            const double x = (rng() % 20001) / 10000.0 - 1.0;
            const double a = lp0 + (lp1 - lp0) * t / dur;
            // Moves y the share a towards the new random value: near 1 the noise passes almost
            // unchanged and bright, near 0 it turns dull and also quieter.
            y += a * (x - y);
            s += static_cast<float>(vol * envelope(t, dur, env) * y);
        });
    }
    // Rotor: low-passed noise chopped into blades, plus a thump per blade.
    void rotor(double start, double dur, double rate0, double rate1, double vol, bool fadeEnds) {
        double phase = 0, y = 0;
        forEach(start, dur, [&](double t, float& s) {
            // The rates are blades per second, gliding linearly. A steady 15 over 0.6 s makes
            // exactly 9 blades, so a loop of that length restarts on a fresh blade.
            phase += (rate0 + (rate1 - rate0) * t / dur) / kRate;
            const double p = phase - std::floor(phase);
            // Each blade starts at full level and dies within its own turn: 0.41 after a tenth of
            // it, about 0.0001 at the end.
            const double gate = std::exp(-p * 9);
            const double x = (rng() % 20001) / 10000.0 - 1.0;
            y += 0.12 * (x - y);
            double v = vol * gate * (2.2 * y + 0.5 * std::sin(2 * M_PI * 55 * t));
            // Ramps of 10 ms at both ends bring the sound to near zero, so a repeating file does
            // not click at the joint.
            if (fadeEnds) v *= std::min({1.0, t / 0.01, (dur - t) / 0.01});
            s += static_cast<float>(v);
        });
    }

    const std::vector<float>& samples() const { return buf_; }
    double seconds() const { return static_cast<double>(buf_.size()) / kRate; }

private:
    // The decay runs from the very start, not from the end of the attack, and the two are
    // multiplied. With dur 0.3, attack 0.15 and curve 1 the loudest point is therefore 1 * 0.5 =
    // 0.5, at 0.15 s. The lower bound on the attack avoids dividing by zero.
    static double envelope(double t, double dur, Env env) {
        const double a = std::min(1.0, t / std::max(env.attack, 1e-4));
        const double rest = std::max(0.0, 1 - t / dur);
        return a * std::pow(rest, env.curve);
    }
    template <class F>
    void forEach(double start, double dur, F f) {
        // Passes f the time since the part's own start and the sample to add to. The start must
        // not be negative, since it becomes an unsigned index. A dur of 0 gives no samples, so the
        // callbacks never divide by it.
        const auto i0 = static_cast<std::size_t>(std::lround(start * kRate));
        const auto n = static_cast<std::size_t>(std::lround(dur * kRate));
        for (std::size_t i = 0; i < n && i0 + i < buf_.size(); ++i)
            f(static_cast<double>(i) / kRate, buf_[i0 + i]);
    }
    // A xorshift generator. Its state must never be 0, because shifting and xoring would keep it
    // there and the noise would fall to a constant.
    std::uint32_t rng() {
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return seed_;
    }

    std::vector<float> buf_;
    // The same seed for each Synth makes a recipe give the same noise on every run, whatever ran
    // before it.
    std::uint32_t seed_ = 0x2545F491u;
};

// Note 69 is 440 Hz and 12 notes double the frequency, so 81 is 880 Hz and 72 about 523 Hz.
double midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Equal start and end frequencies make the glide a steady note.
void blip(Synth& s, double at, int note, double dur, Wave w = Wave::Square, double vol = 0.35) {
    s.tone(at, dur, midi(note), midi(note), w, vol, {0.003, 1.2});
}
void arpeggio(Synth& s, double at, std::initializer_list<int> notes, double step, Wave w = Wave::Square,
              double vol = 0.3) {
    double t = at;
    for (int n : notes) {
        // Each note lasts 2.2 steps and so rings under the next two. With a step of 0.07 a second
        // note runs from 0.07 to 0.224 s; the buffer has to be long enough for the last one.
        blip(s, t, n, step * 2.2, w, vol);
        t += step;
    }
}
// Three layers: noise that darkens as its filter closes, a sine sinking from 90 to 30 Hz for the
// first 80 percent, and a short brighter crackle 0.02 s in. All of them end within dur, so callers
// size the buffer to the same value.
void boom(Synth& s, double dur, double vol) {
    s.noise(0, dur, vol, 0.5, 0.02, {0.002, 2});
    s.tone(0, dur * 0.8, 90, 30, Wave::Sine, vol * 0.9, {0.002, 1.5});
    s.noise(0.02, dur * 0.5, vol * 0.4, 0.9, 0.3, {0.001, 3});
}
void click(Synth& s, double at, double f, double vol = 0.4) {
    s.tone(at, 0.035, f, f * 0.8, Wave::Square, vol, {0.001, 2});
    s.noise(at, 0.02, vol * 0.5, 0.9, 0.9, {0.001, 2});
}

// A looping tune: each voice is a list of (note, length in steps), 0 a rest.
struct Voice {
    // The lengths must add up to more than 0, or tune() would never reach its last step.
    std::vector<std::pair<int, int>> notes;
    Wave wave;
    double vol;
    // Below 1 it leaves a gap before the next note without moving that note.
    double gate;  // part of each note that sounds
};

// Lays voices and drums on one grid of eighth notes, 8 to a bar. Each voice starts its list again
// until the steps are filled, so lists may be shorter than the tune. Kick and hat give positions
// within a bar and recur every 8 steps.
Synth tune(double bpm, int steps, const std::vector<Voice>& voices, const std::vector<int>& kick,
           const std::vector<int>& hat) {
    // At 110 bpm a step is about 0.273 s, so 64 steps last about 17.5 s.
    const double step = 60.0 / bpm / 2;  // eighth notes
    Synth s(step * steps);
    for (const Voice& v : voices) {
        int at = 0;
        while (at < steps)
            for (const auto& [note, len] : v.notes) {
                // Ends a pass through the list midway once the tune is full; the outer loop tests
                // only between passes.
                if (at >= steps) break;
                if (note > 0)
                    s.tone(at * step, len * step * v.gate, midi(note), midi(note), v.wave, v.vol,
                           {0.01, 0.8});
                // Rests advance the position too; only the tone is skipped.
                at += len;
            }
    }
    for (int k : kick)
        for (int at = k; at < steps; at += 8)
            s.tone(at * step, 0.12, 150, 45, Wave::Sine, 0.5, {0.002, 2});
    for (int h : hat)
        for (int at = h; at < steps; at += 8)
            s.noise(at * step, 0.04, 0.12, 0.95, 0.95, {0.001, 2});
    return s;
}

Synth menuTheme() {
    // Cheerful, C major, 110 bpm, eight bars.
    Voice melody{{{72, 2}, {76, 2}, {79, 2}, {76, 2}, {77, 2}, {76, 2}, {74, 4}, {72, 2}, {74, 2},
                  {76, 2}, {79, 2}, {81, 4}, {79, 4}, {77, 2}, {76, 2}, {74, 2}, {72, 2}, {74, 4},
                  {76, 4}, {72, 2}, {0, 2},  {67, 2}, {72, 2}, {74, 4}, {72, 4}},
                 Wave::Square,
                 0.16,
                 0.85};
    // Half as long as the 64 steps of the melody, so it plays twice and both end together.
    Voice bass{
        {{48, 4}, {55, 4}, {53, 4}, {55, 4}, {57, 4}, {52, 4}, {53, 4}, {55, 4}}, Wave::Triangle, 0.35, 0.9};
    return tune(110, 64, {melody, bass}, {0, 4}, {2, 6});
}

Synth mainTheme() {
    // Driving, A minor, 140 bpm, eight bars.
    Voice melody{{{69, 1}, {69, 1}, {72, 2}, {69, 1}, {76, 2}, {74, 1}, {72, 2}, {71, 2}, {67, 2}, {69, 2},
                  {0, 2},  {69, 1}, {69, 1}, {72, 2}, {76, 2}, {79, 2}, {77, 2}, {76, 2}, {74, 2}, {76, 4}},
                 Wave::Square,
                 0.14,
                 0.8};
    // 16 steps, played four times. The melody's list has 36, so its second pass stops after 28 of
    // them, at step 64.
    Voice bass{{{45, 1},
                {45, 1},
                {57, 1},
                {45, 1},
                {45, 1},
                {57, 1},
                {45, 1},
                {57, 1},
                {41, 1},
                {41, 1},
                {53, 1},
                {41, 1},
                {43, 1},
                {43, 1},
                {55, 1},
                {43, 1}},
               Wave::Saw,
               0.22,
               0.7};
    // Hats on the odd steps fall between the beats, while the kick takes beats one and three.
    return tune(140, 64, {melody, bass}, {0, 4}, {1, 3, 5, 7});
}

Synth reviveTheme() {
    // Tense and slow: a ticking pulse under a rising figure, four bars.
    Voice pulse{
        {{57, 1}, {0, 1}, {57, 1}, {0, 1}, {58, 1}, {0, 1}, {58, 1}, {0, 1}}, Wave::Triangle, 0.3, 0.6};
    Voice line{
        {{69, 4}, {70, 4}, {72, 4}, {70, 4}, {69, 4}, {70, 4}, {72, 4}, {75, 4}}, Wave::Sine, 0.22, 0.95};
    // The pulse's 8 steps repeat four times under one pass of the 32-step line. At 96 bpm a step
    // is 0.3125 s, so the loop lasts exactly 10 s.
    return tune(96, 32, {pulse, line}, {0}, {2, 6});
}

using Recipe = std::function<Synth()>;

// The note is captured by value because the recipe runs later, after this call has returned. A
// noise burst and a falling sine form the impact, and the note enters 0.05 s later.
Recipe letter(int note) {
    return [note] {
        Synth s(0.45);
        s.noise(0, 0.15, 0.5, 0.6, 0.05, {0.002, 2});
        s.tone(0, 0.12, 160, 60, Wave::Sine, 0.6);
        blip(s, 0.05, note, 0.35, Wave::Square, 0.25);
        return s;
    };
}

// Higher variants sound higher: v 1 glides from 1050 to 600 Hz, v 4 from 1500 to 900 Hz.
Recipe hitEnemy(int v) {
    return [v] {
        Synth s(0.12);
        s.noise(0, 0.06, 0.45, 0.9, 0.4);
        s.tone(0, 0.08, 900 + 150 * v, 500 + 100 * v, Wave::Square, 0.25);
        return s;
    };
}

Recipe hitObstacle(int v) {
    return [v] {
        Synth s(0.25);
        s.noise(0, 0.05, 0.4, 0.5, 0.2);
        // The almost steady pitch and steep curve give a metallic ring; v 1 starts at 1500 Hz, v 3
        // at 1900 Hz.
        s.tone(0, 0.22, 1300 + 200 * v, 1250 + 200 * v, Wave::Sine, 0.25, {0.001, 3});
        s.tone(0, 0.08, 300, 150, Wave::Triangle, 0.3);
        return s;
    };
}

// Higher variants start lower but with brighter noise: the saw begins at 190, 160 and 130 Hz for v
// 1 to 3 and sinks to 70 each time.
Recipe damage(int v) {
    return [v] {
        Synth s(0.3);
        s.noise(0, 0.25, 0.55, 0.35 + 0.1 * v, 0.05, {0.001, 1.5});
        s.tone(0, 0.2, 220 - 30 * v, 70, Wave::Saw, 0.35);
        return s;
    };
}

}  // namespace

// Pairs file names with recipes first and runs them afterwards, one by one, each on its own Synth.
// Adding or moving an entry therefore leaves the samples of the others unchanged. The result keeps
// the table's order, with the numbered variants last.
std::vector<SoundFile> soundFiles() {
    std::vector<std::pair<std::string, Recipe>> r = {
        {"mus_zavru_menu_loop.mp3", menuTheme},
        {"mus_zavru_maintheme_loop.mp3", mainTheme},
        {"mus_zavru_revive_screen_loop.mp3", reviveTheme},
        {"bg_menu_helicopter_loop.mp3",
         [] {
             Synth s(1.0);
             s.rotor(0, 1.0, 10, 10, 0.5, true);
             return s;
         }},
        {"snd_results_XP_bar_filling_loop.mp3",
         [] {
             // Four blips rise through notes 79, 81, 83 and 85, one every 0.1 s. The last ends at
             // 0.36 s, so the loop restarts from silence and keeps the same spacing.
             Synth s(0.4);
             for (int i = 0; i < 4; ++i)
                 blip(s, i * 0.1, 79 + i * 2, 0.06, Wave::Square, 0.18);
             return s;
         }},
        {"snd_ingame_chop_going_loop.mp3",
         [] {
             Synth s(0.6);
             s.rotor(0, 0.6, 15, 15, 0.5, true);
             return s;
         }},
        {"snd_ingame_chop_going_down.mp3",
         [] {
             Synth s(0.6);
             s.rotor(0, 0.6, 15, 9, 0.5, true);
             return s;
         }},
        {"snd_ingame_chop_going_up.mp3",
         [] {
             Synth s(0.6);
             s.rotor(0, 0.6, 11, 19, 0.5, true);
             return s;
         }},
        {"snd_menus_button_generic.mp3",
         [] {
             Synth s(0.08);
             click(s, 0, 1200);
             return s;
         }},
        {"snd_results_level_up_button_ok.mp3",
         [] {
             Synth s(0.3);
             arpeggio(s, 0, {76, 83}, 0.07);
             return s;
         }},
        {"snd_results_level_up.mp3",
         [] {
             Synth s(1.2);
             arpeggio(s, 0, {72, 76, 79, 84}, 0.1);
             // The held notes enter at 0.4 s, while the arpeggio's last note, begun at 0.3 s,
             // still sounds until 0.52 s.
             s.tone(0.4, 0.8, midi(84), midi(84), Wave::Square, 0.2, {0.01, 1}, 0.01);
             s.tone(0.4, 0.8, midi(79), midi(79), Wave::Triangle, 0.25, {0.01, 1});
             return s;
         }},
        {"snd_results_scores_counting_coins.mp3",
         [] {
             Synth s(0.5);
             for (int i = 0; i < 6; ++i)
                 blip(s, i * 0.07, i % 2 ? 88 : 83, 0.06, Wave::Square, 0.2);
             return s;
         }},
        {"snd_results_screen_appear.mp3",
         [] {
             Synth s(0.35);
             // The long attack and the opening filter make the noise swell into a whoosh; it peaks
             // at 0.15 s, shortly before the blip.
             s.noise(0, 0.3, 0.35, 0.05, 0.6, {0.15, 1});
             blip(s, 0.2, 79, 0.12, Wave::Triangle, 0.35);
             return s;
         }},
        {"snd_results_show_level_up_unlocks_popup.mp3",
         [] {
             Synth s(0.8);
             arpeggio(s, 0, {84, 88, 91, 96, 91, 96}, 0.06, Wave::Triangle, 0.3);
             return s;
         }},
        {"snd_results_XP_bar_filling_complete.mp3",
         [] {
             Synth s(0.8);
             for (int n : {76, 80, 83})
                 s.tone(0, 0.8, midi(n), midi(n), Wave::Triangle, 0.22, {0.005, 1.5});
             return s;
         }},
        {"snd_revive_screen_button_no.mp3",
         [] {
             Synth s(0.35);
             arpeggio(s, 0, {67, 60}, 0.12, Wave::Square, 0.25);
             return s;
         }},
        {"snd_revive_screen_button_yes_use_gems.mp3",
         [] {
             Synth s(0.7);
             arpeggio(s, 0, {79, 83, 86, 91}, 0.07, Wave::Triangle, 0.3);
             // Starts at 4 * 0.07 = 0.28 s, where a fifth arpeggio note would fall.
             s.tone(0.28, 0.4, midi(98), midi(98), Wave::Sine, 0.2, {0.002, 2});
             return s;
         }},
        {"snd_settings_checkbox_uncheck.mp3",
         [] {
             Synth s(0.08);
             click(s, 0, 700);
             return s;
         }},
        {"snd_settings_checkbox.mp3",
         [] {
             Synth s(0.1);
             click(s, 0, 1000);
             // The first click's tone has ended at 0.035 s, so two separate ticks are heard.
             click(s, 0.04, 1500, 0.25);
             return s;
         }},
        {"snd_shop_buy_coin.mp3",
         [] {
             Synth s(0.5);
             blip(s, 0, 83, 0.08);
             blip(s, 0.07, 88, 0.4);
             s.noise(0, 0.05, 0.2, 0.9, 0.9);
             return s;
         }},
        {"snd_shop_buy_gems.mp3",
         [] {
             Synth s(0.7);
             // Notes 91, 95 and 99 enter 0.08 s apart and overlap; the last ends at 0.66 s, inside
             // the buffer.
             for (int i = 0; i < 3; ++i)
                 s.tone(i * 0.08, 0.5, midi(91 + i * 4), midi(91 + i * 4), Wave::Sine, 0.25, {0.002, 2});
             return s;
         }},
        {"snd_shop_buy_unlock.mp3",
         [] {
             Synth s(0.6);
             click(s, 0, 500, 0.5);
             arpeggio(s, 0.08, {72, 79, 84}, 0.08, Wave::Square, 0.22);
             return s;
         }},
        {"snd_shop_buy_upgrade.mp3",
         [] {
             Synth s(0.7);
             s.tone(0, 0.5, 300, 1200, Wave::Square, 0.2, {0.01, 0.7}, 0.03);
             blip(s, 0.45, 84, 0.25, Wave::Triangle, 0.3);
             return s;
         }},
        {"snd_title_anim_letters_enter_Z.mp3", letter(60)},
        {"snd_title_anim_letters_enter_A.mp3", letter(62)},
        {"snd_title_anim_letters_enter_V.mp3", letter(64)},
        {"snd_title_anim_letters_enter_R.mp3", letter(67)},
        {"snd_title_anim_letters_enter_U.mp3", letter(69)},
        {"snd_title_button_start.mp3",
         [] {
             Synth s(0.6);
             for (int n : {72, 76, 79, 84})
                 s.tone(0, 0.55, midi(n), midi(n), Wave::Square, 0.1, {0.005, 1.3});
             return s;
         }},
        {"snd_tutorial_next_step.mp3",
         [] {
             Synth s(0.2);
             s.tone(0, 0.15, 600, 900, Wave::Triangle, 0.35);
             return s;
         }},
        {"snd_daily_reward_get_star.mp3",
         [] {
             Synth s(0.7);
             arpeggio(s, 0, {88, 91, 95, 100}, 0.05, Wave::Triangle, 0.3);
             s.noise(0, 0.3, 0.1, 0.95, 0.95, {0.01, 2});
             return s;
         }},
        {"snd_daily_reward_star_blink.mp3",
         [] {
             Synth s(0.2);
             blip(s, 0, 100, 0.15, Wave::Sine, 0.25);
             return s;
         }},
        {"snd_ingame_flappcopter_flapping.mp3",
         [] {
             Synth s(0.25);
             // Two low, muffled puffs, the second quieter, make one wing beat; 0.02 s of silence
             // keeps them apart.
             s.noise(0, 0.09, 0.45, 0.15, 0.02, {0.01, 1.5});
             s.noise(0.11, 0.09, 0.35, 0.15, 0.02, {0.01, 1.5});
             return s;
         }},
        {"snd_ingame_zavru_collide.mp3",
         [] {
             Synth s(0.4);
             s.noise(0, 0.35, 0.6, 0.7, 0.1, {0.001, 2});
             s.tone(0, 0.3, 180, 60, Wave::Saw, 0.35);
             s.tone(0, 0.25, 1900, 1800, Wave::Sine, 0.15, {0.001, 3});
             return s;
         }},
        {"snd_ingame_coin_get.mp3",
         [] {
             Synth s(0.3);
             blip(s, 0, 83, 0.06);
             blip(s, 0.06, 88, 0.22);
             return s;
         }},
        {"snd_ingame_coin_spawn.mp3",
         [] {
             Synth s(0.12);
             s.tone(0, 0.1, 500, 1000, Wave::Triangle, 0.3);
             return s;
         }},
        {"snd_ingame_gem_spawn.mp3",
         [] {
             Synth s(0.45);
             s.tone(0, 0.4, midi(96), midi(96), Wave::Sine, 0.25, {0.002, 2});
             // Seven semitones above the first note and 0.05 s later; both fade out together at
             // 0.4 s.
             s.tone(0.05, 0.35, midi(103), midi(103), Wave::Sine, 0.18, {0.002, 2});
             return s;
         }},
        {"snd_ingame_enemy_spawn_powerup.mp3",
         [] {
             Synth s(0.5);
             s.tone(0, 0.45, 400, 1200, Wave::Triangle, 0.3, {0.01, 0.8}, 0.08);
             return s;
         }},
        {"snd_ingame_item_get_hp.mp3",
         [] {
             Synth s(0.6);
             arpeggio(s, 0, {72, 76, 79, 84}, 0.08, Wave::Sine, 0.35);
             return s;
         }},
        {"snd_ingame_item_get_magnet.mp3",
         [] {
             Synth s(0.6);
             s.tone(0, 0.55, 200, 600, Wave::Saw, 0.2, {0.01, 0.8}, 0.12);
             return s;
         }},
        {"snd_ingame_item_get_multiplier.mp3",
         [] {
             Synth s(0.4);
             blip(s, 0, 84, 0.1);
             blip(s, 0.12, 96, 0.25);
             return s;
         }},
        {"snd_ingame_item_magnet_loop.mp3",
         [] {
             Synth s(1.0);
             // A curve of 0.3 holds the level, still about 0.81 halfway, yet reaches zero at the
             // end. With the 0.05 s attack, both ends of the loop are silent and join without a
             // click.
             s.tone(0, 1.0, 110, 110, Wave::Saw, 0.15, {0.05, 0.3}, 0.06);
             s.tone(0, 1.0, 220, 220, Wave::Sine, 0.12, {0.05, 0.3}, 0.04);
             return s;
         }},
        {"snd_ingame_enemy_explode_big.mp3",
         [] {
             Synth s(1.2);
             boom(s, 1.2, 0.8);
             return s;
         }},
        {"snd_ingame_enemy_explode_medium.mp3",
         [] {
             Synth s(0.7);
             boom(s, 0.7, 0.7);
             return s;
         }},
        {"snd_ingame_enemy_explode_small.mp3",
         [] {
             Synth s(0.4);
             boom(s, 0.4, 0.6);
             return s;
         }},
        {"snd_ingame_player_explode.mp3",
         [] {
             Synth s(1.6);
             boom(s, 1.6, 0.85);
             // Six smaller bursts follow from 0.3 to 1.05 s, on top of the fading main explosion.
             for (int i = 0; i < 6; ++i)
                 s.noise(0.3 + i * 0.15, 0.08, 0.3, 0.8, 0.3, {0.001, 2});
             return s;
         }},
        {"snd_ingame_enemy_shoot_gatling.mp3",
         [] {
             Synth s(0.3);
             // Shots start every 0.07 s and last 0.05 s; the short silence between them makes the
             // burst rattle.
             for (int i = 0; i < 4; ++i) {
                 s.noise(i * 0.07, 0.05, 0.4, 0.7, 0.2, {0.001, 2});
                 s.tone(i * 0.07, 0.04, 300, 120, Wave::Square, 0.2);
             }
             return s;
         }},
        {"snd_ingame_enemy_shoot_phaser.mp3",
         [] {
             Synth s(0.3);
             s.tone(0, 0.28, 1600, 250, Wave::Square, 0.25);
             return s;
         }},
        {"snd_ingame_enemy_shoot_single_big.mp3",
         [] {
             Synth s(0.4);
             s.noise(0, 0.2, 0.5, 0.4, 0.05, {0.001, 2});
             s.tone(0, 0.3, 140, 40, Wave::Sine, 0.6);
             return s;
         }},
        {"snd_ingame_enemy_shoot_single_small.mp3",
         [] {
             Synth s(0.15);
             s.tone(0, 0.12, 900, 350, Wave::Square, 0.25);
             return s;
         }},
        {"snd_ingame_shoot_hit_chopper.mp3",
         [] {
             Synth s(0.25);
             s.noise(0, 0.1, 0.45, 0.8, 0.3);
             s.tone(0, 0.2, 700, 650, Wave::Triangle, 0.25, {0.001, 2.5});
             return s;
         }},
    };
    // The counter goes into both the file name and the recipe, so the range here decides which
    // variant files exist.
    for (int v = 1; v <= 4; ++v)
        r.push_back({"snd_ingame_shoot_hit_enemy_var_0" + std::to_string(v) + ".mp3", hitEnemy(v)});
    for (int v = 1; v <= 3; ++v)
        r.push_back({"snd_ingame_shoot_hit_obstacle_var_0" + std::to_string(v) + ".mp3", hitObstacle(v)});
    for (int v = 1; v <= 3; ++v)
        r.push_back({"snd_ingame_take_damage_var_0" + std::to_string(v) + ".mp3", damage(v)});

    std::vector<SoundFile> out;
    for (auto& [name, recipe] : r) {
        const Synth s = recipe();
        out.push_back({"assets/Sounds/" + name, s.samples()});
    }
    return out;
}

// Scales the samples to 16-bit PCM and encodes them in one call. Errors from LAME are thrown as
// std::runtime_error.
std::vector<unsigned char> encodeMp3(const std::vector<float>& samples) {
    lame_t gf = lame_init();
    if (!gf) throw std::runtime_error("lame_init failed");
    // Declared right after the handle is known to be good, so the encoder is closed on every way
    // out, including the throws below.
    struct Closer {
        lame_t g;
        ~Closer() { lame_close(g); }
    } closer{gf};
    lame_set_num_channels(gf, 1);
    lame_set_in_samplerate(gf, kRate);
    lame_set_out_samplerate(gf, kRate);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, 32);
    lame_set_VBR(gf, vbr_off);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 0);  // no tag frame: the bytes depend on the sound only
    // Makes the settings above take effect, so it has to come after them and before any encoding.
    if (lame_init_params(gf) < 0) throw std::runtime_error("lame_init_params failed");

    std::vector<short> pcm(samples.size());
    float peak = 0;
    for (float v : samples)
        peak = std::max(peak, std::abs(v));
    // Only loud sounds are scaled; quiet ones keep their level relative to each other. A peak of
    // 1.6 gives a gain of about 0.59, and its sample becomes 0.95 * 32000 = 30400, within the
    // range of a short.
    const float gain = peak > 0.95f ? 0.95f / peak : 1.0f;
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<short>(std::lround(std::clamp(samples[i] * gain, -1.0f, 1.0f) * 32000));
    // Worst-case room for encoding (1.25 bytes per sample plus 7200) and extra space for the
    // flush, which writes behind it. For 1764 samples that is 2205 + 7200 + 16384 = 25789 bytes.
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 16384);
    const int n = lame_encode_buffer(gf, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), out.data(),
                                     static_cast<int>(out.size()));
    if (n < 0) throw std::runtime_error("lame_encode_buffer failed");
    // The encoder holds back samples that do not yet fill a frame; without the flush the end of
    // the sound would be missing, and very short sounds could vanish.
    const int m = lame_encode_flush(gf, out.data() + n, static_cast<int>(out.size()) - n);
    if (m < 0) throw std::runtime_error("lame_encode_flush failed");
    // Cuts the buffer down to the bytes written by both calls.
    out.resize(static_cast<std::size_t>(n + m));
    return out;
}

}  // namespace assetgen
