/*
 * Compares what OskelLookAndFeel draws with pictures painted directly by the theme functions, and
 * checks the sizes, colours and menu parents it reports. Small helpers render one button or menu
 * item offscreen with a chosen state, so no window or mouse is needed. Where a picture should
 * match entirely, the tests compare whole images; where text, a dot or an outline is added, they
 * compare the areas around it and probe the addition by brightness or ink. References have to be
 * rendered at the same size and on the same backing as the drawing under test, or nothing would
 * match.
 */
#include "ThemeTestSupport.h"

#include "theme/OskelLookAndFeel.h"
#include "theme/Theme.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Korvu;
using namespace KorvuTest;
using theme::OskelLookAndFeel;

namespace
{
constexpr int buttonWidth = 80, buttonHeight = 26;
// Reference buttons are painted into this area, so a change to the inset in the look-and-feel has
// to be repeated here.
const juce::Rectangle<float> buttonArea (1.0f, 1.0f, 78.0f, 24.0f);  // the bounds reduced by 1 px

struct ButtonState
{
    // The order matters: the tables below fill this struct by position as { on, over, down }.
    bool on = false, over = false, down = false;
};

// Draws a button as the look-and-feel would see it. The id selects the style, while on and enabled
// are set on the component itself; over and down are just passed as arguments, so a state can be
// tested without mouse events. Leaving out the text makes the bare key comparable with a
// reference.
juce::Image drawTextButton (OskelLookAndFeel& lf, const juce::String& id, const juce::String& text, ButtonState s,
                            bool withText = true, bool enabled = true)
{
    juce::TextButton button (text);
    button.setComponentID (id);
    button.setBounds (0, 0, buttonWidth, buttonHeight);
    button.setToggleState (s.on, juce::dontSendNotification);
    button.setEnabled (enabled);

    return renderImage (
        buttonWidth, buttonHeight, [&] (juce::Graphics& g)
        {
                            // The background goes first, since the text has to land on top of it.
                            // The grey is an argument the references are painted without, so the
                            // expected colours must come from the id and state.
                            lf.drawButtonBackground (g, button, juce::Colours::grey, s.over, s.down);

                            if (withText)
                                lf.drawButtonText (g, button, s.over, s.down); },
        theme::bgMain);
}

// Same size and backing as drawTextButton, which is what makes an exact image comparison possible.
juce::Image drawReference (const std::function<void (juce::Graphics&)>& paint)
{
    return renderImage (buttonWidth, buttonHeight, paint, theme::bgMain);
}

// Counts pixels whose red channel is strictly above level; the right and bottom edges of the area
// are excluded. Red stands in for brightness, which is exact for white or grey text but not for
// coloured pixels.
int countPixelsBrighterThan (const juce::Image& image, juce::Rectangle<int> area, int level)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getRed() > level ? 1 : 0;

    return count;
}

