/*
 * Draws the update panel from its current state, so a repaint changes nothing in the panel or the
 * service. paint() works from back to front: veil, shadow, card, then header, body and buttons,
 * each placed by offsets from the same card rectangle. The body is chosen by the state, and its
 * texts come from the service's getters or from the overlay's own fields. Work of unknown length
 * is shown by a bar whose position follows spinnerPhase, so it moves only when that value changes
 * between repaints.
 */
#include "theme/Theme.h"
#include "update/UpdateOverlay.h"

#include <cmath>

namespace Korvu
{
namespace
{
    // Colours are written as alpha, red, green, blue. An alpha of 0xCC is 204 of 255, so the
    // editor still shows through the veil at about 20%.
    const juce::Colour kVeil { 0xCC060609u };
    const juce::Colour kCardTop { 0xFF202127u };
    const juce::Colour kCardBottom { 0xFF14151Au };
    const juce::Colour kCardOutline { 0xFF3E404Bu };
    const juce::Colour kRule { 0xFF2B2C34u };
    const juce::Colour kTrackFill { 0xFF0B0C10u };
    const juce::Colour kTrackOutline { 0xFF2B2D36u };
    constexpr float kCardCorner = 12.0f;

    // Built on the first paint and then shared by every overlay in the process, so repaints don't
    // construct it again.
    const theme::DropShadow& cardShadow()
    {
        static const theme::DropShadow shadow { { juce::Colour (0xF0000000u), 32, { 0, 14 }, 0 },
                                                { juce::Colour (0x90000000u), 8, { 0, 2 }, 0 } };
        return shadow;
    }

    // The last argument lets JUCE shorten a text that is too wide with an ellipsis, so a long
    // version label stays inside its box.
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Colour colour,
                   const juce::Font& font, juce::Justification justification)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, box, justification, true);
    }

    // drawFittedText wraps at the box width and may squeeze the text horizontally; what still
    // doesn't fit in maxLines is cut. It takes whole pixels, hence the rounding of the box.
    void drawFittedBody (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float size, int maxLines)
    {
        g.setColour (theme::textRow);
        g.setFont (theme::makeFont (size, false));
        g.drawFittedText (text, box.toNearestInt(), juce::Justification::topLeft, maxLines);
    }

    /** A bar sliding to and fro, for work whose progress is not known. */
    juce::Rectangle<float> slidingBar (juce::Rectangle<float> track, float phase, float top, float height)
    {
        // The sine is mapped to 0..1 and scaled by 0.68 of the track; with the bar's own 0.32 this
        // makes exactly one track width, so the bar never leaves it. On a 404 px track the bar is
        // about 129 px wide and starts 137 px in at phase 0, 275 px in at 0.25 and at the left
        // edge at 0.75. Changing one factor means changing the other. Phases a whole number apart
        // give the same position, so wrapping from 1 to 0 doesn't jump.
        const auto left = track.getX() + (0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * phase)) * 0.68f * track.getWidth();
        return { left, top, 0.32f * track.getWidth(), height };
    }
} // namespace

void KorvuUpdateOverlay::paint (juce::Graphics& g)
{
    g.fillAll (kVeil);

    const auto card = getCardBounds ((float) getWidth(), (float) getHeight());

    juce::Path cardShape;
    cardShape.addRoundedRectangle (card, kCardCorner);
    // The shadow goes down before the card, which then covers the part of it that lies underneath.
    cardShadow().render (g, cardShape);

    g.setGradientFill (juce::ColourGradient::vertical (kCardTop, card.getY(), kCardBottom, card.getBottom()));
    g.fillPath (cardShape);
    {
        // The clip keeps the square noise fill inside the rounded corners. It ends with this
        // scope; otherwise it would also cut everything drawn later.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (cardShape);
        // The tile is anchored at the card's corner, so the grain keeps its place on the card when
        // the overlay is resized.
        g.setTiledImageFill (theme::getAnodizedNoiseTile(), (int) card.getX(), (int) card.getY(), 0.2025f);
        g.fillRect (card);
    }
    g.setColour (kCardOutline);
    // Moved in by half the line width, so the whole 1 px stroke falls inside the card's edge.
    g.drawRoundedRectangle (card.reduced (0.5f), kCardCorner, 1.0f);

    paintHeader (g, card);
    paintBody (g, card);
    drawButtonRow (g, getButtonLabels());
}

