/*
 * Turns a press and drag on one button into a MIDI file handed to the operating system's drag and
 * drop. The mouse handlers keep two flags, hovered and dragging, and repaint; mouseDrag writes the
 * file through writeDragFile and starts the drag. Both writeDragFile and paint ask the recorder
 * afresh, so neither holds a copy of the take that could go stale.
 */
#include "editor/MidiDragHandleComponent.h"

#include "playback/ExportContent.h"
#include "export/MidiExporter.h"
#include "theme/Theme.h"

namespace Korvu
{

MidiDragHandleComponent::MidiDragHandleComponent (KorvuAudioProcessor& p, StemType s, const juce::String& text,
                                                  juce::Colour accent, bool chip)
    : processor (p), stem (s), label (text), colour (accent), stemChip (chip)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // Without keyboard focus, a click here leaves the keys with the panel, which plays chords from
    // them.
    setWantsKeyboardFocus (false);
}

juce::String MidiDragHandleComponent::writeDragFile() const
{
    // A recorded take, when there is one, is what the user wants to take away.
    const auto content = exportContentOf (processor.getDocument(), processor.getPlayer().getRecorder());
    // Tempo, bars, channels and markers come from the same content as the notes, so a take is
    // never written with the performance's length or tempo.
    return MidiExporter::createTempPerformanceMidiForDrag (content.notes, stem, content.bpm, content.bars, "KORVU",
                                                           content.channels, content.markers);
}

void MidiDragHandleComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void MidiDragHandleComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void MidiDragHandleComponent::mouseDown (const juce::MouseEvent&)
{
    // shouldStartDrag refuses while this flag is set, so each press begins with it cleared.
    dragging = false;
}

void MidiDragHandleComponent::mouseDrag (const juce::MouseEvent& event)
{
    // With the flag clear, 3 pixels of travel does nothing and 4 starts the drag.
    if (! shouldStartDrag (event.getDistanceFromDragStart()))
        return;

    dragging = true;
    repaint();

    const auto path = writeDragFile();
    // An empty path or a missing file skips the drag but still falls through to the reset below,
    // so the handle does not stay lit. The false lets the target copy the file, not move it.
    if (path.isNotEmpty() && juce::File (path).existsAsFile())
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ path }, false, this);

    // The operating system carries the drag on by itself from here.
    dragging = false;
    repaint();
}

void MidiDragHandleComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void MidiDragHandleComponent::paint (juce::Graphics& g)
{
    const auto inner = getLocalBounds().toFloat().reduced (1.0f);  // never below zero size
    const float x0 = inner.getX();
    const float cy = inner.getCentreY();
    const bool take = processor.getPlayer().getRecorder().hasTake();
    const bool takeHandle = take && ! stemChip;

    const auto body = takeHandle ? theme::recRed : colour;
    // The main handle stays lit for as long as a take exists; a stem chip lights up only during
    // its own drag.
    const bool lit = dragging || (take && ! dragging && ! stemChip);
    theme::drawHardwareButton (g, inner, lit, hovered, body, 7.0f, true);

    const bool active = hovered || dragging;

    if (stemChip)
    {
        if (active)
        {
            // The halo and the dot share a centre at x0 + 11.3: 7.2 + 8.2 / 2 and 9.0 + 4.6 / 2.
            g.setColour (colour.withAlpha (0.3f));
            g.fillEllipse (x0 + 7.2f, cy - 4.2f, 8.2f, 8.2f);
        }
        g.setColour (colour);
        g.fillEllipse (x0 + 9.0f, cy - 2.3f, 4.6f, 4.6f);

        g.setColour (active ? theme::textPrimary : theme::textRow);
        g.setFont (theme::makeFont (9.4f, dragging).withExtraKerningFactor (0.08f));
        g.drawText (label, juce::Rectangle<float> (x0 + 15.0f, inner.getY(), inner.getRight() - (x0 + 15.0f), inner.getHeight()),
                    juce::Justification::centred, false);
        return;
    }

    if (take)
    {
        // Each circle is placed by centre minus radius, here radius 4.6 around x0 + 13. A four-bar
        // take reads "DRAG REC (4B)" in place of the label.
        g.setColour (theme::recRed.withAlpha (0.32f));
        g.fillEllipse (x0 + 13.0f - 4.6f, cy - 4.6f, 9.2f, 9.2f);
        g.setColour (theme::recRed);
        g.fillEllipse (x0 + 13.0f - 2.6f, cy - 2.6f, 5.2f, 5.2f);

        g.setColour (juce::Colours::white);
        g.setFont (theme::makeFont (9.4f, true).withExtraKerningFactor (0.06f));
        g.drawText ("DRAG REC (" + juce::String (processor.getPlayer().getRecorder().getTakeBars()) + "B)",
                    juce::Rectangle<float> (x0 + 21.0f, inner.getY(), inner.getRight() - (x0 + 21.0f), inner.getHeight()),
                    juce::Justification::centred, false);
        return;
    }

    // A grip of six dots, then the label.
    g.setColour (active ? theme::accentAmber : theme::textMuted);
    // Three rows of 2-pixel dots start at -5, -1 and +3, so the grip spans cy - 5 to cy + 5 and
    // sits centred.
    for (float gx : { x0 + 11.0f, x0 + 15.0f })
        for (float gy : { cy - 5.0f, cy - 1.0f, cy + 3.0f })
            g.fillEllipse (gx, gy, 2.0f, 2.0f);

    g.setColour (active ? juce::Colours::white : theme::textPrimary);
    g.setFont (theme::makeFont (9.8f, true).withExtraKerningFactor (0.09f));
    g.drawText (label, juce::Rectangle<float> (x0 + 20.0f, inner.getY(), inner.getRight() - (x0 + 20.0f), inner.getHeight()),
                juce::Justification::centred, false);
}

} // namespace Korvu