//==============================================================================
TEST (OskelLookAndFeel, SetsTheColourSchemeAndTheWidgetColours)
{
    OskelLookAndFeel lf;

    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    // These are the roles that stock JUCE widgets derive their default colours from, so they cover
    // widgets that have no entry of their own in the second table.
    const std::pair<Scheme::UIColour, juce::Colour> scheme[] {
        { Scheme::windowBackground, theme::bgMain },
        { Scheme::widgetBackground, theme::bgCard },
        { Scheme::menuBackground, theme::bgCard },
        { Scheme::outline, theme::hairline },
        { Scheme::defaultText, theme::textPrimary },
        { Scheme::defaultFill, theme::bgCardTop },
        { Scheme::highlightedText, theme::textPrimary },
        { Scheme::highlightedFill, theme::accentEmber },
        { Scheme::menuText, theme::textRow },
    };

    for (const auto& [role, colour] : scheme)
        EXPECT_EQ (lf.getCurrentColourScheme().getUIColour (role), colour) << (int) role;

    // In LookAndFeel_V4, setting the scheme recomputes the widget colours, so individual colours
    // have to be set after it. Some entries differ from their role on purpose: the scheme's menu
    // background is bgCard, but the popup menu background is transparent because
    // drawPopupMenuBackground paints the body and its shadow itself.
    const std::pair<int, juce::Colour> ids[] {
        { juce::ResizableWindow::backgroundColourId, theme::bgMain },
        { juce::DocumentWindow::textColourId, theme::textPrimary },
        { juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack },
        { juce::PopupMenu::textColourId, theme::textRow },
        { juce::PopupMenu::headerTextColourId, theme::textMuted },
        { juce::PopupMenu::highlightedBackgroundColourId, theme::bgCardHover },
        { juce::PopupMenu::highlightedTextColourId, theme::textPrimary },
        { juce::AlertWindow::backgroundColourId, theme::bgCard },
        { juce::AlertWindow::textColourId, theme::textRow },
        { juce::AlertWindow::outlineColourId, theme::bevelLight },
        { juce::ListBox::backgroundColourId, theme::bgWell },
        { juce::ListBox::outlineColourId, theme::hairline },
        { juce::TextEditor::backgroundColourId, theme::bgWell },
        { juce::TextEditor::outlineColourId, theme::hairline },
        { juce::TextEditor::textColourId, theme::textPrimary },
        { juce::Label::textColourId, theme::textPrimary },
        { juce::ToggleButton::textColourId, theme::textPrimary },
        { juce::ToggleButton::tickColourId, theme::accentAmber },
        { juce::ToggleButton::tickDisabledColourId, theme::textDim },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xFF151519u) },
        { juce::ComboBox::textColourId, theme::textPrimary },
        { juce::ComboBox::outlineColourId, theme::hairline },
        { juce::TextButton::buttonColourId, juce::Colour (0xFF23242Au) },
        { juce::TextButton::buttonOnColourId, theme::toggleGreenBg },
        { juce::TextButton::textColourOffId, theme::textPrimary },
        { juce::TextButton::textColourOnId, theme::textPrimary },
        { juce::Slider::textBoxTextColourId, theme::textRow },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
    };

    // JUCE declares its colour ids in hex, so a failure printed this way can be searched for in
    // the headers.
    for (const auto& [id, colour] : ids)
        EXPECT_EQ (lf.findColour (id), colour) << juce::String::toHexString (id);
}

