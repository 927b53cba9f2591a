// A small synthesiser for the background tracks: chords, bass, melody and drums from a few
// mood parameters, written as a 16-bit stereo 44 100 Hz WAV file. Effects (reverb, loudness,
// fades) are added afterwards with sox by make-sounds.sh.
//
//   synth MOOD SEED SECONDS OUT.wav      MOOD: action love scary drama comedy atmosphere

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double pi = 3.14159265358979323846;

enum class Wave { Sine, Triangle, Square, Saw, Pulse };

// moodOf fills this by position, so a field added or moved here must be added or moved in each of
// its lists too.
struct Mood {
    double bpm;
    int root;                // MIDI note of the key
    std::vector<int> scale;  // semitones above the root
    // Degrees count from 0, one chord a bar, and each chord is the triad d, d + 2, d + 4. In
    // minor, degree 5 gives 8, 12 and 15 semitones above the root.
    std::vector<int> chords; // scale degrees of the bar chords
    Wave lead, bass, pad;
    double leadLevel, bassLevel, padLevel, drumLevel;
    int bassPattern;    // 0 none, 1 whole, 2 eighths, 3 oom-pah, 4 offbeat
    int drumPattern;    // 0 none, 1 rock, 2 four on the floor, 3 heartbeat, 4 timpani, 5 shuffle
    double noteDensity; // chance of a melody note on a step
    int stepsPerBeat;   // melody grid
    // The time constant of an exponential fall: this long after the attack the level is down to
    // about 37 %.
    double leadDecay;   // seconds
    double padAttack;
    bool bells;
    bool wind;
    bool slides;
};

// An unknown name is not refused but gets the atmosphere mood.
Mood moodOf(const std::string& name, std::mt19937& rng) {
    const std::vector<int> major{0, 2, 4, 5, 7, 9, 11}, minor{0, 2, 3, 5, 7, 8, 10},
        phrygian{0, 1, 3, 5, 7, 8, 10}, dorian{0, 2, 3, 5, 7, 9, 10}, lydian{0, 2, 4, 6, 7, 9, 11};
    // Both ends are included, so the key moves from 3 semitones down to 4 up. Most moods shift the
    // tempo with it: action with k = 4 runs at 160 bpm on root 49.
    std::uniform_int_distribution<int> key(-3, 4);
    const int k = key(rng);
    if (name == "action")
        return {148 + double(k) * 3,
                45 + k,
                minor,
                {0, 5, 6, 4},
                Wave::Square,
                Wave::Saw,
                Wave::Saw,
                0.20,
                0.32,
                0.10,
                0.9,
                2,
                1,
                0.75,
                4,
                0.12,
                0.01,
                false,
                false,
                false};
    if (name == "love")
        return {72 + double(k),
                55 + k,
                major,
                {0, 5, 3, 4},
                Wave::Sine,
                Wave::Sine,
                Wave::Triangle,
                0.30,
                0.25,
                0.18,
                0.0,
                1,
                0,
                0.45,
                2,
                0.9,
                0.6,
                true,
                false,
                false};
    if (name == "scary")
        return {58,        38 + k,    phrygian, {0, 1, 0, 4}, Wave::Triangle,
                Wave::Saw, Wave::Saw, 0.16,     0.28,         0.16,
                0.7,       1,         3,        0.18,         2,
                1.6,       1.8,       true,     true,         false};
    if (name == "drama")
        return {84 + double(k),
                48 + k,
                minor,
                {0, 5, 2, 6},
                Wave::Saw,
                Wave::Saw,
                Wave::Saw,
                0.15,
                0.25,
                0.2,
                0.75,
                1,
                4,
                0.5,
                2,
                0.7,
                0.4,
                false,
                false,
                false};
    if (name == "comedy")
        return {124 + double(k) * 2,
                53 + k,
                major,
                {0, 3, 4, 0},
                Wave::Pulse,
                Wave::Triangle,
                Wave::Square,
                0.22,
                0.4,
                0.05,
                0.6,
                3,
                5,
                0.6,
                2,
                0.14,
                0.01,
                false,
                false,
                true};
    // atmosphere
    return {60,
            50 + k,
            rng() % 2 ? lydian : dorian,
            {0, 3, 5, 4},
            Wave::Sine,
            Wave::Sine,
            Wave::Saw,
            0.12,
            0.12,
            0.24,
            0.0,
            1,
            0,
            0.2,
            1,
            2.5,
            2.5,
            true,
            true,
            false};
}

