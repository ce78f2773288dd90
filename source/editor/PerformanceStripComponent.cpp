/*
 * Lets the user change how the chords are performed, shift their octave and step through the
 * progression history, while the processor's document holds the values. A control writes to the
 * document first and then calls progressionChanged on the window, which takes fresh copies. In the
 * other direction, followProgression and showSettings bring the buttons and boxes in line with the
 * document. The octave and history read-outs are painted straight from it, and getLookSignature
 * reduces those same values to one number. resized has to run before either paint method, since
 * both draw at the positions it sets.
 */
#include "editor/PerformanceStripComponent.h"

#include "editor/PanelPainting.h"

namespace Korvu
{
using namespace PanelPainting;

PerformanceStripComponent::PerformanceStripComponent (KorvuAudioProcessor& p, WindowActions& w)
    : processor (p), window (w), wiring (*this, p, [&w] { w.handBackKeys(); })
{
    // The controls are wired before bufferEveryChild goes over the strip's children.
    setUpStyleControls();
    setUpSteppers();
    ControlWiring::bufferEveryChild (*this);
}

// The order matters: progressionChanged makes the panel copy the progression, so calling it before
// the change would leave the old state on show. The keys go back last, because the click may have
// moved the focus to the button. The change runs before this returns, so it may safely refer to
// the caller's locals.
void PerformanceStripComponent::changeThen (const std::function<void()>& change)
{
    change();
    window.progressionChanged();
    window.handBackKeys();
}

void PerformanceStripComponent::setUpStyleControls()
{
    // Each changes how the same chords are performed.
    const auto refreshAfter = [this] (std::function<void (int)> change)
    {
        // The boxes take this route rather than changeThen because their callback receives the
        // chosen value as an int. Each lambda casts it to the enum of its own setting, so a box's
        // values have to match that enum.
        return thenDo (std::move (change), [this] { window.progressionChanged(); });
    };

    wiring.addComboBox (playStyleBox, SettingId::playStyle, refreshAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::playStyle, static_cast<PlayStyle> (v)); }));
    wiring.addComboBox (arpPatternBox, SettingId::arpPattern, refreshAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::arpPattern, static_cast<ArpPattern> (v)); }));

    // Goes through changeThen like the steppers, as a re-roll alters the performed notes that the
    // window keeps copies of.
    rerollPatternButton.onClick = [this] { changeThen ([this] { processor.getDocument().rerollPerformancePattern(); }); };
    wiring.addTextButton (rerollPatternButton, "reroll_pattern_btn", "Re-roll broken roll / arpeggio / strum pattern (keeps chords unchanged)");

    wiring.addComboBox (bassStyleBox, SettingId::bassStyle, refreshAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::bassStyle, static_cast<BassStyle> (v)); }));
    wiring.addComboBox (toplineModeBox, SettingId::toplineMode,
                        refreshAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::toplineMode, static_cast<ToplineMode> (v)); }));
    wiring.addComboBox (energyArcBox, SettingId::energyArc, refreshAfter ([this] (int v) { processor.getDocument().setSetting (SettingId::energyArc, static_cast<EnergyArc> (v)); }));
}

void PerformanceStripComponent::setUpSteppers()
{
    // The shift is read at the moment of the click, so a value changed by automation or a restored
    // state is the one stepped from. The end stops are in followProgression, which disables this
    // button at -2 and its partner at +2.
    octaveDownButton.onClick = [this] { changeThen ([this] { processor.getDocument().setSetting (SettingId::octaveShift, processor.getDocument().settings().getOctaveShift() - 1); }); };
    wiring.addTextButton (octaveDownButton, {}, "Shift all chords down 1 octave (-2 to +2)");
    octaveUpButton.onClick = [this] { changeThen ([this] { processor.getDocument().setSetting (SettingId::octaveShift, processor.getDocument().settings().getOctaveShift() + 1); }); };
    wiring.addTextButton (octaveUpButton, {}, "Shift all chords up 1 octave (-2 to +2)");

    // A history step can replace the whole progression, so it needs the same refresh as an edit;
    // that refresh also lets the arrows follow the new position.
    historyBackButton.onClick = [this] { changeThen ([this] { processor.getDocument().stepHistoryBack(); }); };
    wiring.addTextButton (historyBackButton, {}, "Previous Progression Snapshot");
    historyForwardButton.onClick = [this] { changeThen ([this] { processor.getDocument().stepHistoryForward(); }); };
    wiring.addTextButton (historyForwardButton, {}, "Next Progression Snapshot");
}

