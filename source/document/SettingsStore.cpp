/*
 * Keeps one atomic number per setting and turns those numbers into the typed bundles that
 * generation and performance work from. A value enters through store, which clamps it, drops
 * changes too small to matter and raises the revision, or through storeExactly and exchange, which
 * do none of that. The gather methods read setting by setting, so a bundle built while another
 * thread is storing can mix old and new values.
 */
#include "document/SettingsStore.h"

#include <cmath>

namespace Korvu
{

SettingsStore::SettingsStore()
{
    for (const auto& setting : Settings::table())
        values[(std::size_t) setting.id].store (Settings::clamp (setting, setting.defaultValue));
}

// The comparison is with the stored value, not the last one offered, so small moves add up. With a
// threshold of 0.01 and 0.50 stored, 0.505 is refused, and a following 0.515 is kept.
bool SettingsStore::store (SettingId id, double value) noexcept
{
    const auto& setting = Settings::info (id);
    value = Settings::clamp (setting, value);
    auto& stored = values[(std::size_t) id];
    // A change too small to render is not stored either: what is saved is what plays.
    if (std::abs (stored.load() - value) <= setting.renderThreshold)
        return false;
    stored.store (value);
    // Raised after the value, so a reader who sees the new revision also reads the new value.
    ++revision;
    return true;
}

// The revision stays as it was, so a caller that stores several values follows up with one
// markChanged.
void SettingsStore::storeExactly (SettingId id, double value) noexcept
{
    values[(std::size_t) id].store (value);
}

double SettingsStore::exchange (SettingId id, double value) noexcept
{
    return values[(std::size_t) id].exchange (value);
}

SettingId SettingsStore::stemChannelSetting (StemType stem) noexcept
{
    switch (stem)
    {
        case StemType::Bass: return SettingId::bassChannel;
        case StemType::Topline: return SettingId::toplineChannel;
        case StemType::All:
        case StemType::Chords: break;
    }
    return SettingId::chordsChannel;
}

int SettingsStore::getStemChannel (StemType stem) const noexcept
{
    return whole (stemChannelSetting (stem));
}

std::array<int, 4> SettingsStore::getStemChannels() const noexcept
{
    return { getStemChannel (StemType::All), getStemChannel (StemType::Chords),
             getStemChannel (StemType::Bass), getStemChannel (StemType::Topline) };
}

GenerationParams SettingsStore::gatherParams (std::uint32_t seed) const
{
    GenerationParams params;
    params.key = getKeyRoot();
    params.scale = getScaleType();
    params.mood = getMoodType();
    params.phrasing = getPhrasingMode();
    params.spice = getSpice();
    params.spread = getSpread();
    params.lengthBars = getLengthBars();
    params.bpm = getBpm();
    params.seed = seed;
    return params;
}

PerformanceParams SettingsStore::gatherPerformanceParams (std::uint32_t patternSeed) const
{
    PerformanceParams params;
    params.playStyle = getPlayStyle();
    params.arpPattern = getArpPattern();
    params.bassStyle = getBassStyle();
    params.toplineMode = getToplineMode();
    params.energyArc = getEnergyArc();
    params.motion = getMotion();
    params.feel = getFeel();
    params.octaveShift = getOctaveShift();
    params.key = getKeyRoot();
    params.scale = getScaleType();
    params.mood = getMoodType();
    params.lengthBars = getLengthBars();
    params.bpm = getBpm();
    params.patternSeed = patternSeed;
    return params;
}

bool SettingsStore::isStaticSustainedPerformance() const noexcept
{
    const auto bass = getBassStyle();
    return getPlayStyle() == PlayStyle::Sustained && (bass == BassStyle::Anchor || bass == BassStyle::PedalPoint)
        && getToplineMode() == ToplineMode::Off;
}

} // namespace Korvu
