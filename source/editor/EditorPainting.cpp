#include "editor/KorvuPanel.h"

#include "editor/PanelPainting.h"

namespace Korvu
{

void KorvuPanel::paint (juce::Graphics& g)
{
    // Everything that only the layout decides is drawn once into an image;
    // each of the 30 frames a second then draws just what can change, part by part.
    const float scale = PanelPainting::cacheScaleOf (g);
    if (backdrop.isNull() || backdropScale != scale)
    {
        backdropScale = scale;
        backdrop = juce::Image (juce::Image::RGB, juce::roundToInt ((float) getWidth() * scale),
                                juce::roundToInt ((float) getHeight() * scale), false);
        juce::Graphics backdropGraphics (backdrop);
        backdropGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintBackdrop (backdropGraphics);
    }
    g.drawImageTransformed (backdrop, juce::AffineTransform::scale (1.0f / scale));
}

void KorvuPanel::paintBackdrop (juce::Graphics& g)
{
    g.fillAll (theme::bgMain);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setTiledImageFill (theme::getAnodizedNoiseTile(), 0, 0, 0.2475f);
        g.fillRect (getLocalBounds());
    }

    // Each part's chrome, where the part lies.
    const auto paintChromeOf = [&g] (const auto& part)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()));
        part.paintBackdrop (g);
    };
    paintChromeOf (header);
    paintChromeOf (performanceStrip);
    paintChromeOf (timeline);
    paintChromeOf (rack);
}

void KorvuPanel::paintOverChildren (juce::Graphics& g)
{
    if (! updateService.isUpdateAvailable() || updateOverlay.isVisible())
        return;

    // A dot on the gear says a newer release is waiting.
    const auto& settingsButton = header.getSettingsButton();
    const auto gear = getLocalArea (&header, settingsButton.getBounds()).toFloat();
    const float x = gear.getRight() - 7.5f, y = gear.getY() + 2.0f;
    g.setColour (theme::accentAmber.withAlpha (0.32f));
    g.fillEllipse (x - 2.0f, y - 2.0f, 9.5f, 9.5f);
    g.setColour (theme::accentAmber);
    g.fillEllipse (x, y, 5.5f, 5.5f);
}

} // namespace Korvu
