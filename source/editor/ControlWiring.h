#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

namespace Korvu
{

/**
    How the parts of the window put up their controls: none takes the keys
    from the chord keys, a menu pick or a knob drag is one gesture on its host
    parameter, and each hands the keys back to the window when done.
*/
class ControlWiring
{
public:
    /** handBackKeys is called after each use of a control. */
    ControlWiring (juce::Component& parent, KorvuAudioProcessor& processor, std::function<void()> handBackKeys);

    void addTextButton (juce::Button& button, const juce::String& componentId, const juce::String& tooltip);
    /** A button shown only at times; hidden to begin with. */
    void addHiddenTextButton (juce::Button& button, const juce::String& componentId, const juce::String& tooltip);
    /** A menu of a setting's items; a pick is one gesture on its host parameter, if it has one. */
    void addComboBox (juce::ComboBox& box, SettingId setting, std::function<void (int)> onChoose);
    /** A knob over a setting's range; a drag is one gesture on its host parameter, if it has one. */
    void addKnob (juce::Slider& knob, const juce::String& componentId, SettingId setting);

    /** The box shows the processor's value of its setting. */
    static void showSetting (const KorvuAudioProcessor& processor, juce::ComboBox& box, SettingId setting);
    /** The knob shows the processor's value, unless the user holds it: their hand wins over a stale read. */
    static void showSetting (const KorvuAudioProcessor& processor, juce::Slider& knob, SettingId setting);

    /** A control is drawn again only when it changes itself; a repaint of the
        window around it (the playhead passing, say) just copies its image. */
    static void bufferEveryChild (juce::Component& parent);

private:
    static void keepOffTheKeys (juce::Component& control);

    juce::Component& parent;
    KorvuAudioProcessor& processor;
    std::function<void()> handBackKeys;
};

/** One number for what a part draws that can change behind its back: when it changes, the window is drawn again. */
inline std::uint64_t lookSignatureOf (std::initializer_list<std::int64_t> values)
{
    std::uint64_t signature = 14695981039346656037ull;
    for (const auto value : values)
        signature = (signature ^ (std::uint64_t) value) * 1099511628211ull;
    return signature;
}

/** A pick that changes something, then lets the window show what the change did. */
inline std::function<void (int)> thenDo (std::function<void (int)> change, std::function<void()> after)
{
    return [change = std::move (change), after = std::move (after)] (int value)
    {
        change (value);
        after();
    };
}

/** Finds a control by its member name in a part's table. */
inline juce::Component* findNamed (const juce::String& name, std::initializer_list<std::pair<const char*, juce::Component*>> controls)
{
    for (const auto& [controlName, component] : controls)
        if (name == controlName)
            return component;
    return nullptr;
}

} // namespace Korvu
