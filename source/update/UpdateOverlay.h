#pragma once

#include "update/UpdateService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace Korvu
{

/**
    The panel inside the editor through which the user checks for an update,
    reads the release notes, downloads the installer and opens it.

    It covers the whole editor with a dark veil and shows a centred card
    whose body and up to three buttons depend on the state. It only drives
    the shared UpdateService and shows its results: hiding the panel
    never stops the service's work, so a running download goes on and
    reopening shows its progress.

    Downloads report to the service, not to the panel that started them:
    every panel, shown or hidden and also one made after its window was
    closed and opened again, follows the service's download and comes up
    when it ends. The first to see the end acts on it (opens the installer,
    removes an unverified one); any other only shows how it ended.

    An installer is opened only when its SHA-512 matched the checksum of the
    release manifest; anything else is deleted and the user is sent to the
    website instead.
*/
class KorvuUpdateOverlay : public juce::Component,
                           private juce::Timer
{
public:
    enum class OverlayState
    {
        Checking = 0,
        UpToDate = 1,
        UpdateAvailable = 2,
        Downloading = 3,
        InstallerLaunched = 4,
        Failed = 5
    };

    /** What the overlay asks of the operating system; tests replace them. */
    struct SystemActions
    {
        std::function<void (const juce::URL&)> openInBrowser;
        std::function<void (const juce::File&)> openInstaller;
        std::function<void (const juce::File&)> revealFile;
        std::function<void()> quitApplication;

        static SystemActions defaults();
    };

    static constexpr float kCardMaxWidth = 452.0f;
    static constexpr float kCardHeight = 196.0f;

    KorvuUpdateOverlay (oskel::UpdateService& service, bool standalone, SystemActions actions = SystemActions::defaults());
    ~KorvuUpdateOverlay() override;

    //==============================================================================
    /** Shows the overlay and runs a check, or shows the running download. */
    void openAndCheck();
    /** Shows the overlay at the release the service knows of; checks when it knows of none. */
    void openInstallPrompt();
    /** Starts downloading the installer. */
    void beginDirectDownload();
    /** What button 0, 1 or 2 of the current state does; buttons the state does not draw do nothing. */
    void handleButtonClick (int index);
    /** Stops the animation and hides; the service's work goes on. */
    void hide();

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================
    OverlayState getState() const noexcept { return state; }
    const juce::String& getErrorMessage() const noexcept { return errorMessage; }
    const juce::String& getInstallerPath() const noexcept { return installerPath; }
    int getHoveredButton() const noexcept { return hoveredButton; }

    /** The card, centred in an overlay of the given size. */
    static juce::Rectangle<float> getCardBounds (float overlayWidth, float overlayHeight);
    /** Button 0, 1 or 2 of the card, whether the current state draws it or not. */
    juce::Rectangle<float> getButtonBounds (int index) const;
    /** The three button labels of a state; an empty label means no button. */
    std::array<juce::String, 3> getButtonLabels() const;
    /** The drawn button at a point, or -1. */
    int findButtonAt (juce::Point<float> position) const;

    /** A progress of 0..1 as a whole percentage: nearest integer, halves up, clamped to 0..100. */
    static int getDownloadPercent (float progress);
    /** "42%  (3.1 MB / 7.4 MB)", "0%  (12.3 MB)" when the size is unknown, or just "0%". */
    static juce::String getDownloadStatusText (float progress, std::int64_t receivedBytes, std::int64_t totalBytes);

private:
    void timerCallback() override;
    void showInFront();
    /** Enters Checking and asks the service; its answer arrives in handleCheckResult. */
    void startCheck();
    void handleCheckResult (const oskel::UpdateService::UpdateCheckResult& result);
    /** Takes over a download that has ended, if it has: acts on it or shows how it ended. True if it did. */
    bool followDownload();
    /** Shows how a download ended; `act` opens the verified installer or removes an unverified one. */
    void showDownloadResult (const oskel::UpdateService::InstallerDownloadResult& result, bool act);
    void openDownloadPageAndHide();

    // Painting.
    void paintHeader (juce::Graphics& g, juce::Rectangle<float> card);
    void paintBody (juce::Graphics& g, juce::Rectangle<float> card);
    void drawButtonRow (juce::Graphics& g, const std::array<juce::String, 3>& labels);
    void drawProgressBar (juce::Graphics& g, juce::Rectangle<float> area, float progress);
    juce::String apiHostName() const;

    oskel::UpdateService& service;
    const bool standalone;
    const SystemActions actions;

    OverlayState state = OverlayState::Checking;
    juce::String errorMessage;
    juce::String installerPath;
    int hoveredButton = -1;
    float spinnerPhase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvuUpdateOverlay)
};

} // namespace Korvu
