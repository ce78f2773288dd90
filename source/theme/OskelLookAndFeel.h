#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvu::theme
{

/**
    Dresses the standard JUCE widgets as Korvu's studio hardware: the colour
    scheme, text buttons styled by their component ID, combo boxes, faders,
    knobs and the popup menus.

    Button component IDs with a style of their own: "play_dish_btn",
    "rec_dish_btn", "clear_rec_btn", "settings_btn", "reroll_pattern_btn",
    "generate_btn", "export_btn" and "mutate_btn"; any other ID is a plain
    hardware key lit by its toggle state.
*/
class OskelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OskelLookAndFeel();
    ~OskelLookAndFeel() override;

    /** Popup menus without a parent of their own open inside this component
        while it is showing, so they stay inside a plug-in host's window. */
    void setMenuParent (juce::Component* parent);
    juce::Component* getMenuParent() const noexcept { return menuParent.getComponent(); }

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label& labelToPosition) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;

    //==============================================================================
    /** A menu item's text may carry its shortcut at the end: "Save  (Cmd+S)" shows
        "Save" with a key cap reading "Cmd+S". */
    struct MenuItemText
    {
        juce::String label;
        juce::String shortcut;
    };

    /** Splits the shortcut off the text when it is there; otherwise returns the
        text and the given shortcut unchanged. */
    static MenuItemText splitMenuItemText (const juce::String& text, const juce::String& shortcutKeyText);

private:
    juce::Component::SafePointer<juce::Component> menuParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OskelLookAndFeel)
};

}  // namespace Korvu::theme
