/*
 * Drives the update overlay against a real UpdateService that talks to a loopback HTTP server,
 * with the operating system replaced by callbacks that only write to a log. A typical test scripts
 * the server's reply or hands the service a release, builds the overlay, opens it, clicks a button
 * by index and pumps the message loop until overlay and service are both at rest. The service owns
 * checks and downloads and the overlay only shows them, so cards can be closed, reopened or
 * doubled while one download runs. Because of that, an overlay goes before its service, and
 * pending messages are drained afterwards.
 */
#include "UpdateTestSupport.h"
#include "update/Sha512.h"
#include "update/UpdateOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using Korvu::KorvuUpdateOverlay;
using oskel::UpdateService;
using State = KorvuUpdateOverlay::OverlayState;
using KorvuTest::LoopbackHttpServer;

namespace
{
/** What the overlay asked of the operating system. */
struct SystemLog
{
    // Full addresses including their query parameters, in the order in which they were requested.
    juce::StringArray browserPages;
    std::vector<juce::File> openedInstallers, revealedFiles;
    int quitRequests = 0;
};

/** An overlay over a 1140 x 660 window, driving a service that talks to a loopback server. */
class UpdateOverlayTest : public ::testing::Test
{
protected:
    // Also called by hand at the start of each row in the table tests, so it has to work
    // repeatedly: the service is replaced, while the server and the window carry on. Callers drop
    // the overlay first because it was built on the old service.
    void SetUp() override
    {
        ASSERT_TRUE (server.isListening());
        // With the startup refresh off, the server sees only requests that the test itself causes,
        // which the request counts below depend on.
        service = std::make_unique<UpdateService> (KorvuTest::loopbackSettings (server), root.get(), UpdateService::StartupRefresh::disabled);
        // At this size the card covers x 344 to 796 and y 232 to 428, which leaves room beside it
        // for the mouse tests.
        window.setSize (1140, 660);
    }

    void TearDown() override
    {
        // The overlay was constructed on *service and must not outlive it. Draining comes last so
        // that messages posted by either of them are delivered while JUCE is still initialised.
        overlay.reset();
        service.reset();
        KorvuTest::drainMessages();
    }

    // Each callback holds its own shared pointer to the log that is current at this moment. An
    // overlay therefore keeps writing to that log even if the fixture gets a new one, so a test
    // that wants fresh counts replaces the log before it calls makeOverlay.
    KorvuUpdateOverlay::SystemActions loggedActions() const
    {
        KorvuUpdateOverlay::SystemActions actions;
        actions.openInBrowser = [log = log] (const juce::URL& url) { log->browserPages.add (url.toString (true)); };
        actions.openInstaller = [log = log] (const juce::File& f) { log->openedInstallers.push_back (f); };
        actions.revealFile = [log = log] (const juce::File& f) { log->revealedFiles.push_back (f); };
        actions.quitApplication = [log = log] { ++log->quitRequests; };
        return actions;
    }

    // Replaces the overlay held by the fixture. The returned reference dies with the next call or
    // reset, unless the test has moved the pointer elsewhere first.
    KorvuUpdateOverlay& makeOverlay (bool standalone)
    {
        overlay = std::make_unique<KorvuUpdateOverlay> (*service, standalone, loggedActions());
        // addChildComponent leaves the child hidden, so a later isVisible() tells that the overlay
        // has shown itself.
        window.addChildComponent (*overlay);
        overlay->setBounds (window.getLocalBounds());
        return *overlay;
    }

    // Hands the manifest straight to the service without any HTTP request, so the server's request
    // list stays empty. An empty checksum stands for a release that cannot be verified.
    void announceRelease (const juce::String& version, const juce::String& installerChecksum = {})
    {
        // Reference counted: the var built in the last line takes it over, so nothing deletes it
        // here.
        auto* manifest = new juce::DynamicObject();
        manifest->setProperty ("latest_version", version);
        manifest->setProperty ("latest_build", 50);
        manifest->setProperty ("installer_pkg_url_mac", server.address ("/files/korvu.pkg"));
        manifest->setProperty ("sha512_pkg_mac", installerChecksum);
        service->updateVersionInfoFromResponse (juce::var (manifest));
    }

