// The two music loops. Both are written out note by note on a beat grid; every note ends
// inside the loop and the last bar leads back into the first.

#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "Clips.h"
#include "Music.h"

namespace soundgen {

using music::Loop;
using music::Note;

namespace {

// The bass root is kept apart from the voicing because the tones are often inversions: am7 starts
// on 55, a G, while its bass is 45, an A.
struct Chord {
    std::vector<int> tones;  // voicing, midi
    int bass;                // root for the bass line, midi
};

// Adds one bar's worth of a melody written relative to the bar: {beat, beats, midi}.
void AddBar(std::vector<Note>& notes, int bar, int beatsPerBar, std::initializer_list<std::array<double, 3>> barNotes,
            double velocity = 0.9) {
    // The beat, length and pitch share one array of doubles, so the midi number is cast back to
    // int. With four beats a bar, {1.5, 0.5, 79} in bar 3 becomes a note at beat 13.5.
    for (const auto& [beat, beats, midi] : barNotes) {
        notes.push_back(Note{bar * beatsPerBar + beat, beats, static_cast<int>(midi), velocity});
    }
}

// A drum pattern over 16 steps of a bar: one character per step, '.' rest, lower case soft,
// upper case loud.
void AddPattern(std::vector<Note>& hits, int bar, std::string_view steps) {
    // The step index alone sets the time, so rests must be written out: step 10 falls on beat 2.5
    // of the bar. A string longer than 16 steps would run into the next bar.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const char c = steps[i];
        if (c == '.') {
            continue;
        }
        // The letter carries only loudness; which drum sounds is decided later by the list the
        // hits go into.
        const double velocity = (c >= 'A' && c <= 'Z') ? 1.0 : 0.6;
        // Length and pitch are fillers here, as PlayDrum reads only the beat and velocity.
        hits.push_back(Note{bar * 4 + 0.25 * static_cast<double>(i), 0.25, 0, velocity});
    }
}

using DrumSound = std::vector<float> (*)(double velocity, std::uint64_t seed);

// Renders each hit anew and adds it to the bus. Hit i gets seed + i, so the seeds are the same on
// each run, but inserting a hit shifts the seeds of those after it.
void PlayDrum(const Loop& loop, std::vector<float>& bus, const std::vector<Note>& hits, DrumSound sound,
              std::uint64_t seed, double gain) {
    for (std::size_t i = 0; i < hits.size(); ++i) {
        loop.Place(bus, hits[i].beat, sound(hits[i].velocity, seed + i), gain);
    }
}

// Gives Kick the DrumSound signature; the seed is dropped, so kicks differ by velocity alone.
std::vector<float> KickSound(double velocity, std::uint64_t) {
    return music::Kick(velocity);
}

}  // namespace

