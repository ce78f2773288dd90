#pragma once

#include "document/KorvuDocument.h"
#include "playback/PreviewPlayback.h"
#include "processor/SettingParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Korvu
{

/**
    Korvu's audio processor: the plug-in around one KorvuDocument (the
    progression, its settings and history) and the PhrasePlayer that plays
    it, with the preview synth, the host parameters and the saved state.

    Threads: the document's edits come from the message thread, state saves
    and restores from any thread a host likes; processBlock runs on the audio
    thread. See KorvuDocument and PhrasePlayer for what each side may touch.
*/
class KorvuAudioProcessor : public juce::AudioProcessor,
                            private DocumentListener,
                            private juce::Timer
{
public:
    KorvuAudioProcessor();
    ~KorvuAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Korvu"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 2.5; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and validators reject a program without a name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The progression, its settings and its history; see KorvuDocument for its threads. */
    KorvuDocument& getDocument() noexcept { return document; }
    const KorvuDocument& getDocument() const noexcept { return document; }

    /** The host parameter of a setting, or nullptr when the setting is not one. */
    juce::RangedAudioParameter* getHostParameter (SettingId id) const noexcept { return hostParameters.find (id); }
    /** A user's gesture on a setting's control (a drag, a menu pick), reported to the host as one edit. */
    void beginSettingGesture (SettingId id) { hostParameters.beginGesture (id); }
    void endSettingGesture (SettingId id) { hostParameters.endGesture (id); }
    /** Renders what host parameter changes from other threads and a new host tempo need.
        Message thread; a timer calls it while a message loop runs. */
    void followHostChanges();

    /** Plays the document; see PhrasePlayer for its threads. */
    PhrasePlayer& getPlayer() noexcept { return playback.getPlayer(); }
    const PhrasePlayer& getPlayer() const noexcept { return playback.getPlayer(); }
    double getCpuLoad() const { return loadMeasurer.getLoadAsProportion(); }
    /** Makes the harmony heard in the live take the progression (see KorvuDocument::adoptHeardProgression). */
    AnalysisProblem takeToProgression();

    //==============================================================================
    /** The longest time any operation has held the state lock, for the benchmarks. */
    double getLongestStateLockHoldMicroseconds() const noexcept { return stateMutex.getLongestHoldMicroseconds(); }
    void resetStateLockStatistics() noexcept { stateMutex.resetLongestHold(); }

private:
    // What the document's changes ask of the plug-in (DocumentListener); playback hears of them through it.
    void scheduleReplacedLocked (bool flushSounding) override;
    void chordEditedLocked (std::vector<VoicedNote>& notes, int slot) override;
    void settingsChanged (std::uint32_t changedMask, bool toHost) override;
    /** A host parameter moved: done at once on the message thread, else left to it. Any thread; never allocates. */
    void hostParameterChanged (SettingId id, double value);
    void timerCallback() override;
    static constexpr int kSettingsTimerMs = 15;  // host changes are heard within a block or two

    const SettingsStore& settings() const noexcept { return document.settings(); }

    //==============================================================================
    SettingParameters hostParameters;
    KorvuDocument document { this };
    PreviewPlayback playback { document };
    TimedMutex& stateMutex = document.playbackView().stateLock;
    double sampleRate = 44100.0;  // set before the audio thread runs
    juce::AudioProcessLoadMeasurer loadMeasurer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvuAudioProcessor)
};

} // namespace Korvu