    /** Serves an installer and announces release 2.0.0 with it, with or without its checksum. */
    void releaseInstaller (bool withChecksum)
    {
        // Longer than the 70000 at which some tests pause the reply, so such a pause falls in the
        // middle of the download.
        const auto bytes = KorvuTest::randomBytes (100000, 7);
        LoopbackHttpServer::Reply reply;
        reply.body = bytes;
        server.setReply ("/files/korvu.pkg", reply);
        // The digest is computed from the very bytes the server will send, so an undisturbed
        // download matches it.
        announceRelease ("2.0.0", withChecksum ? oskel::Sha512::hexDigestOf (bytes.data(), bytes.size()) : juce::String());
    }

    // Waits for the state and for an idle service together, since either can be reached before the
    // other. Returns false if that doesn't happen in time. It looks at the fixture's current
    // overlay, so it is of no use for one that was moved out.
    bool settles (State expected)
    {
        return KorvuTest::pumpMessagesUntil ([&] { return overlay->getState() == expected && ! service->isDownloadInProgress()
                                                          && ! service->isCheckInProgress(); });
    }

    // Builds a single click without a drag, in the overlay's own coordinates, to be passed
    // directly to its mouse handlers. No native window or real pointer is involved.
    juce::MouseEvent mouseAt (juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, overlay.get(), overlay.get(), now, position, now, 1, false);
    }

    // Bounds exist for an index even while the state draws no button there, which lets tests click
    // and hover on the empty place.
    juce::Point<float> centreOfButton (int index) const { return overlay->getButtonBounds (index).getCentre(); }

    // Declared first and so destroyed last: the components below need JUCE initialised for their
    // whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    KorvuTest::ScopedTempFolder root;
    LoopbackHttpServer server;
    std::unique_ptr<UpdateService> service;
    juce::Component window;
    std::unique_ptr<KorvuUpdateOverlay> overlay;
    // Shared with the callbacks of the overlays, which may still hold an earlier log after this
    // one is replaced.
    std::shared_ptr<SystemLog> log = std::make_shared<SystemLog>();
};

//==============================================================================
TEST (UpdateOverlayGeometry, CardIsAtMost452WideAndButtonsShareItsInnerWidth)
{
    struct Case
    {
        float overlayWidth, cardWidth, cardX, buttonWidth;
    };

    // An overlay 400 wide leaves 20 on either side, giving a card of 360. At 1000 the limit of 452
    // applies and the card is centred: (1000 - 452) / 2 = 274. Taking 68 off the card before
    // dividing by three gives (452 - 68) / 3 = 128 for a button.
    for (const auto& c : { Case { 400.0f, 360.0f, 20.0f, 292.0f / 3.0f }, Case { 1000.0f, 452.0f, 274.0f, 128.0f },
                           Case { 1140.0f, 452.0f, 344.0f, 128.0f } })
    {
        const auto card = KorvuUpdateOverlay::getCardBounds (c.overlayWidth, 660.0f);
        EXPECT_FLOAT_EQ (card.getWidth(), c.cardWidth) << c.overlayWidth;
        EXPECT_FLOAT_EQ (card.getX(), c.cardX) << c.overlayWidth;
        // Centred vertically as well: (660 - 196) / 2 = 232, whatever the width.
        EXPECT_FLOAT_EQ (card.getY(), 232.0f);
        EXPECT_FLOAT_EQ (card.getHeight(), 196.0f);
        EXPECT_FLOAT_EQ ((card.getWidth() - 68.0f) / 3.0f, c.buttonWidth) << c.overlayWidth;
    }
}

