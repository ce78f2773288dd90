/*
 * Connects buttons, menus and knobs to the processor's settings and puts them into one parent
 * component. The add methods set up a control that the caller owns, and menus and knobs start with
 * the document's value without sending a notification. Their callbacks capture this object, so it
 * must live as long as the controls can fire. A menu pick is applied by the caller's onChoose; for
 * a knob only the start and end of a drag are wired here, and reacting to its value is left to the
 * caller.
 */
#include "editor/ControlWiring.h"

namespace Korvu
{

ControlWiring::ControlWiring (juce::Component& parentToUse, KorvuAudioProcessor& p, std::function<void()> handBack)
    : parent (parentToUse), processor (p), handBackKeys (std::move (handBack))
{
}

void ControlWiring::keepOffTheKeys (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

void ControlWiring::addTextButton (juce::Button& button, const juce::String& componentId, const juce::String& tooltip)
{
    addHiddenTextButton (button, componentId, tooltip);
    button.setVisible (true);
}

void ControlWiring::addHiddenTextButton (juce::Button& button, const juce::String& componentId, const juce::String& tooltip)
{
    if (componentId.isNotEmpty())
        button.setComponentID (componentId);
    if (tooltip.isNotEmpty())
        button.setTooltip (tooltip);
    keepOffTheKeys (button);
    parent.addChildComponent (button);
}

void ControlWiring::addComboBox (juce::ComboBox& box, SettingId setting, std::function<void (int)> onChoose)
{
    const auto& row = Settings::info (setting);
    const auto labels = Settings::itemLabels (row);
    // Item ids start at 1 because JUCE uses 0 for no selection.
    for (int i = 0; i < (int) labels.size(); ++i)
        box.addItem (labels[(size_t) i], i + 1);
    showSetting (processor, box, setting);
    keepOffTheKeys (box);
    box.onChange = [this, &box, setting, onChoose, minimum = (int) row.minimum]
    {
        processor.beginSettingGesture (setting);
        // Reverses the mapping in showSetting: with a minimum of -2, the value 1 is shown as id 4,
        // and 4 - 1 - 2 gives 1 again. The change has to fall between the begin and end calls to
        // count as part of the gesture.
        onChoose (box.getSelectedId() - 1 + minimum);
        processor.endSettingGesture (setting);
        handBackKeys();
    };
    parent.addAndMakeVisible (box);
}

void ControlWiring::addKnob (juce::Slider& knob, const juce::String& componentId, SettingId setting)
{
    const auto& row = Settings::info (setting);
    knob.setComponentID (componentId);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (row.minimum, row.maximum, 0.01);
    knob.setValue (processor.getDocument().settings().get (setting), juce::dontSendNotification);
    keepOffTheKeys (knob);
    knob.onDragStart = [this, setting] { processor.beginSettingGesture (setting); };
    knob.onDragEnd = [this, setting]
    {
        processor.endSettingGesture (setting);
        handBackKeys();
    };
    parent.addAndMakeVisible (knob);
}

void ControlWiring::showSetting (const KorvuAudioProcessor& processor, juce::ComboBox& box, SettingId setting)
{
    box.setSelectedId ((int) processor.getDocument().settings().get (setting) - (int) Settings::info (setting).minimum + 1, juce::dontSendNotification);
}

void ControlWiring::showSetting (const KorvuAudioProcessor& processor, juce::Slider& knob, SettingId setting)
{
    if (! knob.isMouseButtonDown())
        knob.setValue (processor.getDocument().settings().get (setting), juce::dontSendNotification);
}

void ControlWiring::bufferEveryChild (juce::Component& parent)
{
    // Reaches only the direct children present now, so call it after the last control has been
    // added.
    for (auto* child : parent.getChildren())
        child->setBufferedToImage (true);
}

} // namespace Korvu
