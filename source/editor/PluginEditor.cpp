#include "editor/PluginEditor.h"

namespace Korvu
{
namespace
{
    constexpr double kAspectRatio = (double) KorvuPanel::kWidth / (double) KorvuPanel::kHeight;

    juce::Point<int> sizeAtScale (float scale)
    {
        return { juce::roundToInt ((float) KorvuPanel::kWidth * scale), juce::roundToInt ((float) KorvuPanel::kHeight * scale) };
    }
} // namespace

KorvuAudioProcessorEditor::KorvuAudioProcessorEditor (KorvuAudioProcessor& p)
    : AudioProcessorEditor (p),
      updateService (oskel::SharedUpdateService::get()),
      panel (p, updateService),
      // The user's own settings folder, where the update checker keeps its files too.
      rememberedScale (updateService.getDataFolder())
{
    addAndMakeVisible (panel);
    panel.getWindowScale = [this] { return windowScale; };
    panel.onWindowScaleChosen = [this] (float scale) { setWindowScale (scale); };

    const auto smallest = sizeAtScale (WindowScale::kSmallest), largest = sizeAtScale (WindowScale::kLargest);
    setResizeLimits (smallest.x, smallest.y, largest.x, largest.y);
    getConstrainer()->setFixedAspectRatio (kAspectRatio);
    setResizable (true, true);

    windowScale = rememberedScale.getRemembered();
    const auto size = sizeAtScale (windowScale);
    setSize (size.x, size.y);
}

KorvuAudioProcessorEditor::~KorvuAudioProcessorEditor()
{
    // A size reached by dragging the corner counts as chosen too.
    if (std::abs (rememberedScale.getRemembered() - windowScale) > 0.001f)
        rememberedScale.remember (windowScale);
}

void KorvuAudioProcessorEditor::resized()
{
    // The host or the corner may set any size; the panel follows the width,
    // as the constrainer keeps the height in proportion.
    windowScale = WindowScale::limit ((float) getWidth() / (float) KorvuPanel::kWidth);
    panel.setTransform (juce::AffineTransform::scale (windowScale));
    panel.setBounds (0, 0, KorvuPanel::kWidth, KorvuPanel::kHeight);
    AudioProcessorEditor::resized();
}

void KorvuAudioProcessorEditor::setWindowScale (float scale)
{
    scale = WindowScale::limit (scale);
    rememberedScale.remember (scale);
    const auto size = sizeAtScale (scale);
    setSize (size.x, size.y);
}

} // namespace Korvu
