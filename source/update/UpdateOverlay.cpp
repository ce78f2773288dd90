/*
 * Draws no pixels here but drives the update card: its states, buttons, focus and timer. Opening
 * the card reloads the service's data and then shows a finished download, a running one, a known
 * update or a new check. The timer keeps polling the service even while the card is hidden, so a
 * download that ends in the background brings the card back. The state member selects both the
 * button labels and what a click does, so those two switches must change together.
 */
#include "update/UpdateOverlay.h"

#include <cmath>

namespace Korvu
{
namespace
{
    constexpr int kTimerHz = 30;
    constexpr int kHiddenTimerHz = 5;  // a hidden card only watches for a download's end
    // At 30 ticks a second, one turn takes about 22 ticks, or three quarters of a second.
    constexpr float kSpinnerStep = 0.045f;

    juce::String hostNameOf (const juce::String& address)
    {
        return juce::URL (address).getDomain();
    }
} // namespace

//==============================================================================
KorvuUpdateOverlay::SystemActions KorvuUpdateOverlay::SystemActions::defaults()
{
    SystemActions a;
    a.openInBrowser = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    a.openInstaller = [] (const juce::File& file) { file.startAsProcess(); };
    a.revealFile = [] (const juce::File& file) { file.revealToUser(); };
    // Asks the application to quit rather than forcing it, so it can still finish its own shutdown
    // steps. Without a JUCE application object nothing happens.
    a.quitApplication = []
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };
    return a;
}

KorvuUpdateOverlay::KorvuUpdateOverlay (oskel::UpdateService& serviceToUse, bool isStandalone, SystemActions systemActions)
    : service (serviceToUse), standalone (isStandalone), actions (std::move (systemActions))
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    // Starts at once, before the card is first shown, so that a download begun from an earlier
    // window is noticed.
    startTimerHz (kHiddenTimerHz);
}

KorvuUpdateOverlay::~KorvuUpdateOverlay()
{
    stopTimer();
}

//==============================================================================
void KorvuUpdateOverlay::showInFront()
{
    // Must come first: a component can take the keyboard focus only while it is showing.
    setVisible (true);
    toFront (false);
    if (isShowing())
        grabKeyboardFocus();
    startTimerHz (kTimerHz);
}

void KorvuUpdateOverlay::hide()
{
    // Slowed down rather than stopped, because the hidden card still has to notice the end of a
    // download.
    startTimerHz (kHiddenTimerHz);
    setVisible (false);

    // Give the keys back to the editor, which plays chords from the keyboard.
    if (auto* parent = getParentComponent(); parent != nullptr && parent->isShowing() && parent->getWantsKeyboardFocus())
        parent->grabKeyboardFocus();
}

void KorvuUpdateOverlay::openAndCheck()
{
    service.reloadFromDisk();
    showInFront();

    // True means a result has already set the state, or hidden the card, so starting a check now
    // would overwrite it.
    if (followDownload())
        return;
    if (service.isDownloadInProgress())
        state = OverlayState::Downloading;
    else
        startCheck();

    repaint();
}

void KorvuUpdateOverlay::startCheck()
{
    state = OverlayState::Checking;
    errorMessage.clear();

    // The answer may come after the window has closed; the safe pointer is then null and the
    // result is dropped.
    juce::Component::SafePointer<KorvuUpdateOverlay> safeThis (this);
    service.checkForUpdatesNowAsync ([safeThis] (oskel::UpdateService::UpdateCheckResult result)
    {
        if (safeThis != nullptr)
            safeThis->handleCheckResult (result);
    });
}

void KorvuUpdateOverlay::handleCheckResult (const oskel::UpdateService::UpdateCheckResult& result)
{
    if (result.success)
    {
        state = result.updateAvailable ? OverlayState::UpdateAvailable : OverlayState::UpToDate;
    }
    else if (service.isUpdateAvailable())
    {
        // What an earlier check found is still worth offering.
        state = OverlayState::UpdateAvailable;
    }
    else
    {
        errorMessage = result.errorMessage;
        state = OverlayState::Failed;
    }

    repaint();
}

// Differs from openAndCheck() in offering an update that is already known without asking the
// server again.
void KorvuUpdateOverlay::openInstallPrompt()
{
    service.reloadFromDisk();
    showInFront();

    if (followDownload())
        return;
    if (service.isDownloadInProgress())
        state = OverlayState::Downloading;
    else if (service.isUpdateAvailable())
        state = OverlayState::UpdateAvailable;
    else
        startCheck();

    repaint();
}

void KorvuUpdateOverlay::beginDirectDownload()
{
    // Set before the service starts, because followDownload() shows a result handled by another
    // card only to a card in this state.
    state = OverlayState::Downloading;
    errorMessage.clear();
    repaint();

    // No callback: the download reports to the service, and whichever card is
    // there when it ends (this one, or one of a window opened since) takes it.
    service.startInstallerDownloadAsync ({});
}