void PerformanceStripComponent::resized()
{
    // Keeps a control at a fixed size in the middle of its slice, so the re-roll button stays a
    // 28-pixel square while the boxes fill the height of the strip.
    const auto centred = [] (juce::Rectangle<int> slice, int w, int h) { return slice.withSizeKeepingCentre (w, h); };
    // Each box leaves room on its left for its label.
    auto strip = getLocalBounds().reduced (10, 5);
    // Each gap is the label's width in paintBackdrop plus 5: 33 + 5 = 38 for STYLE, 47 + 5 = 52
    // for PATTERN. The 8 or 10 added to later gaps is the space between groups. Change a label's
    // width and its gap together, or the text runs into the control before it.
    strip.removeFromLeft (38);
    playStyleBox.setBounds (strip.removeFromLeft (116));
    strip.removeFromLeft (8 + 52);
    arpPatternBox.setBounds (strip.removeFromLeft (116));
    strip.removeFromLeft (5);
    rerollPatternButton.setBounds (centred (strip.removeFromLeft (28), 28, 28));
    strip.removeFromLeft (10 + 34);
    bassStyleBox.setBounds (strip.removeFromLeft (98));
    strip.removeFromLeft (10 + 50);
    toplineModeBox.setBounds (strip.removeFromLeft (90));
    strip.removeFromLeft (10 + 28);
    energyArcBox.setBounds (strip.removeFromLeft (96));
    strip.removeFromLeft (10 + 28);
    // Two 25-pixel buttons out of 84 leave 34 in the middle for the value, which paint draws; it
    // is not a component.
    auto octaveGroup = strip.removeFromLeft (84);
    octaveDownButton.setBounds (octaveGroup.removeFromLeft (25));
    octaveUpButton.setBounds (octaveGroup.removeFromRight (25));
    octaveValueBounds = octaveGroup;

    // Cut from the right edge, so the history group stays there at any width. The left-hand groups
    // end at x = 921 and this one takes 98 plus the 10-pixel margin, so the full layout needs a
    // width of 1029.
    historyForwardButton.setBounds (strip.removeFromRight (26));
    historyLabelBounds = strip.removeFromRight (46);
    historyBackButton.setBounds (strip.removeFromRight (26));
}

void PerformanceStripComponent::paintBackdrop (juce::Graphics& g) const
{
    const auto strip = getLocalBounds().toFloat();
    // Before the first layout there is no area to draw in.
    if (strip.isEmpty())
        return;
    paintBay (g, strip, 10.0f);

    const auto label = [&g] (const char* text, const juce::Component& control, float width)
    {
        // The text is right-aligned and ends 5 pixels before its control. Its place is taken from
        // the control's current bounds, so labels move with the layout, but a cached backdrop has
        // to be redrawn after one.
        const auto area = juce::Rectangle<float> ((float) control.getX() - 5.0f - width, (float) control.getY(), width, (float) control.getHeight());
        drawTextIn (g, text, area, theme::textMuted, theme::makeFont (8.8f, false).withExtraKerningFactor (0.11f),
                    juce::Justification::centredRight);
    };
    label ("STYLE", playStyleBox, 33.0f);
    label ("PATTERN", arpPatternBox, 47.0f);
    label ("BASS", bassStyleBox, 29.0f);
    label ("TOPLINE", toplineModeBox, 45.0f);
    label ("ARC", energyArcBox, 23.0f);
    label ("OCT", octaveDownButton, 23.0f);
}

void PerformanceStripComponent::paint (juce::Graphics& g)
{
    const int shift = processor.getDocument().settings().getOctaveShift();
    // A shift of 1 reads "+1" in bold amber, -1 reads "-1" in the same style, and 0 is plain. Only
    // the plus needs adding, as the number brings its own minus.
    paintValueBox (g, octaveValueBounds, (shift > 0 ? "+" : "") + juce::String (shift),
                   shift != 0 ? theme::accentAmber : theme::textPrimary, shift != 0, 10.2f);

    // The position already counts from one, so the third of eight snapshots reads "3/8" without
    // any adjustment.
    drawTextIn (g, juce::String (processor.getDocument().getHistoryPosition().oneBased) + "/" + juce::String (processor.getDocument().getHistoryPosition().count),
                historyLabelBounds.toFloat(), theme::textMuted, theme::makeFont (9.6f, false).withExtraKerningFactor (0.05f),
                juce::Justification::centred);
}

void PerformanceStripComponent::followProgression()
{
    const int shift = processor.getDocument().settings().getOctaveShift();
    // At -1 one more step down is allowed, reaching -2, where the button goes off; up likewise
    // stops at 2.
    octaveDownButton.setEnabled (shift >= -1);
    octaveUpButton.setEnabled (shift < 2);
    historyBackButton.setEnabled (processor.getDocument().getHistoryPosition().canStepBack);
    historyForwardButton.setEnabled (processor.getDocument().getHistoryPosition().canStepForward);
}

void PerformanceStripComponent::showSettings()
{
    // The first entry names std::pair so that the list has a type; the others are converted to it.
    // These are the same five box and setting pairs that setUpStyleControls wires, and a new box
    // belongs in both places.
    for (const auto& [box, setting] : { std::pair { &playStyleBox, SettingId::playStyle }, { &arpPatternBox, SettingId::arpPattern },
                                        { &bassStyleBox, SettingId::bassStyle }, { &toplineModeBox, SettingId::toplineMode },
                                        { &energyArcBox, SettingId::energyArc } })
        ControlWiring::showSetting (processor, *box, setting);
}

std::uint64_t PerformanceStripComponent::getLookSignature() const
{
    // Covers exactly the three values paint draws. Anything further that paint reads from the
    // document has to be added here, or a change to it would leave the signature as it was.
    return lookSignatureOf ({ processor.getDocument().settings().getOctaveShift(), processor.getDocument().getHistoryPosition().oneBased, processor.getDocument().getHistoryPosition().count });
}

juce::Component* PerformanceStripComponent::findControl (const juce::String& name)
{
    // Names are matched as text, so renaming a member means changing its string too.
    return findNamed (name, { { "playStyleBox", &playStyleBox }, { "arpPatternBox", &arpPatternBox },
                              { "rerollPatternButton", &rerollPatternButton }, { "bassStyleBox", &bassStyleBox },
                              { "toplineModeBox", &toplineModeBox }, { "energyArcBox", &energyArcBox },
                              { "octaveDownButton", &octaveDownButton }, { "octaveUpButton", &octaveUpButton },
                              { "historyBackButton", &historyBackButton }, { "historyForwardButton", &historyForwardButton } });
}

} // namespace Korvu