double freqOf(double midi) {
    // Note 69 is 440 Hz and 12 semitones double the frequency, so 81 gives 880 Hz. Fractions are
    // allowed, which detuning, slides and vibrato rely on.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double osc(Wave w, double phase) {
    // Phase is counted in cycles, not radians, and only its fraction matters, so callers may let
    // it grow.
    const double p = phase - std::floor(phase);
    switch (w) {
    case Wave::Sine:
        return std::sin(2 * pi * p);
    case Wave::Triangle:
        return 4 * std::abs(p - 0.5) - 1;
    case Wave::Square:
        return p < 0.5 ? 0.7 : -0.7;
    case Wave::Pulse:
        return p < 0.25 ? 0.7 : -0.7;
    case Wave::Saw:
        return 2 * p - 1;
    }
    return 0;
}

struct Mix {
    std::vector<float> left, right;
    // Three extra seconds hold the tails of the last notes. left must stay declared before right,
    // whose size is taken from it.
    explicit Mix(double seconds) : left(size_t(seconds * rate) + rate * 3), right(left.size()) {}
    void add(size_t i, double v, double pan) {
        // Samples past the end are dropped, so a note may ring beyond the buffer.
        if (i >= left.size()) return;
        // Equal-power panning: -1 is left only, 1 right only, and 0 gives both sides 0.707, so the
        // loudness stays even across the field.
        left[i] += float(v * std::cos((pan + 1) * pi / 4));
        right[i] += float(v * std::sin((pan + 1) * pi / 4));
    }
};

// One note: oscillator through a one-pole low pass, attack-decay-release envelope.
void note(Mix& mix, double start, double dur, double midi, Wave w, double level, double pan, double attack,
          double decay, double cutoff, double slideTo = 0, double vibrato = 0) {
    const double release = std::min(0.3, decay);
    // The release is rendered on top of dur: a note of 0.05 s with decay 0.7 lasts 0.05 + 0.3 =
    // 0.35 s.
    const size_t n = size_t((dur + release) * rate);
    const size_t s0 = size_t(start * rate);
    double phase = 0, lp = 0;
    // Turns the cutoff in Hz into the share of the difference the filter closes per sample: 1400
    // Hz gives about 0.18.
    const double a = 1 - std::exp(-2 * pi * cutoff / rate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // slideTo is a MIDI note, with 0 meaning no slide. The pitch moves evenly in semitones,
        // arrives at dur and stays there through the release.
        double m = midi + (slideTo != 0 ? (slideTo - midi) * std::min(1.0, t / dur) : 0);
        // Vibrato is a depth in semitones at 5.5 Hz, faded in over the first 0.4 s so that the
        // note starts in tune.
        m += vibrato * std::sin(2 * pi * 5.5 * t) * std::min(1.0, t / 0.4);
        // Phase is summed sample by sample because the pitch changes; computing it as frequency
        // times t would make it jump during slides and vibrato.
        phase += freqOf(m) / rate;
        double env = t < attack ? t / attack : std::exp(-(t - attack) / decay);
        // A straight ramp to zero ends the note without a click, however much of the exponential
        // is left.
        if (t > dur) env *= std::max(0.0, 1 - (t - dur) / release);
        lp += a * (osc(w, phase) - lp);
        mix.add(s0 + i, lp * env * level, pan);
    }
}

void kick(Mix& mix, double start, double level) {
    double phase = 0;
    for (size_t i = 0; i < size_t(0.35 * rate); ++i) {
        const double t = double(i) / rate;
        // The pitch drops from 135 Hz towards 45 Hz within the first tenth of a second or so,
        // which gives the beat its thump.
        phase += (45 + 90 * std::exp(-t * 30)) / rate;
        mix.add(size_t(start * rate) + i, std::sin(2 * pi * phase) * std::exp(-t * 9) * level, 0);
    }
}