// Shows a finished download if there is one for this card, and returns true when it did. Callers
// then leave the state alone. It returns false while a download runs, so they can show its
// progress instead.
bool KorvuUpdateOverlay::followDownload()
{
    if (service.isDownloadInProgress())
        return false;

    // The card that receives the result here is the one that acts on it by opening or deleting the
    // file.
    if (const auto result = service.takeFinishedDownloadToHandle())
    {
        showDownloadResult (*result, true);
        return true;
    }

    // Another card acted on it; this one only shows how it ended.
    if (state == OverlayState::Downloading && isVisible())
    {
        // Once a success or failure has been shown, the state is no longer Downloading, so later
        // timer ticks do not show it again.
        if (const auto result = service.getFinishedDownload())
        {
            showDownloadResult (*result, false);
            return true;
        }
    }

    return false;
}

// With act true the card opens a verified installer or deletes an unverified one; with act false
// it changes the display and leaves the file alone.
void KorvuUpdateOverlay::showDownloadResult (const oskel::UpdateService::InstallerDownloadResult& result, bool act)
{
    if (result.cancelled)
    {
        if (isVisible())
            hide();
        return;
    }

    // juce::File expects an absolute path, so anything else becomes an empty File, for which
    // existsAsFile() is false.
    const juce::File installer (result.success && juce::File::isAbsolutePath (result.installerPath) ? result.installerPath
                                                                                                       : juce::String());
    const juce::String unverified ("The downloaded installer could not be verified, so Korvu did not open it. "
                                   "Please download the update from the website.");

    // A card that only displays the result skips the existence test, because the acting card may
    // already have deleted the file.
    if (result.success && result.verified && (! act || installer.existsAsFile()))
    {
        installerPath = installer.getFullPathName();
        if (act)
            actions.openInstaller (installer);
        state = OverlayState::InstallerLaunched;
    }
    else if (result.success && (! act || installer.existsAsFile()))
    {
        // A file whose checksum nobody vouched for is never run.
        if (act)
            installer.deleteFile();
        errorMessage = unverified;
        state = OverlayState::Failed;
    }
    else
    {
        errorMessage = result.errorMessage;
        state = OverlayState::Failed;
    }

    // Also brings back a card that was hidden while the download ran.
    showInFront();
    repaint();
}

void KorvuUpdateOverlay::openDownloadPageAndHide()
{
    actions.openInBrowser (juce::URL (service.getUpdateDownloadUrl()));
    hide();
}

//==============================================================================
void KorvuUpdateOverlay::handleButtonClick (int index)
{
    // An empty label means that the button does not exist in this state, so the labels also decide
    // which clicks count.
    const auto labels = getButtonLabels();
    if (index < 0 || index > 2 || labels[(size_t) index].isEmpty())
        return;

    switch (state)
    {
        case OverlayState::Checking:
        case OverlayState::UpToDate:
            hide();
            break;

        case OverlayState::UpdateAvailable:
            if (index == 0)
                beginDirectDownload();
            else if (index == 1)
                openDownloadPageAndHide();
            else
                hide();
            break;

        case OverlayState::Downloading:
            // Both buttons hide the card, but only CANCEL stops the download; BACKGROUND lets it
            // run on.
            if (index == 2)
                service.cancelInstallerDownload();
            hide();
            break;

        case OverlayState::InstallerLaunched:
            if (index == 0)
            {
                if (standalone)
                    actions.quitApplication();
                else
                    hide();
            }
            else if (index == 1)
            {
                // The file may have been moved or deleted since the installer was opened, in which
                // case the click does nothing.
                if (const juce::File installer (installerPath); installerPath.isNotEmpty() && installer.existsAsFile())
                    actions.revealFile (installer);
            }
            else
            {
                hide();
            }
            break;

        case OverlayState::Failed:
            if (index == 0)
                openAndCheck();
            else if (index == 1)
                openDownloadPageAndHide();
            else
                hide();
            break;
    }
}

std::array<juce::String, 3> KorvuUpdateOverlay::getButtonLabels() const
{
    using Labels = std::array<juce::String, 3>;

    switch (state)
    {
        case OverlayState::Checking: return Labels { "", "", "CLOSE" };
        case OverlayState::UpToDate: return Labels { "DONE", "", "" };
        case OverlayState::UpdateAvailable: return Labels { "DOWNLOAD & INSTALL", "OPEN IN BROWSER", "LATER" };
        case OverlayState::Downloading: return Labels { "", "BACKGROUND", "CANCEL" };
        case OverlayState::InstallerLaunched:
            return standalone ? Labels { "QUIT KORVU", "SHOW FILE", "CLOSE" } : Labels { "DONE", "SHOW FILE", "" };
        case OverlayState::Failed:
            return Labels { "RETRY", "OPEN " + hostNameOf (service.getSettings().websiteUrl).toUpperCase(), "CLOSE" };
    }

    // Reached only if state holds none of the listed values; three empty labels mean no buttons.
    return {};
}

