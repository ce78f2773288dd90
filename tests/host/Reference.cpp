/*
 * Gets the schedules and state the tests compare with by running other programs and reading their
 * standard output. getReference hands out what runReferenceTool returns, whose text goes through
 * parse, and keeps it per tempo; runCliSchedule reads the CLI's JSON and keeps nothing. Failures
 * come back as an empty result with the reason in error. pairNotes stands apart and works on a
 * finished schedule.
 */
#include "Reference.h"

#include <sstream>

namespace KorvuHostTest
{

std::vector<ScheduledNote> pairNotes (const Schedule& schedule)
{
    std::vector<ScheduledNote> notes;
    // Holds indices, not pointers, because notes may reallocate as it grows.
    std::map<std::pair<int, int>, std::vector<size_t>> open;  // (stem, pitch) -> notes waiting for their end

    for (const auto& e : schedule)
    {
        auto& waiting = open[{ e.stem, e.pitch }];
        if (e.isOn)
        {
            waiting.push_back (notes.size());
            // The end starts out equal to the start, so a note whose note-off never comes keeps
            // length zero.
            notes.push_back ({ e.beat, e.beat, e.pitch, e.stem });
        }
        else if (! waiting.empty())
        {
            // The oldest waiting note ends first: note-ons at 0 and 1 with note-offs at 2 and 3
            // give 0 to 2 and 1 to 3.
            notes[waiting.front()].off = e.beat;
            waiting.erase (waiting.begin());
        }
    }
    return notes;
}

namespace
{
    std::optional<Reference> parse (const juce::String& text, juce::String& error)
    {
        Reference reference;
        std::istringstream in (text.toStdString());
        std::string word;

        while (in >> word)
        {
            if (word == "phraseBeats")
            {
                in >> reference.phraseBeats;
            }
            else if (word == "defaultSeed")
            {
                in >> reference.defaultSeed;
            }
            else if (word == "schedule")
            {
                std::string name;
                size_t count = 0;
                in >> name >> count;
                auto& schedule = reference.schedules[name];
                // If the text runs out, the loop still adds events up to count; the fail check
                // after the branches then discards the whole result.
                for (size_t i = 0; i < count; ++i)
                {
                    ScheduledEvent e;
                    int on = 0;
                    in >> e.beat >> e.pitch >> e.velocity >> on >> e.stem;
                    e.isOn = on != 0;
                    schedule.push_back (e);
                }
            }
            else if (word == "state")
            {
                std::string name, encoded;
                in >> name >> encoded;
                if (! reference.states[name].fromBase64Encoding (encoded))
                {
                    error = "state " + juce::String (name) + " does not decode";
                    return std::nullopt;
                }
            }
            else
            {
                error = "unexpected word \"" + juce::String (word) + "\"";
                return std::nullopt;
            }

            if (in.fail())
            {
                error = "malformed output after \"" + juce::String (word) + "\"";
                return std::nullopt;
            }
        }

        if (reference.phraseBeats <= 0.0 || reference.schedules.size() != 3 || reference.states.count ("seed4242") == 0)
        {
            error = "incomplete output";
            return std::nullopt;
        }
        return reference;
    }

    std::optional<Reference> runReferenceTool (double bpm, juce::String& error)
    {
        juce::ChildProcess tool;
        if (! tool.start (juce::StringArray { KORVU_HOST_REFERENCE, "--bpm", juce::String (bpm, 6) },
                          juce::ChildProcess::wantStdOut))
        {
            error = "cannot start " KORVU_HOST_REFERENCE;
            return std::nullopt;
        }
        // Read before waiting: a child whose output pipe is full blocks until it is read, and
        // would not exit.
        const auto output = tool.readAllProcessOutput();
        if (! tool.waitForProcessToFinish (60000) || tool.getExitCode() != 0)
        {
            error = "korvu_host_reference failed";
            return std::nullopt;
        }
        auto reference = parse (output, error);
        // The tool got the tempo rounded to six decimals; the reference keeps the caller's exact
        // value.
        if (reference)
            reference->bpm = bpm;
        return reference;
    }
} // namespace

std::optional<Schedule> runCliSchedule (std::uint32_t seed, double bpm, juce::String& error)
{
    juce::ChildProcess cli;
    if (! cli.start (juce::StringArray { KORVU_CLI, "generate", "--seed", juce::String (seed), "--bpm", juce::String (bpm, 6),
                                         "--json", "-" },
                     juce::ChildProcess::wantStdOut))
    {
        error = "cannot start " KORVU_CLI;
        return std::nullopt;
    }
    const auto output = cli.readAllProcessOutput();
    if (! cli.waitForProcessToFinish (60000) || cli.getExitCode() != 0)
    {
        error = "korvu-cli failed";
        return std::nullopt;
    }

    const auto json = juce::JSON::parse (output);
    // Text that is not JSON, and JSON without a schedule, both give a void var here, so the one
    // null test below covers them.
    const auto scheduleVar = json.getProperty ("schedule", {});
    const auto* events = scheduleVar.getArray();
    if (events == nullptr)
    {
        error = "korvu-cli wrote no schedule";
        return std::nullopt;
    }

    Schedule schedule;
    for (const auto& e : *events)
        schedule.push_back ({ (double) e["beat"], (int) e["pitch"], (int) e["velocity"], (bool) e["noteOn"], (int) e["stem"] });
    return schedule;
}

const Reference* getReference (double bpm, juce::String& error)
{
    struct Run
    {
        std::optional<Reference> reference;
        juce::String failure;
    };
    // Map nodes stay put when others are added, so pointers handed out stay valid across later
    // calls. A failed run is stored too, and the tool is not started again for that tempo.
    static std::map<double, Run> runs;  // the tests run on one thread

    auto found = runs.find (bpm);
    if (found == runs.end())
    {
        Run run;
        run.reference = runReferenceTool (bpm, run.failure);
        found = runs.emplace (bpm, std::move (run)).first;
    }
    // Written on every call, so a success clears the caller's earlier message.
    error = found->second.failure;
    return found->second.reference ? &*found->second.reference : nullptr;
}

} // namespace KorvuHostTest
