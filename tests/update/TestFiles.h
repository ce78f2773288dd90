#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace KorvuTest
{

/** A fresh folder in the temporary directory, deleted with everything in it. */
class ScopedTempFolder
{
public:
    ScopedTempFolder()
        // A random name: CTest runs test processes side by side.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("korvu-update-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }

    ~ScopedTempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempFolder)
};

/** Reproducible pseudo-random bytes. */
inline std::string randomBytes (size_t size, juce::int64 seed)
{
    juce::Random random (seed);
    std::string bytes (size, '\0');
    for (auto& b : bytes)
        b = (char) random.nextInt (256);
    return bytes;
}

} // namespace KorvuTest