TEST (UpdateOverlayText, DownloadStatusShowsRoundedPercentAndMegabytes)
{
    // The cast cuts off the fraction, so 12.3 becomes 12897484 bytes instead of 12897484.8. That
    // is far too little to alter the single decimal shown.
    const auto mb = [] (double megabytes) { return (std::int64_t) (megabytes * 1048576.0); };

    struct Case
    {
        float progress;
        std::int64_t received, total;
        const char* expected;
    };

    // Without received bytes the brackets disappear, and without a total only the received amount
    // is shown. Percentages round to the nearest whole number with halves going up: 0.004 gives 0,
    // and 0.125 is 12.5 and gives 13.
    for (const auto& c : { Case { 0.004f, 0, 0, "0%" },
                           Case { 0.0f, mb (12.3), 0, "0%  (12.3 MB)" },
                           Case { 0.5f, mb (3.1), mb (6.2), "50%  (3.1 MB / 6.2 MB)" },
                           Case { 0.125f, mb (1.0), mb (8.0), "13%  (1.0 MB / 8.0 MB)" },
                           Case { 1.0f, mb (8.0), mb (8.0), "100%  (8.0 MB / 8.0 MB)" } })
        EXPECT_EQ (KorvuUpdateOverlay::getDownloadStatusText (c.progress, c.received, c.total), juce::String (c.expected));

    // Progress outside 0 to 1 is clamped before display, while 0.994 is 99.4 and rounds down to
    // 99.
    EXPECT_EQ (KorvuUpdateOverlay::getDownloadPercent (1.7f), 100);
    EXPECT_EQ (KorvuUpdateOverlay::getDownloadPercent (-0.2f), 0);
    EXPECT_EQ (KorvuUpdateOverlay::getDownloadPercent (0.994f), 99);
}

//==============================================================================
TEST_F (UpdateOverlayTest, ManualCheckLandsInTheStateItsResultCallsFor)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        bool updateAlreadyKnown;
        State expected;
    };

    // The installed release is 1.0.0 build 37, so 1.0.1 is newer and build 37 is the same. The
    // last two rows send the same failure: it shows as an error only if no update is known,
    // otherwise the card falls back to offering the known one.
    const Case cases[] {
        { "newer release", 200, R"({"ok": true, "latest_version": "1.0.1"})", false, State::UpdateAvailable },
        { "same release", 200, R"({"ok": true, "latest_version": "1.0.0", "latest_build": 37})", false, State::UpToDate },
        { "server error", 500, "oops", false, State::Failed },
        { "server error, update known", 500, "oops", true, State::UpdateAvailable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Overlay before service, then the messages they left behind, then the folder. A release
        // saved there by an earlier row would otherwise be loaded by the next service and count as
        // already known.
        overlay.reset();
        service.reset();
        KorvuTest::drainMessages();
        root.get().deleteRecursively();
        root.get().createDirectory();
        SetUp();
        if (c.updateAlreadyKnown)
            announceRelease ("1.4.0");

        LoopbackHttpServer::Reply reply;
        reply.status = c.status;
        reply.body = c.body;
        // The reply has to be in place before openAndCheck, which starts the request.
        server.setReply (KorvuTest::manifestPath().toStdString(), reply);

        auto& panel = makeOverlay (false);
        panel.openAndCheck();
        EXPECT_TRUE (panel.isVisible());
        // No message has been pumped yet, so the overlay must enter this state inside the call and
        // not when the answer arrives.
        EXPECT_EQ (panel.getState(), State::Checking);
        // An empty label means that no button is drawn in that place. The remaining button keeps
        // its index, so CLOSE is still number 2.
        EXPECT_EQ (panel.getButtonLabels(), (std::array<juce::String, 3> { "", "", "CLOSE" }));

        ASSERT_TRUE (settles (c.expected));
        EXPECT_TRUE (panel.isVisible());
    }
}

