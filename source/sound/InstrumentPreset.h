#pragma once

namespace Korvu
{

/** The preview instruments. The numbers are stored in saved state and the
    editor lists the presets in this order, so never renumber them. */
enum class InstrumentPreset : int
{
    FeltPiano = 0,
    AnalogJunoPad = 1,
    KalimbaPluck = 2,
    GlassCeleste = 3,
    TapeRhodesMk1 = 4,
    BowedStrings = 5,
    LoFiCassette = 6,
    NylonHarp = 7
};

constexpr int kNumInstrumentPresets = 8;

} // namespace Korvu