TEST (OskelLookAndFeel, ButtonBackgroundsFollowTheComponentId)
{
    OskelLookAndFeel lf;
    using Painter = std::function<void (juce::Graphics&)>;

    // A dish is inset by another half pixel compared with a key.
    const auto dish = [] (bool pressed, bool hovered) -> Painter
    { return [=] (juce::Graphics& g)
      { theme::drawCircularDishButton (g, buttonArea.reduced (0.5f), pressed, hovered); }; };
    const auto key = [] (bool lit, bool hovered, juce::Colour accent, float corner) -> Painter
    { return [=] (juce::Graphics& g)
      { theme::drawHardwareButton (g, buttonArea, lit, hovered, accent, corner, true); }; };

    struct Case
    {
        const char* id;
        ButtonState state;
        Painter expected;
    };

    // What counts as pressed or lit depends on the id. The play dish follows its toggle state,
    // while settings_btn is pressed by the mouse. clear_rec_btn and mutate_btn ignore the toggle
    // state and light up just while held down. rec_dish_btn changes shape when on, from a dish to
    // a red key. The remaining ids, including the empty one, get an accentEmber key with corner 7
    // that is lit when on or down.
    const Case cases[] {
        { "play_dish_btn", { true, false, false }, dish (true, false) },
        { "settings_btn", { false, true, true }, dish (true, true) },
        { "reroll_pattern_btn", { false, true, false }, dish (false, true) },
        { "rec_dish_btn", { false, false, true }, dish (false, false) },  // idle: never pressed
        { "rec_dish_btn", { true, true, false }, key (true, true, theme::recRed, 13.0f) },
        { "clear_rec_btn", { true, false, false }, key (false, false, theme::recRed, 5.5f) },
        { "clear_rec_btn", { false, true, true }, key (true, true, theme::recRed, 5.5f) },
        { "mutate_btn", { true, false, false }, key (false, false, theme::accentCyan, 8.0f) },
        { "mutate_btn", { false, false, true }, key (true, false, theme::accentCyan, 8.0f) },
        { "sync_btn", { true, false, false }, key (true, false, theme::accentEmber, 7.0f) },
        { "", { false, true, false }, key (false, true, theme::accentEmber, 7.0f) },
        { "export_btn", { false, false, true }, key (true, false, theme::accentEmber, 7.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.state.on ? " on" : "") + (c.state.over ? " over" : "")
                      + (c.state.down ? " down" : ""));
        // The label "X" is set but not drawn, so this compares the background alone.
        EXPECT_TRUE (sameImage (drawTextButton (lf, c.id, "X", c.state, false), drawReference (c.expected)));
    }

    // GENERATE is always lit, hovered while pressed, with an accent outline.
    const auto generate = drawTextButton (lf, "generate_btn", "GENERATE", { false, false, true }, false);
    const auto generateKey = drawReference (key (true, true, theme::accentEmber, 8.0f));
    // The middle of the key matches the plain lit key, and the whole image does not: together the
    // two checks place the difference near the edge, where the outline runs.
    EXPECT_TRUE (sameArea (generate, generateKey, { 10, 8, 60, 10 }));
    EXPECT_FALSE (sameImage (generate, generateKey));
}

TEST (OskelLookAndFeel, UnknownToggledButtonsWriteWhiteBoldTextOnALitKey)
{
    OskelLookAndFeel lf;
    // Wide enough for the label but inside the key's edge, so the rim does not count as bright
    // text.
    const juce::Rectangle<int> textArea (10, 4, 60, 18);

    const auto on = drawTextButton (lf, "loop_btn", "LOOP", { true, false, false });
    // Pressed and toggled buttons share the same lit key. Its pixels add equally to both counts in
    // the bold check further down, so the difference there comes from the strokes alone.
    const auto downOnly = drawTextButton (lf, "loop_btn", "LOOP", { false, false, true });
    const auto off = drawTextButton (lf, "loop_btn", "LOOP", { false, false, false });
    const auto litKey = drawReference ([] (juce::Graphics& g)
                                       { theme::drawHardwareButton (g, buttonArea, true, false, theme::accentEmber, 7.0f, true); });

    // The key itself is the lit accentEmber key with corner 7; the text is all that differs.
    EXPECT_TRUE (sameImage (drawTextButton (lf, "loop_btn", "LOOP", { true, false, false }, false), litKey));
    // Needed next to the strip comparison below, which would also pass if no text were drawn at
    // all.
    EXPECT_FALSE (sameImage (on, litKey));
    // The label starts to the right of these 12 columns, so the key must be unchanged here.
    EXPECT_TRUE (sameArea (on, litKey, { 0, 0, 12, buttonHeight }));

    // White when on (or pressed), textRow (at most 0xDA) when off.
    EXPECT_GE (brightestComponent (on, textArea), 250);
    EXPECT_GE (brightestComponent (downOnly, textArea), 250);
    // 0xDA is 218, well under the 250 asked of white, so a button that stayed white when off would
    // fail.
    EXPECT_LE (brightestComponent (off, textArea), 0xDA);

    // Bold when on: thicker strokes than the white regular text of a pressed button.
    EXPECT_GT (countPixelsBrighterThan (on, textArea, 160), countPixelsBrighterThan (downOnly, textArea, 160));

    // Disabled text is dim whatever the state.
    EXPECT_LE (brightestComponent (drawTextButton (lf, "loop_btn", "LOOP", { true, false, false }, true, false),
                                   textArea),
               0x80);
}