TEST_F (UpdateOverlayTest, FailedCheckShowsTheServiceMessageAndOffersTheWebsite)
{
    LoopbackHttpServer::Reply failure;
    failure.status = 500;
    failure.body = "down";
    server.setReply (KorvuTest::manifestPath().toStdString(), failure);
    auto& panel = makeOverlay (false);
    panel.openAndCheck();
    ASSERT_TRUE (settles (State::Failed));

    // The host in the message and in the button label is the one of the configured address, here
    // the loopback server.
    EXPECT_EQ (panel.getErrorMessage(), "Could not reach 127.0.0.1. Check your internet or host firewall settings.");
    EXPECT_EQ (panel.getButtonLabels(), (std::array<juce::String, 3> { "RETRY", "OPEN 127.0.0.1", "CLOSE" }));

    panel.handleButtonClick (1);
    EXPECT_FALSE (panel.isVisible());
    // No manifest has been accepted, so this is still the default page of the service.
    EXPECT_EQ (log->browserPages, juce::StringArray (service->getUpdateDownloadUrl()));

    // RETRY checks again, and this time the server answers.
    panel.openAndCheck();
    // The failing reply stays installed for later requests, so the second check ends the same way.
    ASSERT_TRUE (settles (State::Failed));
    server.setJson (KorvuTest::manifestPath().toStdString(), R"({"ok": true, "latest_version": "1.0.0"})");
    panel.handleButtonClick (0);
    EXPECT_EQ (panel.getState(), State::Checking);
    // The old message goes as soon as the retry starts, so it can't be shown next to the running
    // check.
    EXPECT_TRUE (panel.getErrorMessage().isEmpty());
    ASSERT_TRUE (settles (State::UpToDate));
}

TEST_F (UpdateOverlayTest, InstallPromptShowsAKnownUpdateWithoutAskingTheServer)
{
    announceRelease ("1.3.0");
    auto& panel = makeOverlay (false);
    panel.openInstallPrompt();

    EXPECT_EQ (panel.getState(), State::UpdateAvailable);
    EXPECT_EQ (panel.getButtonLabels(), (std::array<juce::String, 3> { "DOWNLOAD & INSTALL", "OPEN IN BROWSER", "LATER" }));
    // Gives work that was posted to the message loop a chance to run before the request list is
    // examined.
    KorvuTest::drainMessages();
    EXPECT_TRUE (server.getRequests().empty());
}

//==============================================================================
TEST_F (UpdateOverlayTest, VerifiedInstallerIsOpenedAndTheStandaloneOffersToQuit)
{
    releaseInstaller (true);
    auto& panel = makeOverlay (true);
    panel.openInstallPrompt();
    // Button 0 is DOWNLOAD & INSTALL in this state. The labels change with the state, so the same
    // index means QUIT KORVU further down.
    panel.handleButtonClick (0);
    EXPECT_EQ (panel.getState(), State::Downloading);
    ASSERT_TRUE (settles (State::InstallerLaunched));

    const juce::File installer (panel.getInstallerPath());
    EXPECT_TRUE (installer.existsAsFile());
    // Must stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_EQ (log->openedInstallers.size(), 1u);
    EXPECT_EQ (log->openedInstallers.front(), installer);
    EXPECT_EQ (panel.getButtonLabels(), (std::array<juce::String, 3> { "QUIT KORVU", "SHOW FILE", "CLOSE" }));

    panel.handleButtonClick (1);
    ASSERT_EQ (log->revealedFiles.size(), 1u);
    EXPECT_EQ (log->revealedFiles.front(), installer);
    EXPECT_TRUE (panel.isVisible()) << "revealing the file keeps the card";

    panel.handleButtonClick (0);
    // Quitting is only a request to the host callback, which counts it here, so the test process
    // goes on.
    EXPECT_EQ (log->quitRequests, 1);
}

TEST_F (UpdateOverlayTest, InThePlugInTheLaunchedInstallerCardHasNoThirdButtonAndDoneOnlyHides)
{
    releaseInstaller (true);
    auto& panel = makeOverlay (false);
    panel.openInstallPrompt();
    // Starts the same download as the first button, without going through a click.
    panel.beginDirectDownload();
    ASSERT_TRUE (settles (State::InstallerLaunched));

    EXPECT_EQ (panel.getButtonLabels(), (std::array<juce::String, 3> { "DONE", "SHOW FILE", "" }));
    // Place 2 has no label in this state, so clicking it must do nothing, not even hide the card.
    panel.handleButtonClick (2);
    EXPECT_TRUE (panel.isVisible());

    panel.handleButtonClick (0);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (log->quitRequests, 0);
}