void KorvuUpdateOverlay::paintHeader (juce::Graphics& g, juce::Rectangle<float> card)
{
    // Both header texts share this one box, one set to the left and one to the right. Nothing
    // keeps them apart, so longer wording can make them meet on a narrow card.
    const juce::Rectangle<float> box (card.getX() + 24.0f, card.getY() + 18.0f, card.getWidth() - 48.0f, 14.0f);
    const auto lit = state == OverlayState::UpdateAvailable || state == OverlayState::Downloading;

    // The middle dot is given as its two UTF-8 bytes, which needs fromUTF8: juce::String expects
    // plain ASCII from an ordinary literal.
    drawText (g, juce::String::fromUTF8 ("KORVU \xc2\xb7 OSKEL SOFTWARE UPDATE"), box, lit ? theme::accentAmber : theme::textMuted,
              theme::makeFont (9.4f, true).withExtraKerningFactor (0.14f), juce::Justification::centredLeft);
    drawText (g, "Installed: " + oskel::UpdateService::getInstalledVersionLabel(), box, theme::textDim,
              theme::makeFont (9.2f, false).withExtraKerningFactor (0.04f), juce::Justification::centredRight);

    g.setColour (kRule);
    g.drawHorizontalLine ((int) (card.getY() + 38.0f), card.getX() + 24.0f, card.getRight() - 24.0f);
}

void KorvuUpdateOverlay::paintBody (juce::Graphics& g, juce::Rectangle<float> card)
{
    const auto x = card.getX() + 24.0f;
    const auto width = card.getWidth() - 48.0f;
    const auto top = card.getY();

    const auto title = [&] (const juce::String& text, float offset, float size)
    {
        drawText (g, text, { x, top + offset, width, 22.0f }, theme::textPrimary,
                  theme::makeFont (size, true).withExtraKerningFactor (0.04f), juce::Justification::centredLeft);
    };
    // Spans 78 to 132 px below the card's top, which leaves room for three lines of 11.2 pt text.
    const juce::Rectangle<float> threeLineBox (x, top + 78.0f, width, 54.0f);

    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a newly added state.
    switch (state)
    {
        case OverlayState::Checking:
        {
            title ("Checking for Updates...", 52.0f, 14.5f);
            drawText (g, "Contacting " + apiHostName() + " for the latest Korvu release manifest.", { x, top + 78.0f, width, 18.0f },
                      theme::textMuted, theme::makeFont (11.2f, false), juce::Justification::centredLeft);

            const juce::Rectangle<float> track (x, top + 112.0f, width, 7.0f);
            g.setColour (kTrackFill);
            g.fillRoundedRectangle (track, 3.5f);
            g.setColour (kTrackOutline);
            g.drawRoundedRectangle (track.reduced (0.4f), 3.5f, 0.8f);
            g.setColour (theme::accentAmber.withAlpha (0.85f));
            // One pixel below the track's top and two pixels less in height, so a 1 px rim of the
            // track stays visible above and below the bar.
            g.fillRoundedRectangle (slidingBar (track, spinnerPhase, top + 113.0f, 5.0f), 2.5f);
            break;
        }

        case OverlayState::UpToDate:
            title ("Korvu Is Up to Date", 54.0f, 14.5f);
            drawFittedBody (g, "You are running the latest release (" + oskel::UpdateService::getInstalledVersionLabel() + ").",
                            { x, top + 82.0f, width, 40.0f }, 11.4f, 2);
            break;

        case OverlayState::UpdateAvailable:
        {
            title ("Korvu " + service.getLatestVersionDisplayLabel() + " Is Available", 50.0f, 14.5f);
            auto notes = service.getLatestReleaseNotes();
            if (notes.isEmpty())
                notes = "Includes the latest harmony engine, workflow, and stability improvements.";
            drawFittedBody (g, notes, threeLineBox, 11.2f, 3);
            break;
        }

        case OverlayState::Downloading:
        {
            title ("Downloading Korvu " + service.getLatestVersionDisplayLabel() + "...", 52.0f, 14.2f);
            // Read once, so that the text and the bar agree on whether the size is known even if
            // the download reports it in between.
            const auto total = service.getTotalBytes();
            drawText (g, getDownloadStatusText (service.getDownloadProgress(), service.getDownloadedBytes(), total),
                      { x, top + 80.0f, width, 18.0f }, theme::textMuted, theme::makeFont (10.8f, false),
                      juce::Justification::centredLeft);
            // Without a known size the progress stays at 0: show motion instead of an empty bar.
            drawProgressBar (g, { x, top + 108.0f, width, 8.0f }, total > 0 ? service.getDownloadProgress() : -1.0f);
            break;
        }

        case OverlayState::InstallerLaunched:
            title ("Installer Launched", 50.0f, 14.5f);
            drawFittedBody (g,
                            standalone ? "The Korvu Installer is now open. Quit Korvu before finishing installation so the updated app can replace this version cleanly."
                                       : "The Korvu Installer is now open. Once installation finishes, restart your DAW to load the updated plugin.",
                            threeLineBox, 11.2f, 3);
            break;

        case OverlayState::Failed:
            // A specific errorMessage takes precedence; the connection text only fills in when
            // none was set.
            title ("Update Check Unavailable", 50.0f, 14.2f);
            drawFittedBody (g, errorMessage.isNotEmpty() ? errorMessage : "Unable to connect to " + apiHostName() + ".", threeLineBox,
                            11.2f, 3);
            break;
    }
}