void noiseHit(Mix& mix, std::mt19937& rng, double start, double level, double decay, double tone,
              double bright, double pan) {
    std::uniform_real_distribution<double> u(-1, 1);
    double lp = 0, prev = 0;
    // Six decay times bring the level down to about 0.25 %, so the cut is not heard. Each sample
    // draws from the generator shared with the melody, so changing a hit's length or count changes
    // the notes that follow for the same seed.
    for (size_t i = 0; i < size_t(decay * 6 * rate); ++i) {
        const double t = double(i) / rate;
        const double noise = u(rng);
        lp += 0.3 * (noise - lp);
        // bright is only a switch: above 0 the difference of neighbouring samples keeps the high
        // hiss of a hi-hat, otherwise the low-passed noise is used.
        const double hp = bright > 0 ? noise - prev : lp;
        prev = noise;
        // tone is the pitch in Hz of a short sine under the noise, as in a snare; 0 leaves it out.
        const double body = tone > 0 ? std::sin(2 * pi * tone * t) * std::exp(-t * 25) : 0;
        mix.add(size_t(start * rate) + i, (hp * 0.8 + body) * std::exp(-t / decay) * level, pan);
    }
}

void timpani(Mix& mix, double start, double midi, double level) {
    note(mix, start, 0.05, midi, Wave::Sine, level, 0, 0.005, 0.7, 400);
    // Nineteen semitones up is close to three times the frequency, a quiet overtone that fades
    // sooner than the main note.
    note(mix, start, 0.05, midi + 19, Wave::Sine, level * 0.2, 0, 0.005, 0.3, 800);
}

void wind(Mix& mix, std::mt19937& rng, double seconds, double level) {
    std::uniform_real_distribution<double> u(-1, 1);
    double lp1 = 0, lp2 = 0;
    for (size_t i = 0; i < size_t(seconds * rate); ++i) {
        const double t = double(i) / rate;
        // The filter share wanders between 0.004 and 0.016 every 7.3 s, while the swell below
        // moves the level between 0.2 and 1 every 11 s; the unequal periods keep the two from
        // repeating together.
        const double sweep = 0.004 + 0.012 * (0.5 + 0.5 * std::sin(2 * pi * t / 7.3));
        lp1 += sweep * (u(rng) - lp1);
        // Each side filters its own noise, which makes the wind wide instead of centred.
        lp2 += sweep * (u(rng) - lp2);
        const double swell = 0.6 + 0.4 * std::sin(2 * pi * t / 11.0);
        mix.left[i] += float(lp1 * 6 * swell * level);
        mix.right[i] += float(lp2 * 6 * swell * level);
    }
}

// The scale note of a degree (any integer) as MIDI.
int degree(const Mood& m, int d, int octave = 0) {
    const int n = int(m.scale.size());
    // Rounds down for negative degrees too, which plain integer division does not. With seven
    // notes, -1 gives octave -1 and index 6, the top scale note below the root; 9 gives octave 1
    // and index 2.
    const int o = (d >= 0 ? d / n : -((-d + n - 1) / n));
    return m.root + m.scale[size_t(d - o * n)] + 12 * (o + octave);
}