TEST (OskelLookAndFeel, RecordButtonIsADishWhenIdleAndALitRedKeyWhenArmed)
{
    OskelLookAndFeel lf;

    const auto idle = drawTextButton (lf, "rec_dish_btn", "", { false, false, false });
    const auto idleDish = drawReference ([] (juce::Graphics& g)
                                         { theme::drawCircularDishButton (g, buttonArea.reduced (0.5f), false, false); });
    // The centre of the 80 x 26 button is pixel (40, 13). Asking for red to exceed blue by more
    // than 100 accepts any strong red without fixing the exact shade.
    const auto centre = idle.getPixelAt (buttonWidth / 2, buttonHeight / 2);
    EXPECT_GT (centre.getRed(), centre.getBlue() + 100);  // the red dot in the middle
    // The two strips leave out columns 32 to 47, where the dot sits; outside them the dish must be
    // exactly the plain one.
    EXPECT_TRUE (sameArea (idle, idleDish, { 0, 0, 32, buttonHeight }));
    EXPECT_TRUE (sameArea (idle, idleDish, { 48, 0, 32, buttonHeight }));

    const auto armed = drawTextButton (lf, "rec_dish_btn", "", { true, false, false });
    const auto redKey = drawReference ([] (juce::Graphics& g)
                                       { theme::drawHardwareButton (g, buttonArea, true, false, theme::recRed, 13.0f, true); });
    // Starts at column 18 to skip the dot around x = 11. The label is empty here, so the rest must
    // equal the bare key.
    EXPECT_TRUE (sameArea (armed, redKey, { 18, 0, 62, buttonHeight }));
    const auto dot = armed.getPixelAt (11, buttonHeight / 2);
    EXPECT_GT (dot.getRed(), dot.getBlue() + 100);  // the red dot at the left

    // Armed, the text (ARM or the elapsed time) follows the dot.
    const auto withText = drawTextButton (lf, "rec_dish_btn", "ARM", { true, false, false });
    EXPECT_GE (brightestComponent (withText, { 20, 4, 40, 18 }), 230);
    // Adding text must not move or cover the dot: columns 0 to 18 stay identical to the version
    // without text.
    EXPECT_TRUE (sameArea (withText, armed, { 0, 0, 19, buttonHeight }));
}