// Builds note lists for the parts, renders them to separate buses, echoes the lead, then adds a
// shared reverb to the dry mix before mastering.
Clip MusicMenu() {
    // 100 bpm is 26460 samples a beat; 16 bars of 4/4 last 38.4 s.
    const Loop loop(100, 16);
    // Must agree with the Loop's default of four beats a bar and with the 4 built into AddPattern.
    constexpr int kBeats = 4;

    // F major, a relaxed I-vi-ii-V with a turn to the IV in the second half.
    const Chord fmaj7{{53, 57, 60, 64}, 41};
    const Chord dm7{{57, 60, 62, 65}, 38};
    const Chord gm7{{55, 58, 62, 65}, 43};
    const Chord c7{{55, 58, 60, 64}, 36};
    const Chord bbmaj7{{57, 58, 62, 65}, 46};
    const Chord am7{{55, 57, 60, 64}, 45};
    // Differs from c7 in one tone: the 65 falls to 64 when the chord resolves.
    const Chord c7sus{{55, 58, 60, 65}, 36};
    // One entry per bar of the loop. A shorter list would still compile but leave null pointers,
    // which the loops below dereference.
    const std::array<const Chord*, 16> bars{&fmaj7, &dm7,  &gm7,   &c7, &fmaj7, &dm7, &bbmaj7, &c7,
                                            &bbmaj7, &am7, &gm7,   &c7, &fmaj7, &dm7, &gm7,    &c7};

    std::vector<Note> keys;
    std::vector<Note> bass;
    for (int b = 0; b < 16; ++b) {
        const double at = b * kBeats;
        const bool lastBar = b == 15;
        // The last bar splits into sus4 and its resolution, leading back to the top.
        const Chord& first = lastBar ? c7sus : *bars[static_cast<std::size_t>(b)];
        const Chord& second = *bars[static_cast<std::size_t>(b)];
        for (int tone : first.tones) {
            keys.push_back(Note{at, 1.5, tone, 0.8});
        }
        for (int tone : second.tones) {
            // The second strike comes on the off-beat at 2.5, together with the second kick, and
            // ends at 3.9, just before the next bar's chord.
            keys.push_back(Note{at + 2.5, 1.4, tone, 0.65});
        }
        // Taking the root from the second chord is fine in the last bar too, since c7sus and c7
        // share bass 36.
        const int root = second.bass;
        // Root, root, fifth, octave, fifth: fmaj7 gives 41, 41, 48, 53, 48. Each note is released
        // slightly before the next starts, so the repeated root is heard as two notes.
        bass.push_back(Note{at, 1.4, root, 1.0});
        bass.push_back(Note{at + 1.5, 0.45, root, 0.7});
        bass.push_back(Note{at + 2.0, 0.9, root + 7, 0.85});
        bass.push_back(Note{at + 3.0, 0.45, root + 12, 0.7});
        bass.push_back(Note{at + 3.5, 0.45, root + 7, 0.75});
    }

    std::vector<Note> melody;
    // Captures melody by reference and fixes the bar length, so the lines below give only the bar
    // number and beats within it.
    auto bar = [&melody](int b, std::initializer_list<std::array<double, 3>> n) { AddBar(melody, b, kBeats, n); };
    bar(0, {{0, 1, 81}, {1, 0.5, 84}, {1.5, 0.5, 81}, {2, 0.5, 79}, {2.5, 1.5, 77}});
    bar(1, {{0, 0.5, 77}, {0.5, 0.5, 81}, {1, 1, 86}, {2, 0.5, 84}, {2.5, 1.5, 81}});
    bar(2, {{0, 1, 82}, {1, 0.5, 81}, {1.5, 0.5, 79}, {2, 0.5, 77}, {2.5, 0.5, 79}, {3, 1, 74}});
    bar(3, {{0, 1.5, 76}, {1.5, 0.5, 79}, {2, 1, 82}, {3, 0.5, 81}, {3.5, 0.5, 79}});
    bar(4, {{0, 1, 81}, {1, 0.5, 84}, {1.5, 0.5, 81}, {2, 0.5, 79}, {2.5, 1, 77}, {3.5, 0.5, 79}});
    bar(5, {{0, 0.5, 81}, {0.5, 0.5, 77}, {1, 1, 74}, {2, 0.5, 76}, {2.5, 1.5, 77}});
    bar(6, {{0, 1.5, 86}, {1.5, 0.5, 84}, {2, 0.5, 82}, {2.5, 0.5, 81}, {3, 1, 77}});
    bar(7, {{0, 2, 79}, {2, 0.5, 76}, {2.5, 0.5, 79}, {3, 1, 84}});
    bar(8, {{0, 0.75, 86}, {0.75, 0.25, 84}, {1, 0.5, 82}, {1.5, 0.5, 81}, {2, 2, 77}});
    bar(9, {{0, 1, 88}, {1, 0.5, 84}, {1.5, 0.5, 81}, {2, 1, 79}, {3, 1, 81}});
    bar(10, {{0, 0.5, 82}, {0.5, 0.5, 86}, {1, 1, 86}, {2, 0.5, 84}, {2.5, 0.5, 82}, {3, 0.5, 81}, {3.5, 0.5, 79}});
    bar(11, {{0, 0.5, 76}, {0.5, 0.5, 79}, {1, 1, 84}, {2, 1, 82}, {3, 1, 79}});
    bar(12, {{0, 1, 81}, {1, 0.5, 84}, {1.5, 0.5, 81}, {2, 0.5, 79}, {2.5, 1.5, 77}});
    bar(13, {{0, 0.5, 77}, {0.5, 0.5, 81}, {1, 1, 86}, {2, 0.5, 88}, {2.5, 0.5, 86}, {3, 1, 84}});
    bar(14, {{0, 1, 82}, {1, 0.5, 81}, {1.5, 0.5, 79}, {2, 1, 77}, {3, 1, 74}});
    // The melody moves from 77 to 76 at beat 2, half a beat ahead of the same step in the keys,
    // then rests from 3.5 until the loop restarts.
    bar(15, {{0, 1.5, 77}, {1.5, 0.5, 79}, {2, 1.5, 76}});

    // A soft pad only under the second half, to lift it.
    std::vector<Note> pad;
    for (int b = 8; b < 16; ++b) {
        for (int tone : bars[static_cast<std::size_t>(b)]->tones) {
            // Adding 0.0 turns the integer product into a double, because brace initialisation
            // rejects a narrowing int to double conversion. The pad plays an octave above the keys
            // and lets go 0.4 beats before the bar ends.
            pad.push_back(Note{b * kBeats + 0.0, 3.6, tone + 12, 0.5});
        }
    }

    std::vector<Note> kicks, rims, hats, openHats, shakers;
    for (int b = 0; b < 16; ++b) {
        AddPattern(kicks, b, "K.........K.....");
        // Bar 15 swaps the loud hit on beat 3 for soft ones at 3, 3.5 and 3.75, a small pickup
        // into the first bar.
        AddPattern(rims, b, b == 15 ? "....R.......r.rr" : "....R.......R...");
        // Odd bars leave step 14 empty for the open hat added below, so the two hats don't sound
        // on the same step.
        AddPattern(hats, b, (b % 2 == 1) ? "H.h.H.h.H.h.H..." : "H.h.H.h.H.h.H.h.");
        if (b % 2 == 1) {
            AddPattern(openHats, b, "..............o.");
        }
        if (b >= 8) {
            AddPattern(shakers, b, "s.ss.s.ss.ss.s.s");
        }
    }

    // The parts stay on separate buses until the mix so the echo can act on the lead alone and
    // each part can have its own reverb share. NewBus makes them equally long, which the shared
    // index below relies on.
    auto keysBus = loop.NewBus();
    auto bassBus = loop.NewBus();
    auto leadBus = loop.NewBus();
    auto padBus = loop.NewBus();
    auto drumBus = loop.NewBus();
    music::Play(loop, keysBus, keys, music::EPiano, 0.3);
    music::Play(loop, bassBus, bass, music::RoundBass, 0.3);
    music::Play(loop, leadBus, melody, music::Vibes, 0.45);
    music::Play(loop, padBus, pad, music::Pad, 0.3);
    PlayDrum(loop, drumBus, kicks, KickSound, 100, 0.7);
    PlayDrum(loop, drumBus, rims, music::Rim, 200, 0.35);
    PlayDrum(loop, drumBus, hats, music::ClosedHat, 300, 0.18);
    PlayDrum(loop, drumBus, openHats, music::OpenHat, 400, 0.1);
    PlayDrum(loop, drumBus, shakers, music::Shaker, 500, 0.12);

    // Three quarters of a beat is 0.45 s at this tempo, so the repeats land on the sixteenth grid
    // between the beats. This runs before the mix so that both the dry sound and the reverb send
    // contain the echoes.
    music::Echo(leadBus, static_cast<std::size_t>(0.75 * loop.SecPerBeat() * kRate), 0.35, 3000.0);

    auto mix = loop.NewBus();
    auto send = loop.NewBus();
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] = keysBus[i] + bassBus[i] + leadBus[i] + padBus[i] + drumBus[i];
        // The bass is left out of the send and so stays dry.
        send[i] = 0.35f * keysBus[i] + 0.45f * leadBus[i] + 0.5f * padBus[i] + 0.1f * drumBus[i];
    }
    music::Reverb(send, 0.84, 0.3);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        // The wet signal is scaled again here, so the keys enter the mix's reverb at 0.35 * 0.5 =
        // 0.175 of their level.
        mix[i] += 0.5f * send[i];
    }
    // Master normalises the level, so the gains above matter as ratios between parts. The move
    // hands over the large buffer without copying it.
    return music::Master(std::move(mix));
}

