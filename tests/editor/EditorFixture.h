#pragma once

#include "UpdateTestSupport.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace KorvuTest
{

/** The mouse on one component, its events built as the framework delivers them:
    positions in the component's coordinates, the time of the press carried on. */
class Pointer
{
public:
    explicit Pointer (juce::Component& c) : target (c) {}

    void moveTo (juce::Point<float> at) { target.mouseMove (event (at, {}, juce::Time::getCurrentTime())); }
    void leave() { target.mouseExit (event (lastPosition, {}, juce::Time::getCurrentTime())); }

    void press (juce::Point<float> at, bool rightButton = false)
    {
        downAt = at;
        downTime = juce::Time::getCurrentTime();
        buttons = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        target.mouseDown (event (at, buttons, downTime));
    }
    void dragTo (juce::Point<float> at) { target.mouseDrag (event (at, buttons, juce::Time::getCurrentTime())); }
    /** Lets go, this long after the press. */
    void release (int heldForMs = 0)
    {
        target.mouseUp (event (lastPosition, {}, downTime + juce::RelativeTime::milliseconds (heldForMs)));
    }

    /** The wheel turned; with Ctrl held it zooms. */
    void wheel (juce::Point<float> at, float deltaY, bool withCtrl = false)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        target.mouseWheelMove (event (at, withCtrl ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys(), juce::Time::getCurrentTime()), details);
    }

private:
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, juce::Time when)
    {
        lastPosition = at;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, when, downAt, downTime, 1, false);
    }

    juce::Component& target;
    juce::Point<float> downAt, lastPosition;
    juce::Time downTime;
    juce::ModifierKeys buttons;
};

/** A processor and its editor, headless: the editor is never put on the desktop. */
class EditorFixture : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    KorvuTest::IsolatedSharedUpdates updates;
    Korvu::KorvuAudioProcessor processor;
    std::unique_ptr<Korvu::KorvuAudioProcessorEditor> pluginEditor;
    Korvu::KorvuPanel* editor = nullptr;  // what the window shows, at the layout's own size

    void SetUp() override
    {
        pluginEditor = std::make_unique<Korvu::KorvuAudioProcessorEditor> (processor);
        editor = &pluginEditor->getPanel();
    }
    void TearDown() override
    {
        editor = nullptr;
        pluginEditor.reset();
    }

    Korvu::ChordTimelineComponent& timeline() { return editor->getTimeline(); }
    const std::vector<Korvu::ChordTimelineComponent::CardLayout>& cards() { return timeline().getCardLayouts(); }
    /** A card's bounds in the panel's coordinates. */
    juce::Rectangle<float> cardInPanel (size_t index) { return cards()[index].cardBounds + timeline().getPosition().toFloat(); }

    juce::Component& control (const char* name)
    {
        auto* component = editor->findControl (name);
        EXPECT_NE (component, nullptr) << name;
        return *component;
    }

    juce::Button& button (const char* name) { return dynamic_cast<juce::Button&> (control (name)); }
    juce::ComboBox& comboBox (const char* name) { return dynamic_cast<juce::ComboBox&> (control (name)); }
    juce::Slider& slider (const char* name) { return dynamic_cast<juce::Slider&> (control (name)); }

    /** What a click does, synchronously (the framework delivers real clicks asynchronously). */
    static void click (juce::Button& target)
    {
        if (! target.isEnabled())
            return;
        if (target.getClickingTogglesState())
            target.setToggleState (! target.getToggleState(), juce::dontSendNotification);
        if (target.onClick != nullptr)
            target.onClick();
    }

    /** A phrase of one chord per bar, so card positions are predictable. */
    void useOneSlotPerBar (int bars)
    {
        processor.getDocument().setSetting (Korvu::SettingId::phrasing, Korvu::PhrasingMode::Simple);
        processor.getDocument().setSetting (Korvu::SettingId::lengthBars, bars);
        processor.getDocument().generateNewPhrase (99u);
        editor->refreshSnapshots();
    }
};

} // namespace KorvuTest