//==============================================================================
TEST (OskelLookAndFeel, ShortcutsWrittenInMenuTextBecomeKeyCaps)
{
    struct Case
    {
        const char* text;
        const char* shortcut;
        const char* expectedLabel;
        const char* expectedShortcut;
    };

    // A shortcut is split off when the text ends in a bracket starting with Cmd+, has at least two
    // spaces before it and a label in front of those. The spaces go too: "Export MIDI   (Cmd+E)"
    // has three and leaves "Export MIDI". A shortcut found in the text wins over the one passed
    // in, and without a match both strings come back unchanged.
    const Case cases[] {
        { "Save  (Cmd+S)", "", "Save", "Cmd+S" },
        { "Export MIDI   (Cmd+E)", "", "Export MIDI", "Cmd+E" },
        { "Save  (Cmd+S)", "Ctrl+Q", "Save", "Cmd+S" },
        { "  (Cmd+S)", "", "  (Cmd+S)", "" },        // at the start: not a shortcut
        { "Save (Cmd+S)", "", "Save (Cmd+S)", "" },  // one space is part of the label
        { "Save  (Cmd+S) now", "", "Save  (Cmd+S) now", "" },
        { "Save  (Ctrl+S)", "", "Save  (Ctrl+S)", "" },
        { "Delete", "Del", "Delete", "Del" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parts = OskelLookAndFeel::splitMenuItemText (c.text, c.shortcut);
        EXPECT_EQ (parts.label, juce::String (c.expectedLabel));
        EXPECT_EQ (parts.shortcut, juce::String (c.expectedShortcut));
    }
}

// Draws one item without a backing colour, so pixels the item does not touch keep alpha 0 and the
// ink counts see just the item. Note the order of the flags: highlighted comes last here but
// directly after enabled in drawPopupMenuItem.
juce::Image drawMenuItem (OskelLookAndFeel& lf, const juce::String& text, const juce::String& shortcut,
                          bool enabled = true, bool ticked = false, bool subMenu = false, bool highlighted = false)
{
    return renderImage (240, 24, [&] (juce::Graphics& g)
                        { lf.drawPopupMenuItem (g, { 0, 0, 240, 24 }, false, enabled, highlighted, ticked, subMenu, text,
                                                shortcut, nullptr, nullptr); });
}

TEST (OskelLookAndFeel, MenuItemsDrawTheirShortcutAsAKeyCapAtTheRight)
{
    OskelLookAndFeel lf;
    // Columns 170 to 219, right of where a short label such as "Save" ends.
    const juce::Rectangle<int> keyCapArea (170, 0, 50, 24);

    const auto written = drawMenuItem (lf, "Save  (Cmd+S)", "");
    // Writing the shortcut into the text and passing it separately must lead to the same pixels.
    EXPECT_TRUE (sameImage (written, drawMenuItem (lf, "Save", "Cmd+S")));
    EXPECT_GT (countInkInside (written, keyCapArea), 100);
    // Shows that the ink found above belongs to the key cap and not to the label or row.
    EXPECT_EQ (countInkInside (drawMenuItem (lf, "Save", ""), keyCapArea), 0);

    const auto atStart = drawMenuItem (lf, "  (Cmd+S)", "");
    EXPECT_EQ (countInkInside (atStart, keyCapArea), 0);
    // The unsplit text is still drawn, as an ordinary label on the left.
    EXPECT_GT (countInkInside (atStart, { 30, 0, 100, 24 }), 20);
}

TEST (OskelLookAndFeel, DisabledMenuItemsDrawAtThirtySixPercent)
{
    OskelLookAndFeel lf;

    // Label and chevron do not overlap, so every pixel scales on its own.
    const auto enabled = drawMenuItem (lf, "Replace with Suggested Chord", "", true, false, true);
    const auto disabled = drawMenuItem (lf, "Replace with Suggested Chord", "", false, false, true);
    int inked = 0, worst = 0;

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 240; ++x)
        {
            const int a = enabled.getPixelAt (x, y).getAlpha();
            const int b = disabled.getPixelAt (x, y).getAlpha();
            inked += a > 0 ? 1 : 0;
            // An opaque pixel of 255 should become round (91.8) = 92. The largest deviation is
            // kept, and one step is allowed for rounding.
            worst = std::max (worst, std::abs (b - juce::roundToInt (0.36f * (float) a)));
        }

    // Two blank images would have a deviation of 0, so enough pixels must really have been drawn.
    EXPECT_GT (inked, 100);
    EXPECT_LE (worst, 1);

    // The chevron is among them.
    const juce::Rectangle<int> chevronArea (205, 6, 12, 12);
    EXPECT_GE (brightestComponent (enabled, chevronArea), 0x80);
    EXPECT_GT (countInkInside (disabled, chevronArea), 5);

    // The tick dot fades too (over its faint halo and row tint).
    const auto tickedOn = drawMenuItem (lf, "Automatically Check", "", true, true).getPixelAt (23, 12);
    // The same pixel inside the tick dot, once enabled and once disabled.
    const auto tickedOff = drawMenuItem (lf, "Automatically Check", "", false, true).getPixelAt (23, 12);
    EXPECT_EQ (tickedOn.getAlpha(), 255);
    // 36 % of 255 gives a lower bound of 91. The upper bound of 114 leaves room for the halo and
    // tint below the dot, which add some alpha when layered, and still rejects a dot that is not
    // faded.
    EXPECT_GE (tickedOff.getAlpha(), (int) (0.36f * 255.0f));
    EXPECT_LE (tickedOff.getAlpha(), (int) (0.45f * 255.0f));
}

