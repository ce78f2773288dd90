/*
 * Keeps the window scale as one double in an XML settings file. Both writing and reading pass
 * through the same limit, so a value edited by hand cannot push the window out of range.
 */
#include "editor/WindowScale.h"

namespace Korvu
{
namespace
{
    constexpr const char* kScaleKey = "windowScale";

    juce::PropertiesFile::Options fileOptions()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1;  // saved as each choice is made
        return options;
    }
} // namespace

WindowScale::WindowScale (const juce::File& settingsFolder)
    : settings (settingsFolder.getChildFile ("Window.settings"), fileOptions())
{
}

float WindowScale::getRemembered() const
{
    const double stored = settings.getDoubleValue (kScaleKey, 1.0);
    // NaN, infinity, zero and negatives become 1, while a stored 5.0 becomes 2.0.
    return std::isfinite (stored) && stored > 0.0 ? limit ((float) stored) : 1.0f;
}

void WindowScale::remember (float scale)
{
    settings.setValue (kScaleKey, (double) limit (scale));
    // The -1 above turns off timed saving, so this call puts the choice on disk at once.
    settings.saveIfNeeded();
}

float WindowScale::limit (float scale) noexcept
{
    return juce::jlimit (kSmallest, kLargest, scale);
}

} // namespace Korvu
