/*
 * Paints the JUCE widgets from their live state: each callback works out geometry and state, then
 * draws directly or hands over to the shared hardware drawing functions. Buttons are painted in
 * two calls, background then text, which both choose a style by component ID and so must be kept
 * in step. The popup menu overrides that take Options forward to the plain versions, so a change
 * there reaches both. Menu insets are spread over the background, row, border and size methods and
 * have to agree. The one stored field is the non-owning menu parent; the colours are set once in
 * the constructor.
 */
#include "theme/OskelLookAndFeel.h"

#include "theme/PopupMenus.h"
#include "theme/Theme.h"

#include <cmath>

namespace Korvu::theme
{

namespace
{
    constexpr float kDisabledControlAlpha = 0.45f;
    constexpr float kDisabledMenuItemOpacity = 0.36f;

    // Returns a Path because the menu shadow is rendered from a path, and the same shape is then
    // filled as the body.
    juce::Path roundedRectangle (juce::Rectangle<float> area, float cornerRadius)
    {
        juce::Path p;
        p.addRoundedRectangle (area, cornerRadius);
        return p;
    }

    void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter)
    {
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    }

    /** The five of a die: an outlined rounded square with pips at the corners and the centre. */
    void drawDieFace (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
    {
        // Fixed sizes that equal what drawDiceIcon computes for a 13 by 13 area: an 11 pixel die,
        // pips of 1.87 and an inset of 2.97. The two dice look alike only while both sets of
        // numbers match. This one sits exactly on the given centre, without the one pixel shift of
        // the other.
        const auto face = juce::Rectangle<float> (11.0f, 11.0f).withCentre (centre);
        g.setColour (colour);
        g.drawRoundedRectangle (face, 2.4f, 1.2f);

        constexpr float pip = 1.87f, inset = 2.97f;
        fillDisc (g, { face.getX() + inset, face.getY() + inset }, pip);
        fillDisc (g, { face.getRight() - inset, face.getY() + inset }, pip);
        fillDisc (g, face.getCentre(), pip);
        fillDisc (g, { face.getX() + inset, face.getBottom() - inset }, pip);
        fillDisc (g, { face.getRight() - inset, face.getBottom() - inset }, pip);
    }

    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Font font,
                   juce::Colour colour, juce::Justification justification)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, area, justification, false);
    }

    /** A sub-menu's chevron ending at right; returns the width it takes. */
    float drawSubMenuChevron (juce::Graphics& g, float right, float cy, juce::Colour colour)
    {
        juce::Path chevron;
        chevron.startNewSubPath (right - 7.0f, cy - 3.5f);
        chevron.lineTo (right - 2.8f, cy);
        chevron.lineTo (right - 7.0f, cy + 3.5f);

        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // More than the chevron itself covers: it starts 7 left of the given edge, so whatever is
        // drawn next keeps a gap of about 7 pixels.
        return 14.0f;
    }

    /** A menu item's shortcut as a key cap ending at right; returns the width it takes. */
    float drawShortcutCap (juce::Graphics& g, const juce::String& shortcut, float right, float cy, float opacity)
    {
        const auto keyFont = makeFont (9.2f, false);
        // The text width is rounded up and padded by 6 on each side. Text 25.3 wide gives a cap of
        // 38, and the returned 46 includes an 8 pixel gap before the label.
        const float capWidth = std::ceil (getTextWidth (keyFont, shortcut)) + 12.0f;
        const juce::Rectangle<float> cap (right - capWidth, cy - 8.0f, capWidth, 16.0f);

        g.setColour (juce::Colour (0xFF131317u).withMultipliedAlpha (opacity));
        g.fillRoundedRectangle (cap, 4.0f);
        g.setColour (juce::Colour (0xFF2E3038u).withMultipliedAlpha (opacity));
        // Insetting by half the line width keeps the outline inside the filled cap.
        g.drawRoundedRectangle (cap.reduced (0.4f), 4.0f, 0.8f);
        drawText (g, shortcut, cap, keyFont, textMuted.withMultipliedAlpha (opacity), juce::Justification::centred);
        return capWidth + 8.0f;
    }

    /** The play button's dish: a stop square while playing, else a play triangle. */
    void drawPlayDish (juce::Graphics& g, juce::Point<float> c, bool playing, juce::Colour triangle)
    {
        if (playing)
        {
            // A larger translucent square is laid down first, so the solid one on top appears to
            // have a soft rim.
            g.setColour (juce::Colours::white.withAlpha (0.24f));
            g.fillRoundedRectangle (juce::Rectangle<float> (10.4f, 10.4f).withCentre (c), 2.2f);
            g.setColour (juce::Colours::white);
            g.fillRoundedRectangle (juce::Rectangle<float> (7.8f, 7.8f).withCentre (c), 1.4f);
            return;
        }
        juce::Path play;
        // The triangle reaches further right (5.5) than left (3.1). Its centre of mass lies near c
        // that way, whereas centring its bounding box would make it look shifted to the left.
        play.addTriangle (c.x - 3.1f, c.y - 4.7f, c.x - 3.1f, c.y + 4.7f, c.x + 5.5f, c.y);
        g.setColour (triangle);
        g.fillPath (play);
    }

    /** The record button's dish: a glowing dot and the take's time while recording, else a red dot. */
    void drawRecordDish (juce::Graphics& g, const juce::TextButton& button, juce::Rectangle<float> bounds, bool over)
    {
        const auto c = bounds.getCentre();
        if (! button.getToggleState())
        {
            g.setColour (recRed.withAlpha (over ? 1.0f : 0.8f));
            fillDisc (g, c, 7.4f);
            return;
        }
        // While the button is toggled on, the dot moves to the left edge to make room for text.
        // Its halo ends at about 16 pixels and the text starts at 20. The text is the button's
        // own, so whoever owns the button has to keep it up to date and repaint.
        const juce::Point<float> dot (bounds.getX() + 11.0f, c.y);
        g.setColour (recRed.withAlpha (0.32f));
        fillDisc (g, dot, 10.4f);
        g.setColour (recRed);
        fillDisc (g, dot, 6.6f);

        drawText (g, button.getButtonText(),
                  { bounds.getX() + 20.0f, bounds.getY(), bounds.getWidth() - 23.0f, bounds.getHeight() },
                  makeFont (9.8f, true).withExtraKerningFactor (0.04f), textPrimary, juce::Justification::centredLeft);
    }
}  // namespace