TEST (OskelLookAndFeel, SectionHeadersAreUpperCaseButAChordSymbolAfterTheBulletKeepsItsCase)
{
    OskelLookAndFeel lf;
    // Draws a header on a transparent image, so two headers can be compared by their pixels and
    // their ink counted.
    const auto draw = [&] (const juce::String& name)
    { return renderImage (300, 20, [&] (juce::Graphics& g)
                          { lf.drawPopupMenuSectionHeader (g, { 0, 0, 300, 20 }, name); }); };
    const auto bullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");

    // "CM" would read as C major: the symbol after the bullet is drawn as written.
    struct Case
    {
        // drawnLike is sent through the same drawing code as header. That works because
        // upper-casing a text already in capitals changes nothing, so equal pictures mean both end
        // up as the same text.
        juce::String header, drawnLike;
        bool same;
    };
    // The false rows matter most: if the symbol were upper-cased too, "Cm(add9)" and "CM(ADD9)"
    // would give the same picture and the row would fail.
    const Case cases[] {
        { "updates", "UPDATES", true },
        { "Scale Degrees (In Key)", "SCALE DEGREES (IN KEY)", true },
        { "Chord Slot #1" + bullet + "Cm(add9)", "CHORD SLOT #1" + bullet + "Cm(add9)", true },
        { "Chord Slot #1" + bullet + "Cm(add9)", "CHORD SLOT #1" + bullet + "CM(ADD9)", false },
        { "Chord Slot #3" + bullet + "Bbm7/Db", "CHORD SLOT #3" + bullet + "BBM7/DB", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sameImage (draw (c.header), draw (c.drawnLike)), c.same) << c.header << " drawn like " << c.drawnLike;

    const auto lower = draw ("updates");
    EXPECT_GT (countInkInside (lower, { 21, 0, 100, 20 }), 20);
    // No ink may fall outside x 21 to 278 and y 2 to 17, which keeps a margin on all four sides.
    EXPECT_EQ (countInkOutside (lower, { 21, 2, 258, 16 }), 0);
}

TEST (OskelLookAndFeel, IdealMenuItemSizes)
{
    OskelLookAndFeel lf;
    int w = 0, h = 0;

    // A separator has a fixed size: neither the text nor the standard height of 30 has an effect.
    lf.getIdealPopupMenuItemSize ("anything", true, 30, w, h);
    EXPECT_EQ (w, 60);
    EXPECT_EQ (h, 9);

    // Zero or a negative standard height means none was given and yields 26. Positive heights are
    // raised to at least 24, so 1 becomes 24 while 25 stays as it is.
    const std::pair<int, int> heights[] { { 0, 26 }, { -4, 26 }, { 1, 24 }, { 17, 24 }, { 24, 24 }, { 25, 25 }, { 40, 40 } };

    for (const auto& [standard, expected] : heights)
    {
        lf.getIdealPopupMenuItemSize ("Lock Chord Slot", false, standard, w, h);
        EXPECT_EQ (h, expected) << standard;
        // A label narrower than 111 px gets the fixed minimum width.
        EXPECT_EQ (w, 172);
    }

    // Wide labels: their width rounded up plus 62; the switch to that rule is at 111 px.
    const juce::String longText ("Update Available: Korvu 1.4.2 - Install Update...");
    const float longWidth = theme::getTextWidth (lf.getPopupMenuFont(), longText);
    // A precondition for the check below: a narrower label would get the minimum width, and the
    // formula would not apply.
    ASSERT_GE (longWidth, 111.0f);
    lf.getIdealPopupMenuItemSize (longText, false, 0, w, h);
    EXPECT_EQ (w, (int) std::ceil (longWidth) + 62);

    juce::String text;

    // Stops at the longest run of m that still measures under 111 px, so one more m crosses the
    // limit. Measuring with the menu's own font keeps the test independent of the exact glyph
    // widths.
    while (theme::getTextWidth (lf.getPopupMenuFont(), text + "m") < 111.0f)
        text << "m";

    lf.getIdealPopupMenuItemSize (text, false, 0, w, h);
    // Just under the limit the width is still 172, though rounding up and adding 62 could already
    // give 173; one letter more switches to the formula.
    EXPECT_EQ (w, 172);
    lf.getIdealPopupMenuItemSize (text + "m", false, 0, w, h);
    EXPECT_EQ (w, (int) std::ceil (theme::getTextWidth (lf.getPopupMenuFont(), text + "m")) + 62);
}

TEST (OskelLookAndFeel, MenuWindowsAreTransparentWithRoomForTheirShadow)
{
    OskelLookAndFeel lf;
    EXPECT_EQ (lf.getPopupMenuBorderSize(), 12);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 11.8f);

    juce::Component window;
    // Starts opaque so that the call below has something to change. An opaque component promises
    // to fill its whole area, which a menu with a soft shadow around it does not do.
    window.setOpaque (true);
    lf.preparePopupMenuWindow (window);
    EXPECT_FALSE (window.isOpaque());

    // Too small for a body: nothing at all.
    const auto tiny = renderImage (23, 60, [&] (juce::Graphics& g)
                                   { lf.drawPopupMenuBackground (g, 23, 60); });
    EXPECT_EQ (countInkInside (tiny, tiny.getBounds()), 0);

    const auto menu = renderImage (200, 100, [&] (juce::Graphics& g)
                                   { lf.drawPopupMenuBackground (g, 200, 100); });
    // With the 12 px border the body ends at y = 88. Pixel 50 is therefore inside it, and pixel 96
    // lies in the border, where just the shadow can leave ink.
    EXPECT_EQ (menu.getPixelAt (100, 50).getAlpha(), 255);
    EXPECT_GT (menu.getPixelAt (100, 96).getAlpha(), 0);  // shadow below the body
    EXPECT_EQ (menu.getPixelAt (100, 0).getAlpha(), 0);   // the offset leaves the top clear
}