TEST_F (UpdateOverlayTest, InstallerWithoutAMatchingChecksumIsNeverOpenedAndRemoved)
{
    // The download itself succeeds, but there is no checksum to compare it with. That counts as a
    // failed verification, not as permission to open the file.
    releaseInstaller (false);
    auto& panel = makeOverlay (true);
    panel.openInstallPrompt();
    panel.beginDirectDownload();
    ASSERT_TRUE (settles (State::Failed));

    EXPECT_TRUE (log->openedInstallers.empty());
    EXPECT_TRUE (panel.getInstallerPath().isEmpty());
    EXPECT_TRUE (panel.getErrorMessage().contains ("could not be verified"));
    // The rejected package must be gone from the disk, so that it can't be started by hand later.
    EXPECT_TRUE (service->getUpdatesDownloadDir().findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST_F (UpdateOverlayTest, CancelHidesAtOnceAndAReopenedCardShowsARunningDownload)
{
    releaseInstaller (true);
    // Holds the reply part way, which keeps the download running for as long as the test needs and
    // makes the steps below independent of timing.
    server.pauseNextReplyAfter (70000);
    auto& panel = makeOverlay (false);
    panel.openInstallPrompt();
    panel.beginDirectDownload();
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return server.isPaused(); }));

    // BACKGROUND hides the card; the download goes on and reopening shows it.
    panel.handleButtonClick (1);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (service->isDownloadInProgress());
    // Although this call normally starts a check, a running download takes precedence and its card
    // is shown.
    panel.openAndCheck();
    EXPECT_EQ (panel.getState(), State::Downloading);
    EXPECT_EQ (panel.getButtonLabels(), (std::array<juce::String, 3> { "", "BACKGROUND", "CANCEL" }));

    panel.handleButtonClick (2);
    EXPECT_FALSE (panel.isVisible());
    // The card hides at once, but the service needs a moment to stop its transfer, so the end is
    // waited for separately.
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isDownloadInProgress(); }));
    // Delivers any late completion message, which must neither bring the card back nor open the
    // installer.
    KorvuTest::drainMessages();

    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (log->openedInstallers.empty());
    // The one request is the installer itself.
    EXPECT_EQ (server.getRequests().size(), 1u) << "reopening during a download must not start a check";
}