//==============================================================================
OskelLookAndFeel::OskelLookAndFeel()
{
    // Has to come before the loop below: setting the scheme re-initialises the colour IDs from it
    // and would overwrite the individual colours. The nine entries are positional, in the order of
    // JUCE's ColourScheme UI colours.
    setColourScheme ({ bgMain, bgCard, bgCard, hairline, textPrimary, bgCardTop, textPrimary, accentEmber, textRow });

    const std::pair<int, juce::Colour> colourIds[] {
        { juce::ResizableWindow::backgroundColourId, bgMain },
        { juce::DocumentWindow::textColourId, textPrimary },
        // Menus paint their own rounded, shadowed body in drawPopupMenuBackground.
        { juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack },
        { juce::PopupMenu::textColourId, textRow },
        { juce::PopupMenu::headerTextColourId, textMuted },
        { juce::PopupMenu::highlightedBackgroundColourId, bgCardHover },
        { juce::PopupMenu::highlightedTextColourId, textPrimary },
        { juce::AlertWindow::backgroundColourId, bgCard },
        { juce::AlertWindow::textColourId, textRow },
        { juce::AlertWindow::outlineColourId, bevelLight },
        { juce::ListBox::backgroundColourId, bgWell },
        { juce::ListBox::outlineColourId, hairline },
        { juce::TextEditor::backgroundColourId, bgWell },
        { juce::TextEditor::outlineColourId, hairline },
        { juce::TextEditor::textColourId, textPrimary },
        { juce::Label::textColourId, textPrimary },
        { juce::ToggleButton::textColourId, textPrimary },
        { juce::ToggleButton::tickColourId, accentAmber },
        { juce::ToggleButton::tickDisabledColourId, textDim },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xFF151519u) },
        { juce::ComboBox::textColourId, textPrimary },
        { juce::ComboBox::outlineColourId, hairline },
        { juce::TextButton::buttonColourId, juce::Colour (0xFF23242Au) },
        { juce::TextButton::buttonOnColourId, toggleGreenBg },
        { juce::TextButton::textColourOffId, textPrimary },
        { juce::TextButton::textColourOnId, textPrimary },
        { juce::Slider::textBoxTextColourId, textRow },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
    };

    for (const auto& [id, colour] : colourIds)
        setColour (id, colour);
}