void KorvuUpdateOverlay::drawButtonRow (juce::Graphics& g, const std::array<juce::String, 3>& labels)
{
    // The index is also the button's number for getButtonBounds and hoveredButton. An empty label
    // leaves its place blank instead of moving the others up, so drawing and hit testing must keep
    // using the same numbers.
    for (int i = 0; i < 3; ++i)
    {
        const auto& label = labels[(size_t) i];
        if (label.isEmpty())
            continue;

        const auto area = getButtonBounds (i);
        const auto primary = i == 0;
        const auto hovered = hoveredButton == i;

        theme::drawHardwareButton (g, area, primary, hovered, primary ? theme::accentAmber : theme::textMuted, 7.0f, true);

        const auto colour = primary ? juce::Colours::white : (hovered ? theme::textPrimary : theme::textRow);
        drawText (g, label, area, colour, theme::makeFont (9.6f, primary).withExtraKerningFactor (0.06f),
                  juce::Justification::centred);
    }
}

// A negative progress means unknown and draws the sliding bar; other values fill from the left,
// with those above 1 treated as 1.
void KorvuUpdateOverlay::drawProgressBar (juce::Graphics& g, juce::Rectangle<float> area, float progress)
{
    const auto corner = area.getHeight() / 2.0f;
    g.setColour (kTrackFill);
    g.fillRoundedRectangle (area, corner);
    g.setColour (kTrackOutline);
    g.drawRoundedRectangle (area.reduced (0.4f), corner, 0.8f);

    const auto barTop = area.getY() + 1.0f;
    const auto barHeight = area.getHeight() - 2.0f;

    if (progress < 0.0f)
    {
        g.setColour (theme::accentAmber.withAlpha (0.85f));
        g.fillRoundedRectangle (slidingBar (area, spinnerPhase, barTop, barHeight), barHeight / 2.0f);
        return;
    }

    // At least 6 px, so that a download at 0 still shows a rounded start, and at most the track
    // less a 1 px rim on each side. On a 404 px track, 0 gives 6 px, 0.5 gives 202 px and 1 gives
    // 402 px.
    const auto width = juce::jmin (juce::jmax (6.0f, juce::jmin (progress, 1.0f) * area.getWidth()), area.getWidth() - 2.0f);
    g.setColour (theme::accentAmber);
    g.fillRoundedRectangle ({ area.getX() + 1.0f, barTop, width, barHeight }, barHeight / 2.0f);
}

} // namespace Korvu