TEST_F (UpdateOverlayTest, TheCardOfAReopenedWindowFollowsTheDownloadAndTheVerifiedInstallerOpensOnce)
{
    struct Case
    {
        const char* name;
        bool verified;
        bool firstWindowCloses;  // else a second window shows the same download
        // Used only together with a closed first window, since the download then ends with no
        // overlay to tell.
        bool finishesWhileClosed;
        State expected;
        size_t installersOpened;
    };
    // The count stays at 1 even when two cards follow the same download: only one of them may open
    // the file, though both must show that it was launched.
    const Case cases[] {
        { "window closed and reopened during the download", true, true, false, State::InstallerLaunched, 1 },
        { "download finished while no window was open", true, true, true, State::InstallerLaunched, 1 },
        { "two windows show the same download", true, false, false, State::InstallerLaunched, 1 },
        { "unverified installer, window reopened during the download", false, true, false, State::Failed, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        overlay.reset();
        service.reset();
        KorvuTest::drainMessages();
        root.get().deleteRecursively();
        root.get().createDirectory();
        // Has to happen before makeOverlay, whose callbacks take the pointer that is current then.
        // Each row thus counts from 0.
        log = std::make_shared<SystemLog>();
        SetUp();

        releaseInstaller (c.verified);
        server.pauseNextReplyAfter (70000);
        makeOverlay (true).openInstallPrompt();
        overlay->beginDirectDownload();
        ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return server.isPaused(); }));

        // Leaves the fixture's pointer empty, so the next makeOverlay does not destroy this
        // overlay. In the row with two windows it lives on beside the new one.
        auto first = std::move (overlay);
        if (c.firstWindowCloses)
            first.reset();  // the download goes on without a window

        if (c.finishesWhileClosed)
        {
            server.releasePause();
            ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isDownloadInProgress(); }));
            // Any completion message is used up here while no overlay exists, so the next one has
            // to learn the outcome from the service.
            KorvuTest::drainMessages();
        }

        // When the download has already finished, no open method is called afterwards. Creating
        // the overlay and pumping messages must then be enough to show the card and launch the
        // installer.
        auto& reopened = makeOverlay (true);
        if (! c.finishesWhileClosed)
        {
            // Done while the server still holds the reply, so Downloading can be observed for
            // certain before the rest is released.
            reopened.openAndCheck();
            EXPECT_EQ (reopened.getState(), State::Downloading);
            server.releasePause();
        }

        // Unlike settles(), this also waits for the first card if it still exists. The result is
        // kept so that a timeout can report the states of both cards.
        const auto settled = KorvuTest::pumpMessagesUntil ([&]
        {
            return ! service->isDownloadInProgress() && reopened.getState() == c.expected
                   && (first == nullptr || first->getState() == c.expected);
        }, 5000);
        EXPECT_TRUE (settled) << "the reopened card shows state " << (int) reopened.getState()
                              << (first != nullptr ? ", the first one " + juce::String ((int) first->getState()) : juce::String());
        EXPECT_TRUE (reopened.isVisible());
        EXPECT_EQ (log->openedInstallers.size(), c.installersOpened);
        if (c.expected == State::InstallerLaunched)
        {
            EXPECT_TRUE (juce::File (reopened.getInstallerPath()).existsAsFile());
        }
        else
        {
            EXPECT_TRUE (reopened.getErrorMessage().contains ("could not be verified")) << reopened.getErrorMessage();
            EXPECT_TRUE (service->getUpdatesDownloadDir().findChildFiles (juce::File::findFiles, false).isEmpty());
        }

        // Looking again (the card reopened, or a third window) never opens the installer again.
        KorvuUpdateOverlay third (*service, true, loggedActions());
        window.addChildComponent (third);
        third.openInstallPrompt();
        reopened.openInstallPrompt();
        // The condition is never met, so messages are pumped for the whole time and a second
        // launch would have the chance to show itself.
        KorvuTest::pumpMessagesUntil ([] { return false; }, 300);
        EXPECT_EQ (log->openedInstallers.size(), c.installersOpened);
        // These overlays go while the service is still alive; the third is detached from the
        // window and ends with the loop body.
        first.reset();
        window.removeChildComponent (&third);
        // Ends whatever the extra openings may have started, so that the next row replaces a
        // service at rest.
        service->cancelInstallerDownload();
        ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isDownloadInProgress() && ! service->isCheckInProgress(); }));
    }
}

//==============================================================================
TEST_F (UpdateOverlayTest, ClicksBesideTheCardCloseItExceptDuringADownloadAndEscapeAlwaysDoes)
{
    announceRelease ("1.3.0");
    auto& panel = makeOverlay (false);
    // Well outside the card, which begins at x 344 and y 232.
    const juce::Point<float> besideTheCard (30.0f, 30.0f);
    const auto insideTheCard = KorvuUpdateOverlay::getCardBounds (1140.0f, 660.0f).getCentre();

    panel.openInstallPrompt();
    panel.mouseDown (mouseAt (insideTheCard));
    EXPECT_TRUE (panel.isVisible());
    panel.mouseDown (mouseAt (besideTheCard));
    EXPECT_FALSE (panel.isVisible());

    // Release 2.0.0 takes the place of 1.3.0, this time with a package that the server can deliver
    // and a matching checksum.
    releaseInstaller (true);
    server.pauseNextReplyAfter (70000);
    panel.openInstallPrompt();
    // Goes through the overlay's own hit test, unlike handleButtonClick, so this also covers the
    // button positions.
    panel.mouseDown (mouseAt (centreOfButton (0)));
    EXPECT_EQ (panel.getState(), State::Downloading);
    panel.mouseDown (mouseAt (besideTheCard));
    EXPECT_TRUE (panel.isVisible());
    panel.mouseDown (mouseAt (centreOfButton (0)));  // not drawn while downloading
    EXPECT_TRUE (panel.isVisible());

    // Other keys are reported as handled although they do nothing, which keeps JUCE from passing
    // them on to the components behind the card.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (panel.isVisible());
    // Escape only hides the card. The download is still held by the server, which is why it is
    // cancelled below.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());

    service->cancelInstallerDownload();
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isDownloadInProgress(); }));
}

