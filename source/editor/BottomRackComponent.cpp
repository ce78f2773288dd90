/*
 * Builds the bottom rack's controls, places them and paints what surrounds them. The constructor
 * wires the controls so that a gesture changes the processor's document or calls the window, which
 * is then told to redraw, regenerate or pick up the changed progression. Values travel the other
 * way through showSettings() and followTake(). resized() must run before painting means anything,
 * because the labels are placed from the module, knob and box bounds it sets.
 */
#include "editor/BottomRackComponent.h"

#include "editor/PanelPainting.h"

namespace Korvu
{
using namespace PanelPainting;

namespace
{
    void drawModuleCardHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
    {
        g.setColour (theme::textRow.withAlpha (0.88f));
        g.setFont (theme::makeFont (9.4f, false).withExtraKerningFactor (0.14f));
        g.drawText (title, juce::Rectangle<int> (area.getX() + 13, area.getY() + 9, area.getWidth() - 26, 14),
                    juce::Justification::centredLeft, false);
    }

    /** A knob of 66 px, centred in its column, its top at the area's top (or centred when the area is lower). */
    void placeKnob (juce::Slider& knob, juce::Rectangle<int> column)
    {
        // The knob keeps its 66 px even in a lower column: at a height of 50 its top is 25 - 33 =
        // -8, so it overhangs by 8 px above and below.
        const int top = column.getHeight() < 66 ? column.getCentreY() - 33 : column.getY();
        knob.setBounds (column.getCentreX() - 33, top, 66, 66);
    }
} // namespace

// The processor and the window are held by reference, here and in the handlers, so both must
// outlive the rack.
BottomRackComponent::BottomRackComponent (KorvuAudioProcessor& p, WindowActions& w)
    : processor (p),
      window (w),
      wiring (*this, p, [&w] { w.handBackKeys(); }),
      dragAllHandle (p, StemType::All, "DRAG MIDI", theme::accentAmber, false),
      dragChordsHandle (p, StemType::Chords, "CHORDS", theme::stemChords, true),
      dragBassHandle (p, StemType::Bass, "BASS", theme::stemBass, true),
      dragToplineHandle (p, StemType::Topline, "TOP", theme::stemTopline, true)
{
    setUpHarmony();
    setUpVoicing();
    setUpInstrument();
    setUpExport();
    // Comes last because the set-up steps above are what add the children, and one added later
    // would be missed.
    ControlWiring::bufferEveryChild (*this);
}

// Generate leaves the whole job to the window. Mutate edits the document itself and must then
// report it with progressionChanged(). Both end by handing the keys back, so the click does not
// stop the chord keys from playing.
void BottomRackComponent::setUpHarmony()
{
    generateButton.onClick = [this]
    {
        window.regenerate();
        window.handBackKeys();
    };
    wiring.addTextButton (generateButton, "generate_btn", {});
    mutateButton.onClick = [this]
    {
        processor.getDocument().mutateCurrentPhrase();
        window.progressionChanged();
        window.handBackKeys();
    };
    wiring.addTextButton (mutateButton, "mutate_btn", {});
}

// Spice takes part in generating the phrase, so its drag is split into a cheap part on each move
// and a regeneration on release. Spread, motion and feel apply at once and need no new phrase.
void BottomRackComponent::setUpVoicing()
{
    wiring.addKnob (spiceKnob, "spice_knob", SettingId::spice);
    // The value at the start of the drag is what onDragEnd compares with to see whether the knob
    // really moved.
    spiceKnob.onDragStart = [this] { lastSpiceCommitValue = (float) spiceKnob.getValue(); };  // not a host parameter
    spiceKnob.onValueChange = [this]
    {
        // While dragging only the setting moves; the phrase is regenerated on release.
        processor.getDocument().setSetting (SettingId::spice, (float) spiceKnob.getValue());
        window.redrawWindow();
    };
    spiceKnob.onDragEnd = [this]
    {
        const auto value = (float) spiceKnob.getValue();
        // A drag that ends about where it began keeps the phrase: from 0.45 to 0.453 is a change
        // of 0.003 and does nothing more, while 0.46 is 0.01 away and regenerates. The setting
        // itself has already been stored by onValueChange in both cases.
        if (std::abs (value - lastSpiceCommitValue) >= 0.005f)
        {
            lastSpiceCommitValue = value;
            window.regenerate();
        }
        // Outside the test above, so the keys go back even when the phrase is kept.
        window.handBackKeys();
    };
    // Starts from the document's value instead of the member's default, until the first drag sets
    // it again.
    lastSpiceCommitValue = processor.getDocument().settings().getSpice();

    // The others change how the same chords are voiced and played.
    const std::pair<juce::Slider*, SettingId> voicing[] {
        { &spreadKnob, SettingId::spread }, { &motionKnob, SettingId::motion }, { &feelKnob, SettingId::feel },
    };
    wiring.addKnob (spreadKnob, "spread_knob", SettingId::spread);
    wiring.addKnob (motionKnob, "motion_knob", SettingId::motion);
    wiring.addKnob (feelKnob, "feel_knob", SettingId::feel);
    // The handler copies the pointer and the setting id into captures of its own, because the
    // array they come from is gone when this method returns.
    for (const auto& [knob, set] : voicing)
        knob->onValueChange = [this, knob = knob, setting = set]
        {
            processor.getDocument().setSetting (setting, (float) knob->getValue());
            window.progressionChanged();
        };
}

// The preset and space change the preview sound and not the notes, so their handlers store the
// setting and ask for a redraw, without progressionChanged().
void BottomRackComponent::setUpInstrument()
{
    wiring.addComboBox (instrumentBox, SettingId::preset, [this] (int v)
                        {
                            processor.getDocument().setSetting (SettingId::preset, static_cast<InstrumentPreset> (v));
                            window.redrawWindow();
                        });

    wiring.addKnob (spaceKnob, "space_knob", SettingId::space);
    spaceKnob.onValueChange = [this]
    {
        processor.getDocument().setSetting (SettingId::space, (float) spaceKnob.getValue());
        window.redrawWindow();
    };
}

void BottomRackComponent::setUpExport()
{
    for (auto* handle : { &dragAllHandle, &dragChordsHandle, &dragBassHandle, &dragToplineHandle })
        addAndMakeVisible (*handle);

    exportButton.onClick = [this] { window.exportMidiWithDialog(); };
    wiring.addTextButton (exportButton, "export_btn", {});

    // The button is hidden here at once instead of waiting for followTake(). The main handle is
    // repainted because it goes back from the take to the timeline's progression.
    clearTakeButton.onClick = [this]
    {
        processor.getPlayer().getRecorder().clear();
        clearTakeButton.setVisible (false);
        dragAllHandle.repaint();
        window.redrawWindow();
        window.handBackKeys();
    };
    wiring.addHiddenTextButton (clearTakeButton, "clear_rec_btn", "Clear recorded MIDI take and switch back to dragging the timeline progression");
    // A take may already exist when the rack is built, so the recorder decides whether the button
    // starts out visible.
    clearTakeButton.setVisible (processor.getPlayer().getRecorder().hasTake());
}

//==============================================================================
void BottomRackComponent::resized()
{
    // Cuts the modules off from the left with 8 px between them, and export gets what remains. In
    // a rack 1200 px wide, 1188 are left after the margins, the other modules and the gaps use
    // 852, and export is 336 wide.
    auto rack = getLocalBounds().reduced (6);
    harmonyModuleBounds = rack.removeFromLeft (176);
    rack.removeFromLeft (8);
    voicingModuleBounds = rack.removeFromLeft (376);
    rack.removeFromLeft (8);
    instrumentModuleBounds = rack.removeFromLeft (276);
    rack.removeFromLeft (8);
    exportModuleBounds = rack;

    // The top 32 px belong to the card's title. At the rack's height of 152 this leaves 98 px, of
    // which the two buttons and their gap use 88.
    auto harmony = harmonyModuleBounds.reduced (12, 0).withTrimmedTop (32).withTrimmedBottom (10);
    generateButton.setBounds (harmony.removeFromTop (42));
    harmony.removeFromTop (8);
    mutateButton.setBounds (harmony.removeFromTop (38));

    // Both helpers read the module bounds, so they must run after the cuts above.
    placeKnobs();
    placeExport();
}

void BottomRackComponent::placeKnobs()
{
    // At a height of 152 this area is 106 px high: 66 for the knob and 29 below it for the name
    // and the value, which paintBackdrop() and paint() draw there.
    auto voicing = voicingModuleBounds.reduced (10, 6).withTrimmedTop (22);
    // The 20 is the 10 px margin on both sides: (376 - 20) / 4 gives columns of 89 px. The last
    // knob takes what is left, so a division with a remainder loses no pixels.
    const int column = (voicingModuleBounds.getWidth() - 20) / 4;
    placeKnob (spiceKnob, voicing.removeFromLeft (column));
    placeKnob (spreadKnob, voicing.removeFromLeft (column));
    placeKnob (motionKnob, voicing.removeFromLeft (column));
    placeKnob (feelKnob, voicing);

    auto instrument = instrumentModuleBounds.reduced (12, 6).withTrimmedTop (22);
    // The knob's column is cut first and the box gets the rest: 276 - 24 - 84 - 8 = 160 px.
    placeKnob (spaceKnob, instrument.removeFromRight (84));
    instrument.removeFromRight (8);
    instrument.removeFromTop (20);  // "ENGINE PRESET"
    instrumentBox.setBounds (instrument.removeFromTop (32));
}

void BottomRackComponent::placeExport()
{
    const auto module = exportModuleBounds;
    // Sits in the title strip above the trimmed area, so showing or hiding it moves no other
    // control.
    clearTakeButton.setBounds (module.getRight() - 56, module.getY() + 8, 46, 17);
    auto area = module.reduced (12, 0).withTrimmedTop (32);
    auto top = area.removeFromTop (40);
    exportButton.setBounds (top.removeFromRight (78).reduced (1));
    top.removeFromRight (6);
    dragAllHandle.setBounds (top.reduced (1));
    area.removeFromTop (10);
    auto stems = area.removeFromTop (34);
    // The 8 covers the two 4 px gaps. With 312 px the first two chips are 101 wide, and the last
    // takes the remaining 102, so the row ends flush with the module's inner edge.
    const int chipWidth = (area.getWidth() - 8) / 3;
    dragChordsHandle.setBounds (stems.removeFromLeft (chipWidth));
    stems.removeFromLeft (4);
    dragBassHandle.setBounds (stems.removeFromLeft (chipWidth));
    stems.removeFromLeft (4);
    dragToplineHandle.setBounds (stems);
}

//==============================================================================
void BottomRackComponent::paintBackdrop (juce::Graphics& g) const
{
    const auto rack = getLocalBounds().toFloat();
    if (rack.isEmpty())
        return;
    // Painted from back to front: the bay, the cards on it, then the text. In another order the
    // cards would cover their labels.
    paintBay (g, rack, 15.0f);

    const std::pair<juce::Rectangle<int>, const char*> modules[] {
        { harmonyModuleBounds, "HARMONY" }, { voicingModuleBounds, "VOICING & EXPRESSION" },
        { instrumentModuleBounds, "INSTRUMENT & SPACE" }, { exportModuleBounds, "MIDI EXPORT" }
    };
    for (const auto& [area, title] : modules)
    {
        theme::drawHardwareCard (g, area.toFloat(), 13.0f, true, false, theme::accentEmber);
        drawModuleCardHeader (g, area, title);
    }

    for (const auto& [knob, name] : getKnobs())
    {
        // The name gets 10 px more than the knob on both sides. That makes 86 px, which still fits
        // a voicing column of 89.
        const auto k = knob->getBounds().toFloat();
        drawTextIn (g, name, { k.getX() - 10.0f, k.getBottom() + 1.0f, k.getWidth() + 20.0f, 14.0f }, theme::textMuted,
                    theme::makeFont (8.8f, false).withExtraKerningFactor (0.1f), juce::Justification::centred);
    }

    // These labels hang on the box's bounds. The upper one uses the 20 px that placeKnobs() leaves
    // free above the box.
    const auto b = instrumentBox.getBounds().toFloat();
    drawTextIn (g, "ENGINE PRESET", { b.getX() + 2.0f, b.getY() - 16.0f, b.getWidth(), 13.0f }, theme::textMuted,
                theme::makeFont (8.6f, false).withExtraKerningFactor (0.11f), juce::Justification::centredLeft);
    drawTextIn (g, "24-Voice Internal Preview", { b.getX() + 2.0f, b.getBottom() + 8.0f, b.getWidth(), 13.0f },
                theme::textMuted, theme::makeFont (8.6f, false), juce::Justification::centredLeft);
}

// The percentages change with the knobs, so they are kept out of the cached backdrop. They start
// 15 px below the knob, just where the 14 px name strip ends.
void BottomRackComponent::paint (juce::Graphics& g)
{
    // Each knob's value under its name.
    for (const auto& [knob, name] : getKnobs())
    {
        const auto k = knob->getBounds().toFloat();
        drawTextIn (g, juce::String (juce::roundToInt (knob->getValue() * 100.0)) + "%",
                    { k.getX() - 10.0f, k.getBottom() + 15.0f, k.getWidth() + 20.0f, 14.0f }, theme::textRow,
                    theme::makeFont (9.8f, false), juce::Justification::centred);
    }
}

// Both painting passes take their knobs and names from here, so a name and its value stay under
// the same knob. The pointers refer to members and are valid as long as the rack is.
std::array<std::pair<const juce::Slider*, const char*>, 5> BottomRackComponent::getKnobs() const
{
    return { { { &spiceKnob, "SPICE" }, { &spreadKnob, "SPREAD" }, { &motionKnob, "MOTION" }, { &feelKnob, "FEEL" }, { &spaceKnob, "SPACE" } } };
}

//==============================================================================
void BottomRackComponent::followTake()
{
    // The button's visibility doubles as the last known state of the take. Calling this repeatedly
    // costs no repaint until a take appears or goes away.
    if (clearTakeButton.isVisible() == processor.getPlayer().getRecorder().hasTake())
        return;
    clearTakeButton.setVisible (processor.getPlayer().getRecorder().hasTake());
    dragAllHandle.repaint();
}

// lastSpiceCommitValue can stay as it is here, since the next drag sets it from the knob before
// comparing.
void BottomRackComponent::showSettings()
{
    ControlWiring::showSetting (processor, instrumentBox, SettingId::preset);
    for (const auto& [knob, setting] : { std::pair { &spiceKnob, SettingId::spice }, { &spreadKnob, SettingId::spread },
                                         { &motionKnob, SettingId::motion }, { &feelKnob, SettingId::feel }, { &spaceKnob, SettingId::space } })
        ControlWiring::showSetting (processor, *knob, setting);
}

std::uint64_t BottomRackComponent::getLookSignature() const
{
    // Rounds just as paint() does, so a change that leaves the text alone also leaves the
    // signature alone: 0.451 and 0.454 both count as 45.
    const auto percent = [] (const juce::Slider& knob) { return (std::int64_t) juce::roundToInt (knob.getValue() * 100.0); };
    return lookSignatureOf ({ percent (spiceKnob), percent (spreadKnob), percent (motionKnob), percent (feelKnob), percent (spaceKnob) });
}

juce::Component* BottomRackComponent::findControl (const juce::String& name)
{
    // The names are plain strings that must match the members by hand; a renamed or added control
    // needs its entry changed here too.
    return findNamed (name, { { "generateButton", &generateButton }, { "mutateButton", &mutateButton }, { "spiceKnob", &spiceKnob },
                              { "spreadKnob", &spreadKnob }, { "motionKnob", &motionKnob }, { "feelKnob", &feelKnob },
                              { "instrumentBox", &instrumentBox }, { "spaceKnob", &spaceKnob }, { "dragAllHandle", &dragAllHandle },
                              { "dragChordsHandle", &dragChordsHandle }, { "dragBassHandle", &dragBassHandle },
                              { "dragToplineHandle", &dragToplineHandle }, { "exportButton", &exportButton },
                              { "clearTakeButton", &clearTakeButton } });
}

} // namespace Korvu
