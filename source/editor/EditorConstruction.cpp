#include "editor/KorvuPanel.h"

#include "app/WindowStyle.h"

namespace Korvu
{
namespace
{
    bool isStandalone (const juce::AudioProcessor& processor)
    {
        return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    }
} // namespace

KorvuPanel::KorvuPanel (KorvuAudioProcessor& p, oskel::UpdateService& updates)
    : processor (p),
      updateService (updates),
      header (p, *this),
      performanceStrip (p, *this),
      timeline (p),
      rack (p, *this),
      updateOverlay (updates, isStandalone (p))
{
    // Not buffered: each part draws what changes from frame to frame, and
    // buffers its own controls.
    for (auto* part : std::initializer_list<juce::Component*> { &header, &performanceStrip, &timeline, &rack })
        addAndMakeVisible (part);

    // After the parts are in: a new look reaches every control below, and
    // the tempo's number box is made again in it.
    // Popup menus open inside this window, also in a host.
    lookAndFeel.setMenuParent (this);
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);

    timeline.onPressed = [this] { grabKeyboardFocus(); };
    timeline.onProgressionEdited = [this] { refreshSnapshots(); };
    timeline.onChordMenuRequested = [this] (int slot, juce::Point<int> screenPosition) { showChordEditMenu (slot, screenPosition); };
    timeline.canPlay = [this] { return header.followAudioOutput(); };

    // Last, so it lies over every other control when shown.
    addChildComponent (updateOverlay);

    setSize (kWidth, kHeight);
    refreshSnapshots();
    startTimerHz (30);
    // Not showing yet, so this takes effect only in a window that already shows;
    // otherwise parentHierarchyChanged and globalFocusChanged hand the keys over.
    grabKeyboardFocus();
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KorvuPanel::~KorvuPanel()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
    stopTimer();
    // No chord played by mouse or keyboard may keep sounding once the window is gone.
    processor.getPlayer().noteOffChordSlot (false);
    lookAndFeel.setMenuParent (nullptr);
    setLookAndFeel (nullptr);
    // The standalone window outlives its editor by a moment; it must not keep our look.
    if (styledWindow != nullptr && &styledWindow->getLookAndFeel() == &lookAndFeel)
        styledWindow->setLookAndFeel (nullptr);
}

//==============================================================================
void KorvuPanel::handBackKeys()
{
    // The update card takes the keys while it is up.
    if (updateOverlay.isVisible())
        updateOverlay.grabKeyboardFocus();
    else
        grabKeyboardFocus();
}
void KorvuPanel::globalFocusChanged (juce::Component* focusedComponent)
{
    // When a window is shown or comes back, the window system gives the focus
    // to the window itself (a standalone window wants it) or to the host's
    // frame around the editor; from there it must reach the editor, or Space
    // and the chord keys do nothing until the user clicks.
    if (focusedComponent != nullptr && focusedComponent->isParentOf (this) && isShowing())
        handBackKeys();
}

void KorvuPanel::reclaimStrandedKeyboardFocus()
{
    // When two windows of this process hand the focus over faster than the
    // window system reports it (a dialog closing on a busy machine), the window
    // gets the focus back but JUCE never hears of it: no component has the keys
    // and Space does nothing until a click. A few times a second, the panel
    // takes them back. Asking the window system costs a round trip, so only
    // then, and only when nothing has the focus.
    if (--ticksUntilFocusCheck > 0)
        return;
    ticksUntilFocusCheck = 8;

    if (juce::Component::getCurrentlyFocusedComponent() != nullptr || ! isShowing() || isCurrentlyBlockedByAnotherModalComponent())
        return;
    if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
        handBackKeys();
}

void KorvuPanel::focusGained (FocusChangeType)
{
    // The focus comes back when a dialog or another window that covered this
    // one has gone; what it covered is drawn again even where the window
    // system does not ask for it.
    repaintWholeWindow();
}