TEST_F (UpdateOverlayTest, HoverFollowsOnlyTheButtonsTheStateDraws)
{
    announceRelease ("1.3.0");
    auto& panel = makeOverlay (false);
    panel.openInstallPrompt();

    panel.mouseMove (mouseAt (centreOfButton (1)));
    EXPECT_EQ (panel.getHoveredButton(), 1);
    panel.mouseMove (mouseAt ({ 5.0f, 5.0f }));
    // -1 means that the pointer is over no button.
    EXPECT_EQ (panel.getHoveredButton(), -1);

    // Holds the manifest reply before its first byte, so the overlay stays in Checking while the
    // pointer moves.
    server.pauseNextReplyAfter (0);
    panel.openAndCheck();  // Checking draws only button 2
    // This place had a button in the previous state and still has bounds, so the hover must depend
    // on the state and not on the position alone.
    panel.mouseMove (mouseAt (centreOfButton (0)));
    EXPECT_EQ (panel.getHoveredButton(), -1);
    panel.mouseMove (mouseAt (centreOfButton (2)));
    EXPECT_EQ (panel.getHoveredButton(), 2);
    server.releasePause();
}

TEST_F (UpdateOverlayTest, OverlayClosedBeforeItsCheckAnswersIsLeftAlone)
{
    server.setJson (KorvuTest::manifestPath().toStdString(), R"({"ok": true, "latest_version": "1.0.1"})");
    server.pauseNextReplyAfter (0);
    makeOverlay (false).openAndCheck();
    // The request has reached the server and its answer is still owed, which is the moment at
    // which the overlay must disappear.
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return server.isPaused(); }));

    overlay.reset();
    server.releasePause();
    ASSERT_TRUE (KorvuTest::pumpMessagesUntil ([&] { return ! service->isCheckInProgress(); }));
    // Here the answer meets the destroyed overlay. A callback that kept a plain pointer to it
    // would touch freed memory at this point.
    KorvuTest::drainMessages();

    EXPECT_TRUE (service->isUpdateAvailable()) << "the check itself still completes";
}

TEST_F (UpdateOverlayTest, PaintingEveryStateCoversTheWindowWithTheVeil)
{
    releaseInstaller (true);
    auto& panel = makeOverlay (true);
    juce::Image image (juce::Image::ARGB, 1140, 660, true);
    // The veil has alpha 0xCC, which is 80 percent. Over white this leaves a red of about 0.2 *
    // 255 + 0.8 * 6 = 56 and a blue of about 58.
    const auto veiledWhite = juce::Colours::white.overlaidWith (juce::Colour (0xCC060609u));

    const auto paintOverWhite = [&]
    {
        // Starts from plain white each time, since a second veil over the first would darken the
        // corners below the expected colour.
        image.clear (image.getBounds(), juce::Colours::white);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    };
    const auto isVeiled = [&] (int x, int y)
    {
        const auto pixel = image.getPixelAt (x, y);
        // A difference of 2 allows for rounding in the blending. Green is left out because it
        // equals red in this colour.
        return std::abs (pixel.getRed() - veiledWhite.getRed()) <= 2 && std::abs (pixel.getBlue() - veiledWhite.getBlue()) <= 2;
    };

    const auto card = KorvuUpdateOverlay::getCardBounds (1140.0f, 660.0f);
    // The steps build on each other with the same panel: the prompt, the download painted before
    // any message is pumped, and the launched installer.
    for (const auto step : { 0, 1, 2 })
    {
        if (step == 0)
            panel.openInstallPrompt();
        else if (step == 1)
            panel.beginDirectDownload();
        else
            ASSERT_TRUE (settles (State::InstallerLaunched));

        paintOverWhite();
        EXPECT_TRUE (isVeiled (3, 3)) << step;
        EXPECT_TRUE (isVeiled (1136, 656)) << step;
        // A point at about (570, 332), inside the card, which must hide the veil there.
        EXPECT_FALSE (isVeiled ((int) card.getCentreX(), (int) card.getY() + 100)) << step;
    }
}
} // namespace
