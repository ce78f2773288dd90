#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace KorvuHostTest
{

/** One note-on or note-off of Korvu's schedule, in beats from the phrase start. */
struct ScheduledEvent
{
    double beat = 0.0;
    int pitch = 0;
    int velocity = 0;
    bool isOn = false;
    int stem = 0;

    bool operator== (const ScheduledEvent& other) const
    {
        return beat == other.beat && pitch == other.pitch && velocity == other.velocity && isOn == other.isOn
            && stem == other.stem;
    }
};

using Schedule = std::vector<ScheduledEvent>;

/** A scheduled note: a note-on paired with its note-off. */
struct ScheduledNote
{
    double on = 0.0;
    double off = 0.0;
    int pitch = 0;
    int stem = 0;
};

/** Pairs each note-on with the next note-off of the same stem and pitch. */
std::vector<ScheduledNote> pairNotes (const Schedule& schedule);

/** Korvu's own tempo: a fresh instance's performance is rendered at it, and
    so is a restored state that says so. */
constexpr double kDefaultBpm = 92.0;

/** What Korvu's own processor says the plug-in plays at one tempo, from
    korvu_host_reference. Parts of the performance are timed in milliseconds,
    so each tempo has a schedule of its own. */
struct Reference
{
    double bpm = 0.0;
    double phraseBeats = 0.0;
    std::uint32_t defaultSeed = 0;
    // "default": a fresh instance once a host has set the tempo; "seed1337",
    // "seed4242": phrases generated at the tempo.
    std::map<std::string, Schedule> schedules;
    std::map<std::string, juce::MemoryBlock> states;  // "seed4242": Korvu's raw state
};

/** The "schedule" of `korvu-cli generate --seed <seed> --bpm <bpm>`, or
    nothing (and why in error). */
std::optional<Schedule> runCliSchedule (std::uint32_t seed, double bpm, juce::String& error);

/** Runs korvu_host_reference once per tempo and process; null (and why in
    error) when it cannot. */
const Reference* getReference (double bpm, juce::String& error);

} // namespace KorvuHostTest
