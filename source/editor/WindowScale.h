#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace Korvu
{

/** The sizes the window comes in, as scales of the 1140 x 660 layout, and the
    user's choice among them, kept in a settings file of the user's own (not
    in the plug-in state: one choice for every project and host). */
class WindowScale
{
public:
    static constexpr std::array<float, 5> kChoices { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };
    static constexpr float kSmallest = 0.75f;
    static constexpr float kLargest = 2.0f;

    /** Remembers the choice in "Window.settings" in the given folder. */
    explicit WindowScale (const juce::File& settingsFolder);

    /** The scale last chosen, 1 when none was or the file holds nonsense. */
    float getRemembered() const;
    void remember (float scale);

    /** A scale dragged to by hand, kept within the smallest and largest choice. */
    static float limit (float scale) noexcept;

private:
    juce::PropertiesFile settings;
};

} // namespace Korvu