void compose(const Mood& m, std::mt19937& rng, double seconds, Mix& mix) {
    const double beat = 60.0 / m.bpm;
    const double bar = 4 * beat;
    // Only whole bars are played: 30 s at 60 bpm has bars of 4 s and gets 7 of them, 28 s. Four is
    // the least, one round of the chords.
    const int bars = std::max(4, int(seconds / bar));
    std::uniform_real_distribution<double> u(0, 1);
    std::uniform_int_distribution<int> step(-2, 2);
    // Kept outside the bar loop, so the walk carries on from one bar to the next.
    int melody = 4; // scale degree, around the chord
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        const bool last = b == bars - 1;
        // The last bar returns to the home chord, whatever its turn in the sequence, so that the
        // piece sounds finished.
        const int chord = last ? 0 : m.chords[size_t(b % m.chords.size())];
        const int section = (b / int(m.chords.size())) % 2; // second half of each 8 bars varies
        // Pad: the triad held over the bar.
        if (m.padLevel > 0)
            for (int k = 0; k < 3; ++k)
                for (double detune : {-0.08, 0.08})
                    note(mix, t0, bar, degree(m, chord + 2 * k, 0) + detune, m.pad, m.padLevel / 3, k - 1.0,
                         m.padAttack, 6, 1400);
        // Bass.
        const int bassNote = degree(m, chord, -1);
        switch (m.bassPattern) {
        case 1:
            note(mix, t0, bar * 0.95, bassNote, m.bass, m.bassLevel, 0, 0.05, 3, 500);
            break;
        case 2:
            for (int e = 0; e < 8; ++e)
                note(mix, t0 + e * beat / 2, beat * 0.4, bassNote + (e == 7 ? 7 : 0), m.bass, m.bassLevel, 0,
                     0.005, 0.2, 900);
            break;
        case 3:
            for (int e = 0; e < 4; ++e)
                note(mix, t0 + e * beat, beat * 0.3, e % 2 ? degree(m, chord + 4, -1) : bassNote, m.bass,
                     m.bassLevel, 0, 0.005, 0.15, 1200);
            break;
        }
        // Drums.
        if (m.drumLevel > 0) {
            for (int q = 0; q < 4; ++q) {
                const double tb = t0 + q * beat;
                switch (m.drumPattern) {
                case 1:
                    kick(mix, tb, m.drumLevel * (q % 2 ? 0.0 : 1.0));
                    // q counts from 0, so this extra kick falls half a beat after beat 3, in bars
                    // 5 to 8 of each eight.
                    if (q == 2 && section) kick(mix, tb + beat / 2, m.drumLevel * 0.7);
                    if (q % 2) noiseHit(mix, rng, tb, m.drumLevel * 0.5, 0.08, 190, 0, 0.1);
                    for (int h = 0; h < 4; ++h)
                        noiseHit(mix, rng, tb + h * beat / 4, m.drumLevel * (h % 2 ? 0.08 : 0.14), 0.012, 0,
                                 1, 0.3);
                    break;
                case 3:
                    if (q == 0 || q == 2) {
                        kick(mix, tb, m.drumLevel * 0.8);
                        // The second, softer thud follows after a fixed 0.22 s, not a share of the
                        // beat, so it would not stretch with the tempo.
                        kick(mix, tb + 0.22, m.drumLevel * 0.5);
                    }
                    break;
                case 4:
                    if (q == 0 || (q == 3 && b % 2)) timpani(mix, tb, degree(m, 0, -1), m.drumLevel);
                    // Every fourth bar ends in a roll: six soft strokes on the fifth within the
                    // last beat.
                    if (b % 4 == 3 && q == 3)
                        for (int r = 0; r < 6; ++r)
                            timpani(mix, tb + r * beat / 6, degree(m, 4, -2), m.drumLevel * 0.4);
                    break;
                case 5:
                    kick(mix, tb, m.drumLevel * (q % 2 ? 0.5 : 0.9));
                    if (q % 2) noiseHit(mix, rng, tb, m.drumLevel * 0.35, 0.06, 230, 0, -0.2);
                    // Placed at two thirds of the beat rather than half, which gives the shuffle
                    // its swing.
                    noiseHit(mix, rng, tb + beat * 2 / 3, m.drumLevel * 0.12, 0.015, 0, 1, 0.4);
                    break;
                }
            }
        }
        // Melody on the grid, a random walk that leans to chord tones.
        const int steps = 4 * m.stepsPerBeat;
        const double st = beat / m.stepsPerBeat;
        for (int s = 0; s < steps; ++s) {
            if (last && s > 0) break;
            // Steps on a beat are favoured: a density of 0.75 gives a chance of 0.975 there and
            // 0.6 between beats. The last bar skips this test, so its single closing note always
            // sounds.
            if (!last && u(rng) > m.noteDensity * (s % m.stepsPerBeat == 0 ? 1.3 : 0.8)) continue;
            melody += step(rng);
            // On the first step of a bar the walk is set to the chord's root, third or fifth. If
            // that step is a rest, the walk goes on from the previous bar instead.
            if (s == 0) melody = chord + 2 * int(rng() % 3);
            melody = std::clamp(melody, -2, 11);
            // One or two grid steps, so a note may still sound when the next one starts; the
            // closing note fills the bar.
            const double len = last ? bar : st * (1 + int(rng() % 2));
            const int midi = degree(m, melody, 1);
            const double pan = 0.3 * std::sin(b + s);
            const bool slide = m.slides && u(rng) < 0.15;
            // A slide ends 5 semitones above or 7 below the note; 0 tells note() to hold the
            // pitch.
            note(mix, t0 + s * st, len * 0.9, midi, m.lead, m.leadLevel, pan, 0.01, m.leadDecay, 3000,
                 slide ? midi + (u(rng) < 0.5 ? 5 : -7) : 0, m.lead == Wave::Saw ? 0.15 : 0);
            if (m.lead == Wave::Square && u(rng) < 0.3) // action: octave echo
                note(mix, t0 + s * st + st / 2, st * 0.4, midi + 12, m.lead, m.leadLevel * 0.4, -pan, 0.005,
                     0.08, 3000);
        }
        // Bells: sparse high sine plinks with a long ring.
        if (m.bells && u(rng) < 0.7) {
            const double at = t0 + beat * int(rng() % 4);
            const int midi = degree(m, chord + 2 * int(rng() % 3), 2);
            note(mix, at, 0.05, midi, Wave::Sine, 0.09, u(rng) * 1.2 - 0.6, 0.002, 1.8, 8000);
            // 19.02 semitones is three times the frequency, the bell's overtone.
            note(mix, at, 0.05, midi + 19.02, Wave::Sine, 0.03, 0, 0.002, 0.6, 8000);
        }
    }
    if (m.wind) wind(mix, rng, bars * bar + 2, 0.06);
}