OskelLookAndFeel::~OskelLookAndFeel()
{
    menuParent = nullptr;
}

void OskelLookAndFeel::setMenuParent (juce::Component* parent)
{
    // A SafePointer does not own the component and turns null when it is deleted, so the parent
    // may go away before this object does. Passing nullptr clears it.
    menuParent = parent;
}

//==============================================================================
void OskelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool over, bool down)
{
    // Styles are matched by exact component ID, and an unknown or empty ID falls through to the
    // plain key at the end. "export_btn" has a face of its own in drawButtonText but takes the
    // plain key here.
    const auto b = button.getLocalBounds().toFloat().reduced (1.0f);
    const auto id = button.getComponentID();
    const bool on = button.getToggleState();
    const bool enabled = button.isEnabled();

    if (id == "play_dish_btn" || id == "settings_btn" || id == "reroll_pattern_btn")
    {
        // A press looks the same as the toggled-on state.
        drawCircularDishButton (g, b.reduced (0.5f), on || down, over);
    }
    else if (id == "rec_dish_btn")
    {
        // Idle it is a dish like the play button; armed or recording it lights up red.
        if (on)
            drawHardwareButton (g, b, true, over, recRed, 13.0f, enabled);
        else
            drawCircularDishButton (g, b.reduced (0.5f), false, over);
    }
    else if (id == "clear_rec_btn")
    {
        // Only a press counts here; the toggle state is not used.
        drawHardwareButton (g, b, down, over, recRed, 5.5f, enabled);
    }
    else if (id == "generate_btn")
    {
        // The state that other keys take from a toggle or press is always true here, so a press is
        // shown through the hover argument instead. The amber outline is drawn afterwards, on top
        // of the key.
        drawHardwareButton (g, b, true, down || over, accentEmber, 8.0f, enabled);
        g.setColour (accentAmber.withAlpha (over ? 0.55f : 0.34f));
        g.drawRoundedRectangle (b.reduced (0.5f), 8.0f, 0.95f);
    }
    else if (id == "mutate_btn")
    {
        drawHardwareButton (g, b, down, over, accentCyan, 8.0f, enabled);
    }
    else
    {
        drawHardwareButton (g, b, on || down, over, accentEmber, 7.0f, enabled);
    }
}

void OskelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool down)
{
    // The full bounds position glyphs, while b has the same one pixel inset as the key in
    // drawButtonBackground and serves the captions that share space with an icon.
    const auto bounds = button.getLocalBounds().toFloat();
    const auto b = bounds.reduced (1.0f);
    const auto c = bounds.getCentre();
    const auto id = button.getComponentID();
    const bool on = button.getToggleState();
    // The default glyph and caption colour, which brightens under the mouse. Several branches
    // below replace it for pressed, toggled or disabled states.
    const auto t = over ? textPrimary : textRow;

    if (id == "play_dish_btn")
        drawPlayDish (g, c, on, t);
    else if (id == "rec_dish_btn")
        drawRecordDish (g, button, bounds, over);
    else if (id == "clear_rec_btn")
    {
        // A fixed caption, as for GENERATE and EXPORT below: setting the button's text does not
        // change what these three show.
        drawText (g, "CLEAR", bounds, makeFont (8.2f, true).withExtraKerningFactor (0.08f),
                  over ? textPrimary : recRed.brighter (0.25f), juce::Justification::centred);
    }
    else if (id == "settings_btn")
    {
        drawGearIcon (g, juce::Rectangle<float> (15.0f, 15.0f).withCentre (c),
                      down ? accentAmber : (over ? textPrimary : textMuted));
    }
    else if (id == "reroll_pattern_btn")
    {
        drawDieFace (g, c, down ? accentAmber : t);
    }
    else if (id == "generate_btn")
    {
        // The icon covers x from 13 to 26, and trimming 22 off the left of b centres the caption
        // in what remains. On a button 120 wide the caption area runs from 23 to 119, so its
        // centre is at 71 instead of 60.
        drawDiceIcon (g, { bounds.getX() + 13.0f, c.y - 6.5f, 13.0f, 13.0f }, accentAmber.brighter (0.25f));
        drawText (g, "GENERATE", b.withTrimmedLeft (22.0f), makeFont (10.6f, true).withExtraKerningFactor (0.11f),
                  button.isEnabled() ? juce::Colours::white : textDim, juce::Justification::centred);
    }
    else if (id == "export_btn")
    {
        // The same layout as GENERATE with a smaller offset: the icon ends at 22 and the caption
        // area starts at 18, which works because the text is centred and not left-aligned.
        drawSaveIcon (g, { bounds.getX() + 9.0f, c.y - 6.5f, 13.0f, 13.0f }, t);
        drawText (g, "EXPORT", b.withTrimmedLeft (17.0f), makeFont (9.8f, false).withExtraKerningFactor (0.09f), t,
                  juce::Justification::centred);
    }
    else
    {
        const bool mutate = id == "mutate_btn";
        // Disabled is tested first, so a disabled key that is toggled on still gets dim text.
        const auto colour = ! button.isEnabled() ? textDim : ((on || down) ? juce::Colours::white : t);
        drawText (g, button.getButtonText(), bounds,
                  makeFont (mutate ? 10.4f : 10.0f, on || mutate).withExtraKerningFactor (0.09f), colour,
                  juce::Justification::centred);
    }
}