TEST (OskelLookAndFeel, MenusOpenInTheGivenParentOrTheMenuParentWhileItShows)
{
    OskelLookAndFeel lf;
    juce::Component explicitParent, editor;

    // A parent given in the options is returned as it is, even though this one is not on screen
    // either.
    EXPECT_EQ (lf.getParentComponentForMenuOptions (juce::PopupMenu::Options().withParentComponent (&explicitParent)),
               &explicitParent);

    // A menu parent that is not on screen is passed over.
    lf.setMenuParent (&editor);
    EXPECT_EQ (lf.getMenuParent(), &editor);
    // editor has no window and is not visible, so it can't host a menu; the null result leaves the
    // menu without a parent component.
    EXPECT_EQ (lf.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);

    {
        // The component dies at the end of this block while still registered as the menu parent.
        // Getting null afterwards means the look-and-feel tracks its lifetime; a plain pointer
        // would dangle here.
        auto gone = std::make_unique<juce::Component>();
        lf.setMenuParent (gone.get());
    }
    EXPECT_EQ (lf.getMenuParent(), nullptr);
}

//==============================================================================
TEST (OskelLookAndFeel, ComboBoxTextSitsLeftOfTheArrow)
{
    OskelLookAndFeel lf;
    juce::ComboBox box;
    juce::Label label;

    // Boxes of 35 px and up give 24 px to the margin and arrow: 100 - 24 = 76 and 35 - 24 = 11.
    // Narrower boxes give up just 10: 34 - 10 = 24. The values 34 and 35 sit on both sides of that
    // switch.
    const std::pair<int, int> widths[] { { 100, 76 }, { 35, 11 }, { 34, 24 }, { 20, 10 } };

    for (const auto& [width, labelWidth] : widths)
    {
        box.setBounds (0, 0, width, 24);
        lf.positionComboBoxText (box, label);
        // The text starts 8 px from the left and keeps 1 px free above and below, so a 24 px box
        // has a 22 px label.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, labelWidth, 22)) << width;
    }

    // Positioning the label also sets its font.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 10.8f);
}

