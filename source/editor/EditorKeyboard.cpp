#include "editor/KorvuPanel.h"

#include "editor/ChordKeyMap.h"

namespace Korvu
{

bool KorvuPanel::keyPressed (const juce::KeyPress& key)
{
    // The update card takes the keys while it is up.
    if (updateOverlay.isVisible())
        return false;

    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! mods.isAnyModifierKeyDown())
    {
        header.startOrStopPlaying (! processor.getPlayer().isPlaying());
        repaintWholeWindow();
        return true;
    }

    // Menu shortcuts of the host or the standalone window pass through.
    if (mods.isCtrlDown() || mods.isCommandDown())
        return false;

    const int slot = chordSlotForKey (key.getKeyCode());
    if (slot < 0 || slot >= (int) timeline.getChords().size())
        return false;

    if (slot != keyboardHeldSlot)  // an auto-repeat of the held key changes nothing
    {
        keyboardHeldKeyCode = key.getKeyCode();
        keyboardHeldSlot = slot;
        processor.getPlayer().noteOnChordSlot (slot);
        repaintWholeWindow();
    }
    return true;
}

void KorvuPanel::mouseDown (const juce::MouseEvent&)
{
    // A click anywhere on the window keeps keyboard playing working.
    grabKeyboardFocus();
}

bool KorvuPanel::keyStateChanged (bool)
{
    syncKeyboardHeldChord();
    return false;
}

bool KorvuPanel::WindowKeys::focusIsOutsideEditor() const
{
    // Keys from inside the editor have already passed through it on their way up.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != &editor && ! editor.isParentOf (focused);
}

bool KorvuPanel::WindowKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return focusIsOutsideEditor() && editor.keyPressed (key);
}

bool KorvuPanel::WindowKeys::keyStateChanged (bool isKeyDown, juce::Component*)
{
    return focusIsOutsideEditor() && editor.keyStateChanged (isKeyDown);
}

void KorvuPanel::listenToWindowKeys()
{
    auto* window = getTopLevelComponent();
    if (window == this)
        window = nullptr;
    if (window == keyWindow.getComponent())
        return;

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
    keyWindow = window;
    if (window != nullptr)
        window->addKeyListener (&windowKeys);
}

void KorvuPanel::syncKeyboardHeldChord()
{
    if (keyboardHeldSlot < 0 || juce::KeyPress::isKeyCurrentlyDown (keyboardHeldKeyCode))
        return;

    // The held key is up: fall back to another chord key still down, in table order.
    for (int slot = 0; slot < (int) kChordKeyMap.size() && slot < (int) timeline.getChords().size(); ++slot)
    {
        const int code = kChordKeyMap[(size_t) slot].keyCode;
        if (juce::KeyPress::isKeyCurrentlyDown (code))
        {
            keyboardHeldKeyCode = code;
            keyboardHeldSlot = slot;
            processor.getPlayer().noteOnChordSlot (slot);
            repaintWholeWindow();
            return;
        }
    }

    keyboardHeldKeyCode = 0;
    keyboardHeldSlot = -1;
    processor.getPlayer().noteOffChordSlot (false);
    repaintWholeWindow();
}

} // namespace Korvu
