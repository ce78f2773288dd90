#pragma once

#include "document/Settings.h"
#include "model/GenerationParams.h"
#include "performance/PerformanceTypes.h"
#include "sound/InstrumentPreset.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Korvu
{

/**
    The value of every setting, readable from any thread without a lock: the
    audio thread reads the channels and the octave, the window its controls,
    the document its generation parameters. Values are stored clamped to their
    rows; what changing one does is the document's business.
*/
class SettingsStore
{
public:
    SettingsStore();

    double get (SettingId id) const noexcept { return values[(std::size_t) id].load(); }
    /** Goes up whenever any setting changes, so a window knows when its controls are stale. */
    std::uint32_t getRevision() const noexcept { return revision.load(); }

    /** Clamps and stores; false when the value did not change (or moved less than the row renders). */
    bool store (SettingId id, double value) noexcept;
    /** Stores the value as given, for values that are known to be in range (a checked code, a restored state). */
    void storeExactly (SettingId id, double value) noexcept;
    /** Stores and returns the value that was there before, without the render threshold. */
    double exchange (SettingId id, double value) noexcept;
    /** Tells readers that values stored exactly have changed. */
    void markChanged() noexcept { ++revision; }

    /** Host parameter changes that arrived off the message thread, by bit, waiting to be rendered. */
    void markPending (SettingId id) noexcept { pending.fetch_or (1u << (unsigned) id); }
    std::uint32_t takePending() noexcept { return pending.exchange (0); }
    void dropPending (std::uint32_t mask) noexcept { pending.fetch_and (~mask); }

    KeyRoot getKeyRoot() const noexcept { return static_cast<KeyRoot> (whole (SettingId::key)); }
    ScaleType getScaleType() const noexcept { return static_cast<ScaleType> (whole (SettingId::scale)); }
    MoodType getMoodType() const noexcept { return static_cast<MoodType> (whole (SettingId::mood)); }
    PhrasingMode getPhrasingMode() const noexcept { return static_cast<PhrasingMode> (whole (SettingId::phrasing)); }
    int getLengthBars() const noexcept { return whole (SettingId::lengthBars); }
    float getSpice() const noexcept { return fraction (SettingId::spice); }
    float getSpread() const noexcept { return fraction (SettingId::spread); }
    float getSpace() const noexcept { return fraction (SettingId::space); }
    PlayStyle getPlayStyle() const noexcept { return static_cast<PlayStyle> (whole (SettingId::playStyle)); }
    ArpPattern getArpPattern() const noexcept { return static_cast<ArpPattern> (whole (SettingId::arpPattern)); }
    BassStyle getBassStyle() const noexcept { return static_cast<BassStyle> (whole (SettingId::bassStyle)); }
    ToplineMode getToplineMode() const noexcept { return static_cast<ToplineMode> (whole (SettingId::toplineMode)); }
    EnergyArc getEnergyArc() const noexcept { return static_cast<EnergyArc> (whole (SettingId::energyArc)); }
    float getMotion() const noexcept { return fraction (SettingId::motion); }
    float getFeel() const noexcept { return fraction (SettingId::feel); }
    int getOctaveShift() const noexcept { return whole (SettingId::octaveShift); }
    InstrumentPreset getInstrumentPreset() const noexcept { return static_cast<InstrumentPreset> (whole (SettingId::preset)); }
    double getBpm() const noexcept { return get (SettingId::bpm); }
    bool isHostSyncEnabled() const noexcept { return whole (SettingId::hostSync) != 0; }
    /** The phrase's length in beats. */
    double getPhraseLengthBeats() const noexcept { return 4.0 * clampLengthBars (getLengthBars()); }

    /** The MIDI channel (1..16) a stem's notes go out on; StemType::All reads the chords'. */
    int getStemChannel (StemType stem) const noexcept;
    /** The channel of every stem, indexed by StemType (All takes the chords' channel). */
    std::array<int, 4> getStemChannels() const noexcept;
    /** The setting that holds a stem's channel (the chords' for StemType::All). */
    static SettingId stemChannelSetting (StemType stem) noexcept;

    GenerationParams gatherParams (std::uint32_t seed) const;
    PerformanceParams gatherPerformanceParams (std::uint32_t patternSeed) const;
    /** True when a slot's performance is just its held chord. */
    bool isStaticSustainedPerformance() const noexcept;

private:
    int whole (SettingId id) const noexcept { return (int) get (id); }
    float fraction (SettingId id) const noexcept { return (float) get (id); }

    std::array<std::atomic<double>, kNumSettings> values;
    std::atomic<std::uint32_t> pending { 0 };
    std::atomic<std::uint32_t> revision { 0 };
};

} // namespace Korvu