TEST (OskelLookAndFeel, SlidersDrawAsHardwareFadersAndKnobs)
{
    OskelLookAndFeel lf;

    juce::Slider fader (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    fader.setRange (40.0, 240.0);
    // The expected fader position is (90 - 40) / (240 - 40) = 0.25.
    fader.setValue (90.0, juce::dontSendNotification);
    fader.setBounds (0, 0, 150, 30);

    const auto drawFader = [&]
    {
        // The slider position passed here is 0, not a quarter of the width. The match with 0.25
        // therefore shows that the fader is drawn from the slider's value and range.
        return renderImage (150, 30, [&] (juce::Graphics& g)
                            { lf.drawLinearSlider (g, 0, 0, 150, 30, 0.0f, 0.0f, 150.0f, juce::Slider::LinearHorizontal, fader); });
    };
    const auto expectedFader = [] (float alpha)
    {
        // The track is inset by 6 px at both ends: 150 - 2 * 6 = 138.
        return renderImage (150, 30, [=] (juce::Graphics& g)
                            { theme::drawHardwareFader (g, { 6.0f, 0.0f, 138.0f, 30.0f }, 0.25f, false, false, alpha, false); });
    };

    EXPECT_TRUE (sameImage (drawFader(), expectedFader (1.0f)));
    // Disabling changes just the opacity, to 0.45. drawFader reads the slider by reference, so the
    // second call picks up the new state.
    fader.setEnabled (false);
    EXPECT_TRUE (sameImage (drawFader(), expectedFader (0.45f)));

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setBounds (0, 0, 66, 66);

    // Unlike the fader, the knob takes the position from the argument: the slider still has its
    // default value, yet 0.3 is drawn. The start and end angles of 0 and 1 leave no trace either,
    // since the reference is painted without them.
    const auto drawnKnob = renderImage (66, 66, [&] (juce::Graphics& g)
                                        { lf.drawRotarySlider (g, 0, 0, 66, 66, 0.3f, 0.0f, 1.0f, knob); });
    const auto expectedKnob = renderImage (66, 66, [] (juce::Graphics& g)
                                           { theme::drawRotaryKnob (g, { 1.0f, 1.0f, 64.0f, 64.0f }, 0.3f, false, false, 1.0f); });
    EXPECT_TRUE (sameImage (drawnKnob, expectedKnob));
}

TEST (OskelLookAndFeel, TitleBarIsTheWindowBackgroundWithTheName)
{
    OskelLookAndFeel lf;
    // Created without buttons and without being added to the desktop, so no native window is
    // needed.
    juce::DocumentWindow window ("Korvu", theme::bgMain, 0, false);

    const auto bar = renderImage (300, 26, [&] (juce::Graphics& g)
                                  { lf.drawDocumentWindowTitleBar (window, g, 300, 26, 10, 200, nullptr, true); });
    // Far from the name, so the bare background must appear here in exactly its own colour.
    EXPECT_EQ (bar.getPixelAt (250, 2), theme::bgMain);
    // The name falls inside these 60 columns, as the title space begins at x = 10.
    EXPECT_GT (brightestComponent (bar, { 10, 0, 60, 26 }), 180);
    // Blue is the strongest component of bgMain, so finding nothing brighter to the right of the
    // name rules out an icon, a gradient or other lighter decoration there.
    EXPECT_EQ (brightestComponent (bar, { 80, 0, 220, 26 }), (int) theme::bgMain.getBlue());
}
}  // namespace
