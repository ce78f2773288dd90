/*
 * Builds host parameters from the settings table and carries values both ways between them and the
 * settings. Publishing scales a setting to the host's 0 to 1 range and notifies the host; a change
 * to a parameter comes back through the listener, is matched to its setting by parameter index,
 * and goes on to the change callback.
 */
#include "processor/SettingParameters.h"

namespace Korvu
{
namespace
{
    // The text functions keep a reference to the table row and are called long after this returns,
    // so the row must outlive the parameter; a temporary copy of a row must not be passed in.
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const SettingInfo& setting)
    {
        const juce::ParameterID id { setting.stateId, SettingParameters::kVersionHint };
        const auto toText = [&setting] (double value) { return juce::String (Settings::toText (setting, value)); };
        // Text that cannot be read gives the fallback, which both callers below set to the
        // setting's default.
        const auto fromText = [&setting] (const juce::String& text, double fallback)
        { return Settings::fromText (setting, text.toStdString()).value_or (fallback); };

        // Tested first, so a whole-number setting that has labels becomes a choice and not a plain
        // integer.
        if (setting.hasItems())
        {
            juce::StringArray items;
            for (const auto& label : Settings::itemLabels (setting))
                items.add (label);
            // The choice parameter takes its default as an item index counted from 0, hence the
            // subtraction.
            return std::make_unique<juce::AudioParameterChoice> (id, setting.name, items, (int) (setting.defaultValue - setting.minimum));
        }

        if (setting.isWholeNumber())
        {
            return std::make_unique<juce::AudioParameterInt> (
                id, setting.name, (int) setting.minimum, (int) setting.maximum, (int) setting.defaultValue,
                juce::AudioParameterIntAttributes()
                    .withStringFromValueFunction ([toText] (int value, int) { return toText (value); })
                    .withValueFromStringFunction ([fromText, &setting] (const juce::String& text)
                                                  { return (int) fromText (text, setting.defaultValue); }));
        }

        return std::make_unique<juce::AudioParameterFloat> (
            id, setting.name, juce::NormalisableRange<float> ((float) setting.minimum, (float) setting.maximum),
            (float) setting.defaultValue,
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction ([toText] (float value, int) { return toText (value); })
                .withValueFromStringFunction ([fromText, &setting] (const juce::String& text)
                                              { return (float) fromText (text, setting.defaultValue); }));
    }
} // namespace

SettingParameters::SettingParameters (juce::AudioProcessor& processor, ChangeCallback callback)
    : onChange (std::move (callback))
{
    for (const auto& setting : Settings::table())
    {
        if (! setting.isHostParameter)
            continue;
        auto parameter = makeParameter (setting);
        // The raw pointer is kept before release() hands ownership to the processor.
        parameters[(std::size_t) setting.id] = parameter.get();
        parameter->addListener (this);
        processor.addParameter (parameter.release());
        // The index is assigned by addParameter, so it can be read only after that call. The array
        // has kNumSettings entries, so parameters the processor adds elsewhere must not push an
        // index beyond it.
        settingOfIndex[(std::size_t) parameters[(std::size_t) setting.id]->getParameterIndex()] = setting.id;
    }
}

// The processor owns the parameters, so they must still exist when this runs; otherwise the
// listener would be removed through dangling pointers.
SettingParameters::~SettingParameters()
{
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->removeListener (this);
}

double SettingParameters::settingValueOf (const juce::RangedAudioParameter& parameter, float normalised)
{
    // Scales back through the parameter's own range: for a float parameter from 20 to 220, 0.5
    // gives 120.
    return (double) parameter.convertFrom0to1 (normalised);
}

void SettingParameters::publish (SettingId id, double value)
{
    auto* parameter = find (id);
    if (parameter == nullptr)
        return;
    const float normalised = parameter->convertTo0to1 ((float) value);
    // Compared in normalised form, as the host holds it. An unchanged value stops here, so
    // publishing the whole table notifies the host only of real differences.
    if (normalised == parameter->getValue())
        return;
    // The listener hears this too; the settings already hold the value, so it changes nothing.
    parameter->setValueNotifyingHost (normalised);
}

// Each begin needs a matching end; for a setting without a host parameter both do nothing.
void SettingParameters::beginGesture (SettingId id)
{
    if (auto* parameter = find (id))
        parameter->beginChangeGesture();
}

void SettingParameters::endGesture (SettingId id)
{
    if (auto* parameter = find (id))
        parameter->endChangeGesture();
}

void SettingParameters::parameterValueChanged (int parameterIndex, float newValue)
{
    // Guards the lookup below, which is indexed by the host's parameter index and not by setting
    // ID.
    if (parameterIndex < 0 || parameterIndex >= kNumSettings)
        return;
    const auto id = settingOfIndex[(std::size_t) parameterIndex];
    if (const auto* parameter = find (id))
        onChange (id, settingValueOf (*parameter, newValue));
}

} // namespace Korvu
