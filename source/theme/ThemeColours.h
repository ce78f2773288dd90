#pragma once

#include <juce_graphics/juce_graphics.h>

/** Korvu's palette: dark studio hardware with cool blue accents.
    (accentAmber and accentEmber keep their names from an earlier warm palette;
    both are blues now.) */
namespace Korvu::theme
{

inline const juce::Colour bgMain { 0xFF1B1B1Eu };         // window background
inline const juce::Colour bgRackBay { 0xFF141417u };      // rack bays behind groups of controls
inline const juce::Colour bgWell { 0xFF0A0A0Du };         // recessed wells, list and text backgrounds
inline const juce::Colour bgCard { 0xFF1E1E22u };         // cards, alert windows
inline const juce::Colour bgCardTop { 0xFF222227u };      // top of card gradients
inline const juce::Colour bgCardBot { 0xFF19191Du };      // bottom of card gradients
inline const juce::Colour bgCardHover { 0xFF28282Eu };    // hovered cards, highlighted menu items, tooltips
inline const juce::Colour bgHeaderTop { 0xFF1E1E23u };    // the header's gradient
inline const juce::Colour bgHeaderBot { 0xFF19191Eu };
inline const juce::Colour bgValueBox { 0xFF111216u };     // read-outs beside steppers
inline const juce::Colour borderSubtle { 0xFF101013u };   // dark borders
inline const juce::Colour bevelLight { 0xFF383940u };     // light bevel edges
inline const juce::Colour shadowDark { 0xFF060608u };     // shadows
inline const juce::Colour hairline { 0xFF292A30u };       // thin separators and outlines
inline const juce::Colour textPrimary { 0xFFF3F3F6u };    // main text
inline const juce::Colour textRow { 0xFFD2D3DAu };        // normal control text
inline const juce::Colour textMuted { 0xFF8E909Au };      // labels, hints and read-outs
inline const juce::Colour textDim { 0xFF52545Du };        // disabled text only (exempt from the contrast rule)
inline const juce::Colour toggleGreen { 0xFFEDEDFAu };    // lit toggle text
inline const juce::Colour toggleGreenBg { 0xFF222732u };  // lit toggle background
inline const juce::Colour toggleOffBg { 0xFF202025u };    // unlit toggle background
inline const juce::Colour accentAmber { 0xFF76A6F5u };    // primary accent, a light blue
inline const juce::Colour accentCyan { 0xFFD8E2F0u };     // secondary accent, a pale blue-white
inline const juce::Colour accentEmber { 0xFF4D82E0u };    // strong accent, a mid blue
inline const juce::Colour sliderTrack { 0xFF0B0B0Eu };    // slider tracks
inline const juce::Colour sliderFill { 0xFFA4A7B2u };     // slider fills
inline const juce::Colour recRed { 0xFFE54854u };         // recording
inline const juce::Colour stemChords { 0xFF8BB2F2u };     // chords stem
inline const juce::Colour stemBass { 0xFF6FBFA6u };       // bass stem
inline const juce::Colour stemTopline { 0xFFDCC08Eu };    // topline stem

}  // namespace Korvu::theme
