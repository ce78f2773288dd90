/*
 * Joins the host to the document, the playback engine and the host parameters, and leaves the
 * musical work to them. A parameter change from the host goes to the document first; the timer, or
 * processBlock in an offline bounce, then has the pending changes applied. In the other direction
 * settingsChanged passes a change to playback and, when asked, publishes it to the host. Saved
 * state passes through the encoder and decoder on its way out of and into the document.
 */
#include "processor/PluginProcessor.h"

#include "analysis/ProgressionAnalyzer.h"
#include "document/StateDecoder.h"
#include "document/StateEncoder.h"

namespace Korvu
{

KorvuAudioProcessor::KorvuAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      hostParameters (*this, [this] (SettingId id, double value) { hostParameterChanged (id, value); })
{
    // Generated before the timer starts, so the first tick already finds a phrase in the document.
    document.generateNewPhrase (KorvuDocument::kFirstPhraseSeed);

    // The host's tempo reaches the performance through the message thread;
    // without a message loop (the command-line tool) there is no host either.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (kSettingsTimerMs);
}

KorvuAudioProcessor::~KorvuAudioProcessor() = default;

bool KorvuAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void KorvuAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // A rate of zero or below falls back to 44100, so playback is prepared with a positive one.
    const double rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    sampleRate = rate;
    loadMeasurer.reset (rate, samplesPerBlock < 2 ? 1 : samplesPerBlock);
    playback.prepare (rate, samplesPerBlock);
}

void KorvuAudioProcessor::releaseResources()
{
    playback.release();
}

//==============================================================================
void KorvuAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData = StateEncoder::encode (document.saveState());
}

void KorvuAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The block is checked before any parser sees it (see StateDecoder.h).
    const auto state = StateDecoder::decode (data, sizeInBytes);
    // A block that fails to decode leaves the current document as it was.
    if (state.isValid())
        document.restoreState (state);
}

//==============================================================================
void KorvuAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // An offline bounce has no deadline: automation is rendered before the
    // block that needs it, so the bounce sounds like playback should.
    if (isNonRealtime())
        document.applyPendingSettingChanges();

    // Runs until the function returns, so it times the render but not the setting changes applied
    // above.
    juce::AudioProcessLoadMeasurer::ScopedTimer loadTimer (loadMeasurer, std::max (buffer.getNumSamples(), 0));

    // The standalone app has no host: its transport is the user's.
    const bool syncToHost = settings().isHostSyncEnabled() && wrapperType != wrapperType_Standalone;
    const auto host = syncToHost ? HostTransport::read (getPlayHead(), sampleRate) : HostTransport {};
    playback.render (buffer, midi, host, syncToHost);
}

//==============================================================================
void KorvuAudioProcessor::scheduleReplacedLocked (bool flushSounding)
{
    playback.scheduleReplacedLocked (flushSounding);
}

void KorvuAudioProcessor::chordEditedLocked (std::vector<VoicedNote>& notes, int slot)
{
    playback.chordEditedLocked (notes, slot);
}

void KorvuAudioProcessor::settingsChanged (std::uint32_t changedMask, bool toHost)
{
    playback.settingsChanged (changedMask, toHost);
    if (! toHost)
        return;
    // Bit n of the mask stands for the setting whose id is n: a mask of 5 publishes ids 0 and 2.
    // Ids must therefore stay below 32. The value is read from the settings here, so the host gets
    // the current one.
    for (const auto& setting : Settings::table())
        if ((changedMask & (1u << (unsigned) setting.id)) != 0)
            hostParameters.publish (setting.id, settings().get (setting.id));
}

void KorvuAudioProcessor::hostParameterChanged (SettingId id, double value)
{
    // The last argument tells the document whether this call is on the message thread, as a host
    // may change parameters from another one.
    document.takeHostSetting (id, value, juce::MessageManager::existsAndIsCurrentThread());
}

void KorvuAudioProcessor::followHostChanges()
{
    // Pending settings go in first, so a tempo the player has reported is followed on top of them.
    document.applyPendingSettingChanges();
    // Keep what sounds: a tempo ramp re-renders often.
    if (const double seen = getPlayer().takeReportedTempo(); seen > 0.0)
        document.followTempo (seen);
}

void KorvuAudioProcessor::timerCallback()
{
    followHostChanges();
}

//==============================================================================
AnalysisProblem KorvuAudioProcessor::takeToProgression()
{
    return document.adoptHeardProgression (
        ProgressionAnalyzer::analyzeNotes (getPlayer().getRecorder().getTakeNotesSnapshot(), settings().getBpm()));
}

} // namespace Korvu