//==============================================================================
juce::Rectangle<float> KorvuUpdateOverlay::getCardBounds (float overlayWidth, float overlayHeight)
{
    // Keeps at least 20 units free on each side: an overlay 400 wide allows a card of 360, or
    // kCardMaxWidth if that is less.
    const auto width = juce::jmin (overlayWidth - 40.0f, kCardMaxWidth);
    return { (overlayWidth - width) / 2.0f, (overlayHeight - kCardHeight) / 2.0f, width, kCardHeight };
}

juce::Rectangle<float> KorvuUpdateOverlay::getButtonBounds (int index) const
{
    const auto card = getCardBounds ((float) getWidth(), (float) getHeight());
    // The 48 is a 24 margin on both sides and the 20 is two gaps of 10. A card 428 wide gives
    // buttons of 120 at offsets 24, 154 and 284, the last ending 24 before the edge.
    const auto buttonWidth = (card.getWidth() - 48.0f - 20.0f) / 3.0f;
    return { card.getX() + 24.0f + (float) index * (buttonWidth + 10.0f), card.getY() + 150.0f, buttonWidth, 30.0f };
}

int KorvuUpdateOverlay::findButtonAt (juce::Point<float> position) const
{
    const auto labels = getButtonLabels();
    for (int i = 0; i < 3; ++i)
        if (labels[(size_t) i].isNotEmpty() && getButtonBounds (i).contains (position))
            return i;
    return -1;
}

void KorvuUpdateOverlay::mouseMove (const juce::MouseEvent& event)
{
    const auto hovered = findButtonAt (event.position);
    // Repaints when the hovered button changes, not on each mouse movement.
    if (hovered != hoveredButton)
    {
        hoveredButton = hovered;
        repaint();
    }
}

void KorvuUpdateOverlay::mouseExit (const juce::MouseEvent&)
{
    if (hoveredButton != -1)
    {
        hoveredButton = -1;
        repaint();
    }
}

void KorvuUpdateOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (const auto button = findButtonAt (event.position); button >= 0)
    {
        handleButtonClick (button);
        return;
    }

    // A click beside the card dismisses it, unless that would hide a download's progress.
    const auto card = getCardBounds ((float) getWidth(), (float) getHeight());
    if (! card.contains (event.position) && state != OverlayState::Downloading)
        hide();
}

bool KorvuUpdateOverlay::keyPressed (const juce::KeyPress& key)
{
    // Escape works in every state; during a download it hides the card without cancelling.
    if (key == juce::KeyPress::escapeKey)
        hide();
    return true;  // the editor underneath must not play chords while the card is up
}

void KorvuUpdateOverlay::timerCallback()
{
    // The order matters: followDownload() must run for a hidden card too, while the animation
    // below is for a visible one.
    if (followDownload() || ! isVisible())
        return;

    spinnerPhase += kSpinnerStep;
    // Subtracting 1 instead of setting 0 keeps the remainder, so the spin stays even: 0.99 moves
    // on to 0.035.
    if (spinnerPhase >= 1.0f)
        spinnerPhase -= 1.0f;

    if (state == OverlayState::Checking || state == OverlayState::Downloading)
        repaint();
}

//==============================================================================
int KorvuUpdateOverlay::getDownloadPercent (float progress)
{
    // Rounds to the nearest whole number, so 0.456 gives 46, and the limit then keeps odd input
    // within 0 to 100.
    const auto percent = (int) std::lround ((double) progress * 100.0);
    return juce::jlimit (0, 100, percent);
}

// Half of a 10485760-byte file reads "50%  (5.0 MB / 10.0 MB)". With an unknown total only the
// received amount follows the percentage, and before the first byte the percentage stands alone.
juce::String KorvuUpdateOverlay::getDownloadStatusText (float progress, std::int64_t receivedBytes, std::int64_t totalBytes)
{
    const auto megabytes = [] (std::int64_t bytes) { return juce::String ((double) bytes / 1048576.0, 1) + " MB"; };

    auto text = juce::String (getDownloadPercent (progress)) + "%";
    if (totalBytes > 0)
        text << "  (" << megabytes (receivedBytes) << " / " << megabytes (totalBytes) << ")";
    else if (receivedBytes > 0)
        text << "  (" << megabytes (receivedBytes) << ")";
    return text;
}

juce::String KorvuUpdateOverlay::apiHostName() const
{
    return hostNameOf (service.getSettings().apiBaseUrl);
}

} // namespace Korvu
