#pragma once

#include "theme/SoftShadow.h"
#include "theme/ThemeColours.h"
#include "theme/ThemeFonts.h"

#include <juce_graphics/juce_graphics.h>

/*
    The hardware-style drawing primitives every part of Korvu's window uses.
    Sizes are logical pixels; an `alpha` argument multiplies every colour a
    routine draws. All of them run on the message thread only: the knob
    sprites and the noise tile are cached without locks.
*/
namespace Korvu::theme
{

//==============================================================================
// Small vector icons, each fitted to its area.

/** An eight-toothed gear outline with a hub. */
void drawGearIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/** A die showing five. */
void drawDiceIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/** A download arrow over a base line. */
void drawSaveIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

//==============================================================================
// Buttons and controls.

/** A round recessed dish (the play, settings and pattern buttons), centred in the area. */
void drawCircularDishButton (juce::Graphics& g, juce::Rectangle<float> area, bool pressed, bool hovered);

/** A lit or unlit rounded hardware key. textPrimary and toggleGreen as the accent
    mean "the default accent" and draw as accentEmber. */
void drawHardwareButton (juce::Graphics& g, juce::Rectangle<float> area, bool lit, bool hovered, juce::Colour accent,
                         float cornerRadius, bool enabled);

/** A horizontal fader; the value is clamped to 0..1. Tick marks are drawn only
    when asked for and the area is at least 54 px wide. */
void drawHardwareFader (juce::Graphics& g, juce::Rectangle<float> area, float value, bool hovered, bool pressed,
                        float alpha, bool drawTickMarks);

/** A machined knob with its scale; position 0..1 sweeps 270 degrees clockwise from lower left. */
void drawRotaryKnob (juce::Graphics& g, juce::Rectangle<float> area, float position, bool hovered, bool pressed,
                     float alpha);

/** The knob body pre-rendered at `scale` sprite pixels per logical pixel, with
    room for its shadows around it. Diameter is clamped to 24..140 and scale to
    2..6; the image is rendered once per (diameter, hovered, scale) and kept. */
const juce::Image& getBakedRotaryKnobSprite (int diameter, bool hovered, int scale);

//==============================================================================
// Surfaces.

/** A sunken well; small wells (up to 26 x 16) skip the inner shadow. */
void drawRecessedWell (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool lit,
                       juce::Colour accent);

/** A card with drop shadows, a gradient body, a faint grain and a bevel. */
void drawHardwareCard (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, bool raised,
                       bool highlighted, juce::Colour accent);

/** The 128 x 128 grain tile of the cards, generated once from a fixed seed. */
const juce::Image& getAnodizedNoiseTile();

/** The KORVU wordmark, 13 px high, left edge at x, centred on centreY. */
void drawKorvuWordmark (juce::Graphics& g, float x, float centreY);

//==============================================================================
// The arithmetic behind the knob, exposed so it can be checked on its own.

struct KnobGeometry
{
    float size = 0.0f;  // the shorter side of the area
    juce::Point<float> centre;
    float diameter = 0.0f;  // of the knob body, 0.72 of the size
    int numTicks = 17;
    int majorTickEvery = 4;
    int spriteDiameter = 24;  // the body diameter the sprite is baked at
};

KnobGeometry getKnobGeometry (juce::Rectangle<float> area);

/** A tick at scale position u (0..1) is lit when the knob is past it; position 0 lights nothing. */
bool isKnobTickLit (float tickPosition, float knobPosition);

/** Sprite pixels per logical pixel for a context's physical scale: rounded up, 2..6. */
int getKnobSpriteScale (float physicalPixelScale);

int clampKnobSpriteDiameter (int diameter);
int clampKnobSpriteScale (int scale);

/** The sprite cache key of the clamped arguments; distinct arguments never share a key. */
int getKnobSpriteKey (int diameter, bool hovered, int scale);

}  // namespace Korvu::theme
