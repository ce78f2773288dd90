#include "processor/PluginProcessor.h"

#include "analysis/ProgressionAnalyzer.h"
#include "document/StateDecoder.h"
#include "editor/PluginEditor.h"

namespace Korvu
{

KorvuAudioProcessor::KorvuAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hostParameters (*this, [this] (SettingId id, double value) { hostParameterChanged (id, value); }),
      stateMutex (document.playbackView().stateLock),
      events (document.playbackView().timeline),
      scheduledEvents (document.playbackView().schedule)
{
    auditionNotes.reserve (16);

    previewSynth.setPreset (settings().getInstrumentPreset());
    spaceEffect.setSpaceAmount (settings().getSpace());
    document.generateNewPhrase (KorvuDocument::kFirstPhraseSeed);

    // The host's tempo reaches the performance through the message thread;
    // without a message loop (the command-line tool) there is no host either.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (kSettingsTimerMs);
}

KorvuAudioProcessor::~KorvuAudioProcessor() = default;

juce::AudioProcessorEditor* KorvuAudioProcessor::createEditor()
{
    // Hosts scan and render plug-ins without opening them; only a window the
    // user sees needs to know about updates.
    auto* editor = new KorvuAudioProcessorEditor (*this);
    editor->beginUpdateChecks();
    return editor;
}

bool KorvuAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void KorvuAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    {
        const std::lock_guard<TimedMutex> lock (stateMutex);
        sampleRate = rate;
    }
    loadMeasurer.reset (rate, samplesPerBlock < 2 ? 1 : samplesPerBlock);
    previewSynth.prepare (rate, samplesPerBlock);
    spaceEffect.prepare (rate);
    spaceEffect.setSpaceAmount (settings().getSpace());

    // Room for a full silence of both tables plus a dense block of notes, so
    // the audio thread never grows it.
    generatedMidi.ensureSize (32768);
    slotTriggerMidi.ensureSize (4096);
    passedMidi.ensureSize (32768);
}

void KorvuAudioProcessor::releaseResources()
{
    previewSynth.allNotesOff();
    spaceEffect.reset();
}

//==============================================================================
void KorvuAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = document.saveState().createXml())
        copyXmlToBinary (*xml, destData);
}

void KorvuAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The block is checked before any parser sees it (see StateDecoder.h).
    const auto state = StateDecoder::decode (data, sizeInBytes);
    if (state.isValid())
        document.restoreState (state);
}

//==============================================================================
void KorvuAudioProcessor::scheduleReplacedLocked (bool flushSounding)
{
    flushAllPending = flushAllPending || flushSounding;
    carryOverPending = carryOverPending || ! flushSounding;
}

void KorvuAudioProcessor::chordEditedLocked (std::vector<VoicedNote>& notes, int slot)
{
    auditionNotes.swap (notes);
    auditionPending = true;
    highlightedSlot.store (slot);
}

void KorvuAudioProcessor::settingsChanged (std::uint32_t changedMask, bool toHost)
{
    const auto changed = [changedMask] (SettingId id) { return (changedMask & (1u << (unsigned) id)) != 0; };
    if (changed (SettingId::space))
        spaceEffect.setSpaceAmount (settings().getSpace());
    if (changed (SettingId::preset))
    {
        previewSynth.setPreset (settings().getInstrumentPreset());
        const std::lock_guard<TimedMutex> lock (stateMutex);
        flushAllPending = true;
    }
    if (changed (SettingId::hostSync) && ! settings().isHostSyncEnabled())
        releaseHostTransport();

    if (! toHost)
        return;
    for (const auto& setting : Settings::table())
        if (changed (setting.id))
            hostParameters.publish (setting.id, settings().get (setting.id));
}

void KorvuAudioProcessor::hostParameterChanged (SettingId id, double value)
{
    document.takeHostSetting (id, value, juce::MessageManager::existsAndIsCurrentThread());
}

void KorvuAudioProcessor::followHostChanges()
{
    document.applyPendingSettingChanges();
    // Keep what sounds: a tempo ramp re-renders often.
    if (const double seen = hostTempoSeen.exchange (0.0); seen > 0.0)
        document.followTempo (seen);
}

void KorvuAudioProcessor::timerCallback()
{
    followHostChanges();
}

//==============================================================================
void KorvuAudioProcessor::toggleMidiRecording()
{
    recorder.toggle ([this] { return playing.load() || slotPerformanceActive; });
}

AnalysisProblem KorvuAudioProcessor::takeToProgression()
{
    return document.adoptHeardProgression (
        ProgressionAnalyzer::analyzeNotes (recorder.getTakeNotesSnapshot(), settings().getBpm()));
}

} // namespace Korvu
