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

/** The performance the phrase of Korvu's own processor is rendered at (its
    default tempo). Today a host tempo changes only how beats map to samples,
    so every reference is rendered at this one tempo whatever the host plays. */
constexpr double kRenderBpm = 92.0;

/** What Korvu's own processor says the plug-in plays, from korvu_host_reference. */
struct Reference
{
    double phraseBeats = 0.0;
    std::uint32_t defaultSeed = 0;
    std::map<std::string, Schedule> schedules;       // "default", "seed1337", "seed4242"
    std::map<std::string, juce::MemoryBlock> states;  // "seed4242": Korvu's raw state
};

/** The "schedule" of `korvu-cli generate --seed <seed> --bpm kRenderBpm`, or
    nothing (and why in error). */
std::optional<Schedule> runCliSchedule (std::uint32_t seed, juce::String& error);

/** Runs korvu_host_reference once per process; null (and why in error) when it cannot. */
const Reference* getReference (juce::String& error);

} // namespace KorvuHostTest
