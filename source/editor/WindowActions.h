#pragma once

namespace Korvu
{

/** What a part of the window asks of the window around it. */
class WindowActions
{
public:
    /** A control was used: the window takes the keys back, so the chord keys keep working. */
    virtual void handBackKeys() = 0;
    /** The progression or its performance changed: every part shows the new one. */
    virtual void progressionChanged() = 0;
    /** A new phrase from the current settings. */
    virtual void regenerate() = 0;
    /** Something only a whole repaint shows has changed. */
    virtual void redrawWindow() = 0;
    /** A part moved its controls: the chrome under them is drawn again. */
    virtual void layoutChanged() = 0;
    /** Recording started or stopped: the take's controls follow. */
    virtual void recordingChanged() = 0;
    virtual void openAudioSettings() = 0;
    virtual void showSettingsMenu() = 0;
    virtual void exportMidiWithDialog() = 0;

protected:
    ~WindowActions() = default;
};

} // namespace Korvu