// Follows the same route from note lists to buses, send and master as MusicMenu, with drum
// patterns and parts switching by section: verse in bars 0 to 7, bridge in 8 to 15, verse again
// from 16.
Clip MusicPlay() {
    // 144 bpm is 18375 samples a beat; 24 bars of 4/4 last 40 s.
    const Loop loop(144, 24);
    constexpr int kBeats = 4;

    // A minor, vi-IV-I-V driving verses, a climbing bridge that ends on the dominant, then the
    // verse again with a turnaround into the top.
    const Chord am{{57, 60, 64}, 45};
    // The voicings sit close together so changes are smooth: from am to f only 64 moves, to 65.
    const Chord f{{57, 60, 65}, 41};
    const Chord c{{55, 60, 64}, 48};
    const Chord g{{55, 59, 62}, 43};
    // The 56 lies a semitone below the 57 of am, which pulls the final bar back to the top of the
    // loop.
    const Chord e{{56, 59, 64}, 40};
    const std::array<const Chord*, 24> bars{&am, &f, &c, &g, &am, &f, &c, &g,    // verse
                                            &f,  &g, &am, &am, &f, &g, &e, &e,   // bridge
                                            &am, &f, &c, &g, &am, &f, &g, &e};   // verse and turnaround

    std::vector<Note> stabs, pads, bass;
    for (int b = 0; b < 24; ++b) {
        const Chord& ch = *bars[static_cast<std::size_t>(b)];
        const double at = b * kBeats;
        // These limits must match the bridge row of the chord table and the same test in the drum
        // loop.
        const bool bridge = b >= 8 && b < 16;
        if (bridge) {
            for (int tone : ch.tones) {
                pads.push_back(Note{at, 3.7, tone, 0.8});
            }
        } else {
            // Verse stabs fall on the off-beats 0.5, 1.5, 2.5 and 3.5, an octave above the written
            // chord, with the last one louder to push into the next bar.
            for (int off = 0; off < 4; ++off) {
                for (int tone : ch.tones) {
                    stabs.push_back(Note{at + off + 0.5, 0.22, tone + 12, off == 3 ? 0.9 : 0.75});
                }
            }
        }
        for (int i = 0; i < 8; ++i) {
            // Verses bounce on the octave; the bridge drives straight roots with a fifth.
            int midi = ch.bass;
            // For am the verse alternates 45 and 57. In the bridge, f gives 41, 41, 41, 48 and
            // then the same four again.
            if (!bridge && i % 2 == 1) {
                midi += 12;
            } else if (bridge && (i == 3 || i == 7)) {
                midi += 7;
            }
            bass.push_back(Note{at + 0.5 * i, 0.42, midi, i % 2 == 0 ? 1.0 : 0.8});
        }
    }

    std::vector<Note> lead;
    auto bar = [&lead](int b, std::initializer_list<std::array<double, 3>> n) { AddBar(lead, b, kBeats, n); };
    // The riffs hold a reference to the bar lambda, which holds one to lead, so they are usable
    // only within this function.
    auto riffAm = [&bar](int b) { bar(b, {{0, 0.5, 81}, {0.5, 0.5, 76}, {1, 0.5, 81}, {1.5, 0.5, 83}, {2, 1, 84}, {3, 0.5, 83}, {3.5, 0.5, 81}}); };
    auto riffF = [&bar](int b) { bar(b, {{0, 0.5, 84}, {0.5, 0.5, 81}, {1, 0.5, 77}, {1.5, 0.5, 81}, {2, 1, 81}, {3, 0.5, 79}, {3.5, 0.5, 77}}); };
    auto riffC = [&bar](int b) { bar(b, {{0, 0.5, 79}, {0.5, 0.5, 76}, {1, 0.5, 72}, {1.5, 0.5, 76}, {2, 1, 79}, {3, 0.5, 81}, {3.5, 0.5, 79}}); };
    // Matches riffF for two beats, then keeps moving through 84, 86, 84, 81 instead of resting on
    // a long 81.
    auto riffF2 = [&bar](int b) { bar(b, {{0, 0.5, 84}, {0.5, 0.5, 81}, {1, 0.5, 77}, {1.5, 0.5, 81}, {2, 0.5, 84}, {2.5, 0.5, 86}, {3, 0.5, 84}, {3.5, 0.5, 81}}); };
    riffAm(0);
    riffF(1);
    riffC(2);
    bar(3, {{0, 1.5, 74}, {1.5, 0.5, 79}, {2, 1, 83}, {3, 1, 86}});
    riffAm(4);
    riffF2(5);
    bar(6, {{0, 1, 79}, {1, 0.5, 76}, {1.5, 0.5, 79}, {2, 1, 84}, {3, 1, 88}});
    bar(7, {{0, 1.5, 86}, {1.5, 0.5, 83}, {2, 1, 79}});
    bar(8, {{0, 1.5, 81}, {1.5, 0.5, 84}, {2, 2, 77}});
    bar(9, {{0, 1.5, 83}, {1.5, 0.5, 86}, {2, 2, 79}});
    bar(10, {{0, 1, 84}, {1, 0.5, 83}, {1.5, 0.5, 81}, {2, 1, 76}, {3, 1, 81}});
    bar(11, {{0, 0.5, 84}, {0.5, 0.5, 86}, {1, 2, 88}, {3, 0.5, 86}, {3.5, 0.5, 84}});
    bar(12, {{0, 1.5, 81}, {1.5, 0.5, 84}, {2, 1, 86}, {3, 1, 84}});
    bar(13, {{0, 1.5, 83}, {1.5, 0.5, 86}, {2, 0.5, 83}, {2.5, 0.5, 79}, {3, 1, 86}});
    bar(14, {{0, 1, 88}, {1, 0.5, 83}, {1.5, 0.5, 80}, {2, 1, 76}, {3, 1, 80}});
    // The lead stops at beat 2, which leaves the rest of the bar to the toms and the snare fill.
    bar(15, {{0, 2, 83}});
    riffAm(16);
    riffF(17);
    riffC(18);
    bar(19, {{0, 0.5, 86}, {0.5, 0.5, 83}, {1, 0.5, 79}, {1.5, 0.5, 83}, {2, 0.5, 86}, {2.5, 0.5, 84}, {3, 0.5, 83}, {3.5, 0.5, 79}});
    riffAm(20);
    riffF2(21);
    bar(22, {{0, 0.5, 83}, {0.5, 0.5, 86}, {1, 0.5, 79}, {1.5, 0.5, 83}, {2, 1, 86}, {3, 0.5, 83}, {3.5, 0.5, 86}});
    bar(23, {{0, 1.5, 88}, {1.5, 0.5, 86}, {2, 0.5, 83}, {2.5, 0.5, 80}, {3, 0.75, 76}});

    // Sixteenth arpeggio in the last verse for more drive.
    std::vector<Note> arp;
    for (int b = 16; b < 24; ++b) {
        const Chord& ch = *bars[static_cast<std::size_t>(b)];
        for (int i = 0; i < 16; ++i) {
            // A six-note cycle: three chord tones, then the same three an octave up. With the
            // extra octave below, am plays 69, 72, 76, 81, 84, 88. Sixteen steps hold two cycles
            // and four notes more, and each bar starts the cycle afresh. Chords need at least
            // three tones here.
            const int tone = ch.tones[static_cast<std::size_t>(i % 3)] + (i % 6 >= 3 ? 12 : 0);
            // Accents fall every four steps against the cycle of six, so they mark the beat but
            // land on different chord tones.
            arp.push_back(Note{b * kBeats + 0.25 * i, 0.2, tone + 12, i % 4 == 0 ? 0.8 : 0.55});
        }
    }

    std::vector<Note> kicks, snares, hats, openHats, crashes;
    std::vector<Note> toms;
    for (int b = 0; b < 24; ++b) {
        const bool bridge = b >= 8 && b < 16;
        // These are the last bars of the three sections. Bar 23 gets the longest fill, starting at
        // beat 2 rather than 3.
        const bool fillBar = b == 7 || b == 15 || b == 23;
        AddPattern(kicks, b, bridge ? "K.....k.K.k....." : "K...K...K...K...");
        if (fillBar) {
            AddPattern(snares, b, b == 23 ? "....S...sSsSSSSS" : "....S.......sSsS");
        } else {
            AddPattern(snares, b, "....S.......S...");
        }
        if (b >= 16) {
            AddPattern(hats, b, "HhhhHhhhHhhhHhhh");
        } else if (bridge) {
            // Step 14 is again left free for the open hat.
            AddPattern(hats, b, "H.h.H.h.H.h.H...");
            AddPattern(openHats, b, "..............O.");
        } else {
            AddPattern(hats, b, "H.h.H.h.H.h.H.h.");
        }
        if (b == 0 || b == 8 || b == 16) {
            AddPattern(crashes, b, "C...............");
        }
    }
    // Tom run down into the bridge.
    for (int i = 0; i < 4; ++i) {
        // Hits at beats 2, 2.5, 3 and 3.5 with velocities from 1.0 down to 0.7. The pitch field is
        // unused; tomHz supplies the frequency by index.
        toms.push_back(Note{15 * kBeats + 2.0 + 0.5 * i, 0.5, 0, 1.0 - 0.1 * i});
    }

    auto stabBus = loop.NewBus();
    auto padBus = loop.NewBus();
    auto bassBus = loop.NewBus();
    auto leadBus = loop.NewBus();
    auto arpBus = loop.NewBus();
    auto drumBus = loop.NewBus();
    music::Play(loop, stabBus, stabs, music::Stab, 0.45);
    music::Play(loop, padBus, pads, music::Pad, 0.23);
    music::Play(loop, bassBus, bass, music::SynthBass, 0.43);
    music::Play(loop, leadBus, lead, music::Lead, 0.38);
    // The arpeggio borrows the stab sound but has its own bus, which lets it skip the reverb send
    // that the stabs feed.
    music::Play(loop, arpBus, arp, music::Stab, 0.3);
    PlayDrum(loop, drumBus, kicks, KickSound, 1000, 0.6);
    PlayDrum(loop, drumBus, snares, music::Snare, 2000, 0.32);
    PlayDrum(loop, drumBus, hats, music::ClosedHat, 3000, 0.2);
    PlayDrum(loop, drumBus, openHats, music::OpenHat, 4000, 0.12);
    PlayDrum(loop, drumBus, crashes, music::Crash, 5000, 0.22);
    // Needs one frequency per entry in toms, in the same order, as the loop below indexes both
    // together.
    const std::array<double, 4> tomHz{196.0, 165.0, 131.0, 98.0};
    for (std::size_t i = 0; i < toms.size(); ++i) {
        loop.Place(drumBus, toms[i].beat, music::Tom(tomHz[i], toms[i].velocity), 0.5);
    }

    // At 144 bpm this delay is 0.3125 s, or 13781 whole samples after truncation.
    music::Echo(leadBus, static_cast<std::size_t>(0.75 * loop.SecPerBeat() * kRate), 0.3, 2500.0);

    auto mix = loop.NewBus();
    auto send = loop.NewBus();
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] = stabBus[i] + padBus[i] + bassBus[i] + leadBus[i] + arpBus[i] + drumBus[i];
        // Bass and arpeggio are absent from the send, so their fast notes get no reverb tail.
        send[i] = 0.2f * stabBus[i] + 0.4f * padBus[i] + 0.3f * leadBus[i] + 0.08f * drumBus[i];
    }
    music::Reverb(send, 0.8, 0.35);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] += 0.4f * send[i];
    }
    return music::Master(std::move(mix));
}

}  // namespace soundgen
