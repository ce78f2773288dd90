#include "processor/PluginProcessor.h"

namespace Korvu
{

juce::String KorvuAudioProcessor::getProgressionCode() const
{
    const EditLock edit (editMutex);
    ProgressionCodeContents contents;
    contents.seed = currentSeed;
    for (const auto id : ProgressionCode::carriedSettings())
        contents.settings[(std::size_t) id] = getSetting (id);

    // A phrase just as its seed and settings generate it needs nothing more;
    // edits, locks and settings changed since draw on more than the seed.
    if (composePhrase ({}, gatherParams (currentSeed)) != events)
        contents.slots = events;
    return ProgressionCode::encode (contents);
}

ProgressionCodeResult KorvuAudioProcessor::applyProgressionCode (const juce::String& code)
{
    auto decoded = ProgressionCode::decode (code);
    if (! decoded.contents)
        return { false, decoded.error };

    const EditLock edit (editMutex);
    auto& contents = *decoded.contents;

    // Stored exactly as carried: the usual render threshold would keep a value
    // a hair away from the code's, and the phrase with it.
    std::uint32_t carriedMask = 0;
    for (const auto id : ProgressionCode::carriedSettings())
    {
        settingValues[(std::size_t) id].store (contents.settings[(std::size_t) id]);
        carriedMask |= 1u << (unsigned) id;
    }
    pendingSettingChanges.fetch_and (~carriedMask);  // the code wins over automation not yet rendered
    ++settingsRevision;
    for (const auto id : ProgressionCode::carriedSettings())
        hostParameters.publish (id, getSetting (id));

    // Either way one history step, and locks of the phrase replaced do not carry over.
    if (! contents.slots)
    {
        generatePhraseKeeping ({}, contents.seed);
        return { true, {} };
    }

    auto schedule = prepareSchedule (*contents.slots, contents.seed);
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        currentSeed = contents.seed;
        installProgressionLocked (*contents.slots, schedule);
    }
    pushHistorySnapshot();
    return { true, {} };
}

} // namespace Korvu