int KorvuPanel::countShownPopups() const
{
    // Menus and box lists open inside the editor as children of its own.
    int count = 0;
    for (auto* child : getChildren())
        if (child->isVisible() && (child->getName() == "menu" || child == &tooltipWindow))
            ++count;
    return count;
}

void KorvuPanel::regenerate()
{
    processor.getDocument().generateNewPhrase (0);
    refreshSnapshots();
}

//==============================================================================
void KorvuPanel::refreshSnapshots()
{
    snapshotRevision = processor.getDocument().getContentRevision();
    timeline.showProgression();
    header.followProgression();
    performanceStrip.followProgression();
    repaintWholeWindow();
}

void KorvuPanel::resized()
{
    backdrop = {};
    auto bounds = getLocalBounds();
    header.setBounds (bounds.removeFromTop (HeaderComponent::kHeight));
    auto body = bounds.reduced (18, 10);
    performanceStrip.setBounds (body.removeFromTop (PerformanceStripComponent::kHeight));
    rack.setBounds (body.removeFromBottom (BottomRackComponent::kHeight));
    timeline.setBounds (body.withTrimmedTop (10));
    updateOverlay.setBounds (getLocalBounds());
}

//==============================================================================
void KorvuPanel::timerCallback()
{
    refreshFrame();
}

void KorvuPanel::showSettingsFromProcessor()
{
    settingsRevision = processor.getDocument().settings().getRevision();
    header.showSettings();
    performanceStrip.showSettings();
    rack.showSettings();
}

void KorvuPanel::parentHierarchyChanged()
{
    listenToWindowKeys();

    // Put in a window, or the window was shown (also when a host opens it again).
    if (isShowing())
    {
        handBackKeys();
        repaintWholeWindow();
    }

    styleStandaloneWindow();
}

void KorvuPanel::styleStandaloneWindow()
{
    if (! isStandalone (processor) || standaloneWindowStyled)
        return;

    auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent());
    if (window == nullptr)
        return;  // not in its window yet: the next call tries again

    standaloneWindowStyled = true;
    styledWindow = window;
    window->setLookAndFeel (&lookAndFeel);
    window->setBackgroundColour (theme::bgMain);

    // The settings menu reaches the window's own options, so its button can go.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Options")
        {
            optionsButtonRef = button;
            button->setVisible (false);
            break;
        }

    juce::Component::SafePointer<juce::DocumentWindow> safeWindow (window);
    // The plug-in editor around this panel, sized for the chosen window scale.
    juce::Component::SafePointer<juce::Component> safeEditor (getParentComponent() != nullptr ? getParentComponent() : this);
    juce::MessageManager::callAsync ([safeWindow, safeEditor]
    {
        if (safeWindow == nullptr || safeEditor == nullptr)
            return;

        const auto topLeft = safeWindow->getPosition();
        const auto size = safeEditor->getBounds();
        safeWindow->setUsingNativeTitleBar (true);
        safeWindow->setBackgroundColour (theme::bgMain);
        if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (safeWindow.getComponent()))
            resizable->setContentComponentSize (size.getWidth(), size.getHeight());
        if (topLeft.x < 1 || topLeft.y < 1)
            safeWindow->centreWithSize (safeWindow->getWidth(), safeWindow->getHeight());
        else
            safeWindow->setTopLeftPosition (topLeft);

        if (auto* peer = safeWindow->getPeer())
            applyMacDarkWindowStyle (peer->getNativeHandle());
    });
}

juce::Component* KorvuPanel::findControl (const juce::String& name)
{
    if (name == "updateOverlay")
        return &updateOverlay;
    if (name == "zoomSlider")
        return &timeline.getZoomSlider();
    for (auto* found : { header.findControl (name), performanceStrip.findControl (name), rack.findControl (name) })
        if (found != nullptr)
            return found;
    return nullptr;
}

} // namespace Korvu
