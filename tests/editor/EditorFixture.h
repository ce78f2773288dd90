#pragma once

#include "UpdateTestSupport.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace KorvuTest
{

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