void put16(FILE* f, int v) {
    // WAV wants the low byte first, so the bytes are split by hand instead of relying on the
    // machine's order. Negative samples work as well: -2 becomes fe ff.
    const unsigned char b[2] = {uint8_t(v & 0xff), uint8_t((v >> 8) & 0xff)};
    fwrite(b, 1, 2, f);
}
void put32(FILE* f, uint32_t v) {
    put16(f, int(v & 0xffff));
    put16(f, int(v >> 16));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: synth MOOD SEED SECONDS OUT.wav\n");
        return 2;
    }
    // This one generator feeds the choice of key and then the whole piece, so the same arguments
    // give the same track with the same standard library.
    std::mt19937 rng(uint32_t(std::stoul(argv[2])));
    const Mood mood = moodOf(argv[1], rng);
    const double seconds = std::stod(argv[3]);
    Mix mix(seconds);
    compose(mood, rng, seconds, mix);
    // Trim to the music and scale the peak to -1 dBFS; sox does the rest.
    size_t end = mix.left.size();
    // Both channels must be near silence for a frame to go, so a tail panned to one side is kept.
    while (end > 0 && std::abs(mix.left[end - 1]) < 1e-4f && std::abs(mix.right[end - 1]) < 1e-4f)
        --end;
    // Starts just above zero so that a silent mix does not divide by zero.
    float peak = 1e-9f;
    for (size_t i = 0; i < end; ++i)
        peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    const float gain = 0.89f / peak;
    FILE* f = std::fopen(argv[4], "wb");
    if (!f) {
        std::perror(argv[4]);
        return 1;
    }
    // A frame is two channels of two bytes, so 10 s take 441000 * 4 = 1764000 bytes.
    const uint32_t bytes = uint32_t(end * 4);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own eight-byte header: 4 for WAVE, 24 for the format chunk and
    // 8 for the data header make the 36.
    put32(f, bytes + 36);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // The format chunk in its fixed order: its 16 bytes of length, PCM, two channels, frames per
    // second, bytes per second, bytes per frame and bits per sample.
    put32(f, 16);
    put16(f, 1);
    put16(f, 2);
    put32(f, rate);
    put32(f, rate * 4);
    put16(f, 4);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (size_t i = 0; i < end; ++i) {
        // Scaling by 32767 keeps a full +1 within 16 bits; the peak of 0.89 lands at about 29163.
        put16(f, int(std::lround(std::clamp(mix.left[i] * gain, -1.f, 1.f) * 32767)));
        put16(f, int(std::lround(std::clamp(mix.right[i] * gain, -1.f, 1.f) * 32767)));
    }
    // Closing writes out what is still buffered, so a failure at that point also has to reach the
    // exit status.
    return std::fclose(f) == 0 ? 0 : 1;
}