//==============================================================================
void OskelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const float w = (float) width, h = (float) height;

    // Gives up when the body would be under 10 pixels in either direction, that is for windows
    // narrower than 24 or lower than 23.
    if (w - 14.0f < 10.0f || h - 13.0f < 10.0f)
        return;

    // The window is transparent (preparePopupMenuWindow); the body floats inside it with room for its shadow.
    const juce::Rectangle<float> body (7.0f, 5.0f, w - 14.0f, h - 13.0f);
    const auto shape = roundedRectangle (body, 11.0f);

    // Built on the first call and shared by all menus after that. The shadow is rendered before
    // the body is filled, so the body covers its inner part.
    static const DropShadow menuShadow { { juce::Colour (0xD8000000u), 8, { 0, 4 }, 0 },
                                         { juce::Colour (0x88000000u), 2, { 0, 1 }, 0 } };
    menuShadow.render (g, shape);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF212227u), body.getY(),
                                                       juce::Colour (0xFF17171Bu), body.getBottom()));
    g.fillPath (shape);

    // Two outlines form the rim: a dark one at the edge and a faint light one inside it. The inner
    // radius is smaller so that both curves run parallel.
    g.setColour (juce::Colour (0xEE08080Au));
    g.drawRoundedRectangle (body.reduced (0.2f), 11.0f, 1.0f);
    g.setColour (juce::Colour (0x26FFFFFFu));
    g.drawRoundedRectangle (body.reduced (1.0f), 10.2f, 0.9f);
}

void OskelLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                           const juce::PopupMenu::Options&)
{
    drawPopupMenuBackground (g, width, height);
}

OskelLookAndFeel::MenuItemText OskelLookAndFeel::splitMenuItemText (const juce::String& text,
                                                                    const juce::String& shortcutKeyText)
{
    // The marker needs two spaces before the bracket and the literal "Cmd+"; any other spelling
    // stays part of the label. Comparing with 0 also rejects a text that starts with the marker,
    // which would leave an empty label.
    const int marker = text.indexOf ("  (Cmd+");

    if (marker > 0 && text.endsWithChar (')'))
        return { text.substring (0, marker).trimEnd(), text.substring (marker + 3, text.length() - 1) };

    return { text, shortcutKeyText };
}

void OskelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Separators return before any text or state is looked at.
    if (isSeparator)
    {
        g.setColour (juce::Colour (0x18FFFFFFu));
        g.fillRect ((float) area.getX() + 18.0f, (float) area.getCentreY(), (float) area.getWidth() - 36.0f, 1.0f);
        return;
    }

    // The row is inset 12 from each side of the window. The painted body starts at 7, so
    // highlights stay 5 pixels clear of its edge.
    const juce::Rectangle<float> r ((float) area.getX() + 12.0f, (float) area.getY() + 1.5f,
                                    (float) area.getWidth() - 24.0f, (float) area.getHeight() - 3.0f);
    const float opacity = isActive ? 1.0f : kDisabledMenuItemOpacity;
    const float cy = r.getCentreY();
    // A disabled item never gets the highlight, even with the mouse over it.
    const bool highlighted = isHighlighted && isActive;

    if (highlighted)
    {
        g.setColour (juce::Colour (0xFF2C2D34u));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (juce::Colour (0x2AFFFFFFu));
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 0.8f);
    }
    else if (isTicked)
    {
        g.setColour (juce::Colour (0x12FFFFFFu).withMultipliedAlpha (opacity));
        g.fillRoundedRectangle (r, 6.0f);
    }

    // Icon and tick share this slot. A 12 pixel icon spans 5.5 to 17.5 from the row's left edge,
    // ahead of the label at 23. An item with both shows the icon, and its ticked state then shows
    // in the bold, brighter label and the row fill.
    const juce::Point<float> tickCentre (r.getX() + 11.5f, cy);

    if (icon != nullptr)
    {
        icon->drawWithin (g, juce::Rectangle<float> (12.0f, 12.0f).withCentre (tickCentre),
                          juce::RectanglePlacement::centred, opacity);
    }
    else if (isTicked)
    {
        g.setColour (juce::Colours::white.withAlpha (0.25f * opacity));
        fillDisc (g, tickCentre, 9.0f);
        g.setColour (juce::Colours::white.withAlpha (opacity));
        fillDisc (g, tickCentre, 4.4f);
    }

    const auto parts = splitMenuItemText (text, shortcutKeyText);
    // The right limit for the label, moved left by each decoration drawn. In a 224 wide area at x
    // 0 it starts at 202; a chevron takes 14, leaving 188, and the label from 35 gets 153 pixels.
    // The chevron has to be drawn first to stay outermost, with the key cap to its left.
    float e = r.getRight() - 10.0f;

    if (hasSubMenu)
        e -= drawSubMenuChevron (g, e, cy, (isHighlighted ? textPrimary : textMuted).withMultipliedAlpha (opacity));
    if (parts.shortcut.isNotEmpty())
        e -= drawShortcutCap (g, parts.shortcut, e, cy, opacity);

    juce::Colour labelColour = (highlighted || isTicked) ? textPrimary : textRow;

    // An item's own colour replaces the highlighted and ticked colours, but is still faded when
    // the item is disabled.
    if (textColour != nullptr)
        labelColour = *textColour;

    const float labelX = r.getX() + 23.0f;
    g.setColour (labelColour.withMultipliedAlpha (opacity));
    g.setFont (makeFont (11.6f, isTicked));
    // The minimum of 20 keeps the rectangle valid when decorations use up a narrow row. The text
    // is limited to one line and is squeezed or shortened to fit.
    g.drawFittedText (parts.label,
                      juce::Rectangle<float> (labelX, r.getY(), std::max (20.0f, e - labelX), r.getHeight())
                          .toNearestInt(),
                      juce::Justification::centredLeft, 1);
}

void OskelLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     bool isHighlighted, const juce::PopupMenu::Item& item,
                                                     const juce::PopupMenu::Options&)
{
    // A sub-menu without items gets no chevron.
    const bool hasSubMenu = item.subMenu != nullptr && item.subMenu->getNumItems() > 0;
    // A transparent colour means the item has none of its own, which drawPopupMenuItem expects as
    // a null pointer. Otherwise the pointer refers into item and is used just for this call.
    const auto* colour = item.colour.isTransparent() ? nullptr : &item.colour;

    drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, isHighlighted, item.isTicked, hasSubMenu, item.text,
                       item.shortcutKeyDescription, item.image.get(), colour);
}

void OskelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    // Headers start 21 from the left, between the tick slot's start and the labels at 35, and have
    // the same margin on the right.
    g.setColour (textMuted);
    g.setFont (makeFont (9.0f, true).withExtraKerningFactor (0.12f));
    g.drawFittedText (getSectionHeaderDisplayText (sectionName), area.getX() + 21, area.getY() + 2, area.getWidth() - 42,
                      area.getHeight() - 4, juce::Justification::centredLeft, 1);
}

void OskelLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                              const juce::String& sectionName,
                                                              const juce::PopupMenu::Options&)
{
    drawPopupMenuSectionHeader (g, area, sectionName);
}

juce::Font OskelLookAndFeel::getPopupMenuFont()
{
    // Used by getIdealPopupMenuItemSize to measure rows. It is slightly larger than the 11.6 the
    // labels are drawn at, which gives regular-weight labels a little slack. Keep the two sizes
    // close, or menus become too narrow or too wide.
    return makeFont (11.8f, false);
}

void OskelLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const juce::Rectangle<float> area (2.0f, 0.0f, (float) width - 4.0f, (float) height);
    g.setColour (juce::Colour (0xEE18181Du));
    g.fillRoundedRectangle (area, 6.0f);

    const auto c = area.getCentre();
    juce::Path arrow;

    // Both triangles are 8 wide and 5 high around the same centre; the sign of the vertical
    // offsets alone decides where the tip points.
    if (isScrollUpArrow)
        arrow.addTriangle (c.x - 4.0f, c.y + 2.5f, c.x + 4.0f, c.y + 2.5f, c.x, c.y - 2.5f);
    else
        arrow.addTriangle (c.x - 4.0f, c.y - 2.5f, c.x + 4.0f, c.y - 2.5f, c.x, c.y + 2.5f);

    g.setColour (textPrimary);
    g.fillPath (arrow);
}

void OskelLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                  int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 60;
        idealHeight = 9;
        return;
    }

    // A height below 1 means no standard height was given, and 26 is used. A given height is
    // raised to at least 24, so 20 becomes 24 while 30 stays 30.
    if (standardMenuItemHeight < 1)
        idealHeight = 26;
    else
        idealHeight = std::max (24, standardMenuItemHeight);

    // Measures the whole text, including a shortcut written at its end, so that part also reserves
    // width for the key cap.
    const float textWidth = getTextWidth (getPopupMenuFont(), text);
    // The 62 covers the fixed parts of a row: 12 outside on each side, 23 before the label and 10
    // after it, 57 in all, with 5 to spare. Text 111 wide gives 173, so the step up from the 172
    // minimum is a single pixel. Adjust this together with the insets in drawPopupMenuItem.
    idealWidth = textWidth < 111.0f ? 172 : (int) std::ceil (textWidth) + 62;
}

void OskelLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                             int standardMenuItemHeight, int& idealWidth,
                                                             int& idealHeight, const juce::PopupMenu::Options&)
{
    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void OskelLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    // The rounded body and its shadow need the corners to show through.
    newWindow.setOpaque (false);
}

juce::Component* OskelLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A parent named in the options comes first, then the stored one, then JUCE's default choice.
    if (auto* parent = options.getParentComponent())
        return parent;

    // The stored parent may have been deleted, which makes the pointer null, or may be hidden, in
    // which case a menu inside it would not be seen.
    if (auto* parent = menuParent.getComponent(); parent != nullptr && parent->isShowing())
        return parent;

    return LookAndFeel_V4::getParentComponentForMenuOptions (options);
}

int OskelLookAndFeel::getPopupMenuBorderSize()
{
    // Must stay larger than the margins in drawPopupMenuBackground. With the body 5 from the top
    // and 8 from the bottom, 12 leaves 7 pixels above the first row and 4 below the last.
    return 12;
}

int OskelLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    return getPopupMenuBorderSize();
}

//==============================================================================
void OskelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                     juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    const bool open = box.isPopupActive();
    // True includes child components. The label covers most of the box, and without this the hover
    // look would vanish over the text.
    const bool hovered = box.isMouseOver (true);

    drawHardwareButton (g, { 1.0f, 1.0f, w - 2.0f, h - 2.0f }, isButtonDown || open, hovered, accentEmber, 7.0f,
                        box.isEnabled());

    // The arrow is placed from the right edge by a fixed distance; the button rectangle passed in
    // by JUCE is not used.
    const juce::Point<float> c (w - 11.5f, h * 0.5f);
    juce::Path arrow;
    arrow.addTriangle (c.x - 2.6f, c.y - 1.4f, c.x + 2.6f, c.y - 1.4f, c.x, c.y + 2.2f);
    g.setColour ((isButtonDown || open || hovered) ? textPrimary : textMuted);
    g.fillPath (arrow);
}

void OskelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int w = box.getWidth();
    // Normally the label runs from 8 to 16 short of the right edge, just clear of the arrow, whose
    // left corner is about 14 from that edge. A box narrower than 35 gives up this clearance for
    // text room: at 34 the label is 24 wide instead of 10.
    label.setBounds (8, 1, w - (w < 35 ? 10 : 24), box.getHeight() - 2);
    label.setFont (makeFont (10.8f, false).withExtraKerningFactor (0.03f));
}

void OskelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Taken from the slider's value instead of the pixel positions JUCE passes in, so it is a
    // fraction of the length that respects any skew. Both uses below clamp it to 0 to 1.
    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());

    if (style == juce::Slider::LinearBar)
    {
        // A read-out box whose fill shows the value; the number is drawn over it.
        const auto box = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).reduced (0.5f);
        const bool hot = slider.isMouseOverOrDragging();
        g.setColour (bgValueBox);
        g.fillRoundedRectangle (box, 5.0f);
        {
            // The fill is the full rounded box seen through a clip as wide as the value, so the
            // left corners stay round and the right end is straight. At 0.25 a box 100 wide shows
            // its first 25 pixels. The scope has to end before the outline is drawn, or the
            // outline would be clipped as well.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (box.withWidth (box.getWidth() * juce::jlimit (0.0f, 1.0f, proportion)).toNearestInt());
            g.setColour (accentEmber.withAlpha (hot ? 0.34f : 0.24f));
            g.fillRoundedRectangle (box, 5.0f);
        }
        g.setColour (hot ? bevelLight.brighter (0.2f) : hairline);
        g.drawRoundedRectangle (box, 5.0f, 0.9f);
        return;
    }

    // Every style other than LinearBar is drawn as this fader. It is inset 6 at each end, and the
    // maximum with 0 prevents a negative width when the slider is narrower than 12.
    drawHardwareFader (g, { (float) x + 6.0f, (float) y, (float) std::max (0, width - 12), (float) height },
                       juce::jlimit (0.0f, 1.0f, proportion), slider.isMouseOverOrDragging(),
                       slider.isMouseButtonDown(), slider.isEnabled() ? 1.0f : kDisabledControlAlpha, false);
}

juce::Label* OskelLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label and gives it colours from the slider, so the changes have to
    // follow this call. Colours set on the label itself win over those of the look and feel. The
    // caller takes ownership of the returned label.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    // The same size and weight as the other read-outs in the header.
    label->setFont (makeFont (11.5f, true));
    label->setColour (juce::Label::textColourId, textPrimary);
    // A transparent background lets the LinearBar fill show behind the number.
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

void OskelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPosProportional, float, float, juce::Slider& slider)
{
    // The knob gets the position JUCE has already worked out as a proportion. The slider's start
    // and end angles are not passed on, so changing them has no effect on the drawing.
    drawRotaryKnob (g,
                    { (float) x + 1.0f, (float) y + 1.0f, (float) std::max (0, width - 2),
                      (float) std::max (0, height - 2) },
                    sliderPosProportional, slider.isMouseOverOrDragging(), slider.isMouseButtonDown(),
                    slider.isEnabled() ? 1.0f : kDisabledControlAlpha);
}

//==============================================================================
void OskelLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
}

// The title is the window's name, placed in the space JUCE reports as free of window buttons and
// cut with an ellipsis when too long. The window icon is not drawn. The background fill comes
// first because it covers the whole bar.
void OskelLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int, int h,
                                                   int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                   bool drawTitleTextOnLeft)
{
    g.fillAll (bgMain);
    g.setColour (textPrimary.withAlpha (0.88f));
    g.setFont (makeFont (12.5f, false).withExtraKerningFactor (0.06f));
    g.drawText (window.getName(), titleSpaceX, 0, titleSpaceW, h,
                drawTitleTextOnLeft ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

}  // namespace Korvu::theme
