/*
 * Gives a value control two interchangeable sources: a plug-in parameter reached through a JUCE
 * attachment, or an index read and written through supplied functions. Whether a parameter is set
 * decides the branch in nearly every method, and the screen reader's view follows the same split.
 * Edits to a parameter pass through setNormalised, which joins an open gesture or makes a complete
 * one; the attachment's callback then brings the new value back and repaints. Index edits go
 * through setIndexValue, which asks the getter afterwards whether the change took hold.
 */
#include "ui/ParamWidget.h"

namespace vl::ui
{

namespace
{
constexpr int kMaxSteppedCount = 1000; // more steps than this count as continuous
constexpr float kWheelStepsPerDelta = 6.0f; // a wheel notch or two per step

// What a screen reader reads and sets: the widget's own text and its range.
class WidgetValue : public juce::AccessibilityValueInterface
{
public:
    explicit WidgetValue (ParamWidget& w) : widget (w) {}

    bool isReadOnly() const override { return false; }

    double getCurrentValue() const override
    {
        // The scale is 0 to 1 with a parameter and a plain index without one. setValue and
        // getRange must keep to the same scales.
        return widget.getParameter() != nullptr ? (double) widget.getValue() : (double) widget.currentIndex();
    }

    juce::String getCurrentValueAsString() const override { return widget.currentText(); }

    void setValue (double newValue) override
    {
        if (widget.getParameter() != nullptr)
            widget.setNormalised ((float) newValue);
        else
            widget.setIndexValue ((int) std::lround (newValue));
    }

    void setValueAsString (const juce::String& text) override
    {
        // With a parameter, its own text parser decides. Otherwise the text must equal an item,
        // ignoring case, and unknown text changes nothing.
        if (auto* p = widget.getParameter())
            widget.setNormalised (p->getValueForText (text));
        else if (const int index = widget.getItems().indexOf (text, true); index >= 0)
            widget.setIndexValue (index);
    }

    AccessibleValueRange getRange() const override
    {
        if (widget.getParameter() != nullptr)
        {
            const int steps = widget.stepCount();
            // The interval is the gap between neighbouring steps: 5 steps give 0.25. An interval
            // of 0 stands for a continuous range.
            return { { 0.0, 1.0 }, steps >= 2 && steps <= kMaxSteppedCount ? 1.0 / (steps - 1) : 0.0 };
        }
        // At least two positions, so the range never shrinks to nothing. The count comes from the
        // items, while setIndexValue clamps by runOn's count, so the two should agree.
        const int positions = juce::jmax (2, widget.getItems().size());
        return { { 0.0, (double) (positions - 1) }, 1.0 };
    }

private:
    ParamWidget& widget;
};
} // namespace

ParamWidget::ParamWidget() = default;

ParamWidget::~ParamWidget()
{
    // The attachment's own destructor ends nothing: an editor closed mid-drag
    // would leave the host's gesture open.
    endGesture();
}

void ParamWidget::setLabel (const juce::String& newLabel)
{
    label = newLabel;
    updateTitle();
}

void ParamWidget::setItems (const juce::StringArray& newItems)
{
    items = newItems;
    repaint();
}

void ParamWidget::runOn (int count, std::function<int()> getter, std::function<void (int)> setter)
{
    itemCount = count;
    getIndex = std::move (getter);
    setIndex = std::move (setter);
    repaint();
}

void ParamWidget::attach (juce::RangedAudioParameter* newParameter)
{
    // Order matters: the gesture is closed through the old attachment, which must still exist, and
    // that attachment goes before the pointer changes because its callback reads the pointer.
    endGesture();
    attachment.reset();
    parameter = newParameter;
    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float plain) {
            value = parameter->convertTo0to1 (plain);
            repaint();
        });
        // Runs the callback at once, so value holds the new parameter's position before the first
        // paint.
        attachment->sendInitialUpdate();
    }
    updateTitle();
    repaint();
}

int ParamWidget::stepCount() const
{
    return parameter != nullptr ? parameter->getNumSteps() : 0;
}

int ParamWidget::currentIndex() const
{
    if (parameter != nullptr)
    {
        const int n = stepCount();
        if (n > kMaxSteppedCount)
            return 0;
        // Rounds to the nearest step: with 5 steps, a value of 0.5 gives 4 * 0.5 = 2, the middle
        // one.
        return juce::jlimit (0, n - 1, (int) std::lround ((float) (n - 1) * value));
    }
    if (getIndex == nullptr)
        return 0;
    // The getter may answer outside the range. A negative index becomes 0, one too high becomes
    // the last position, and with no positions the result is 0.
    const int index = getIndex();
    return index < 0 ? 0 : juce::jmin (index, juce::jmax (itemCount - 1, 0));
}

void ParamWidget::setNormalised (float normalised)
{
    if (attachment == nullptr)
        return;
    // The attachment takes plain units, so the 0-1 position is converted first.
    const float plain = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
    if (gestureActive)
        attachment->setValueAsPartOfGesture (plain);
    else
        attachment->setValueAsCompleteGesture (plain);
    notifyHover();
}

void ParamWidget::setIndexValue (int index)
{
    if (parameter != nullptr)
    {
        const int n = stepCount();
        if (n < 2 || n > kMaxSteppedCount)
            return;
        // Step 3 of 5 becomes 3 / 4 = 0.75, the inverse of the rounding in currentIndex.
        setNormalised ((float) juce::jlimit (0, n - 1, index) / (float) (n - 1));
        return;
    }
    const int n = juce::jmax (2, itemCount);
    // Kept so the getter can be asked after the call whether the setter accepted the choice.
    const int before = currentIndex();
    const int target = juce::jlimit (0, n - 1, index);
    // The panel's setters rebuild the chain: a choice it already holds is no change.
    if (setIndex == nullptr || target == before)
        return;
    setIndex (target);
    repaint();
    // A setter may refuse and explain why in the help window: leave that shown.
    if (currentIndex() != before)
        notifyHover();
}

void ParamWidget::resetToDefault()
{
    if (parameter == nullptr)
        return;
    // An open gesture is closed first, so the reset is a gesture of its own and not the tail of a
    // drag. The default is already normalised.
    endGesture();
    setNormalised (parameter->getDefaultValue());
}

juce::String ParamWidget::valueText() const
{
    if (parameter == nullptr)
        return {};
    auto text = parameter->getCurrentValueAsText();
    const auto unit = parameter->getLabel();
    // Some parameters write the unit into their text: "3.5" with unit "dB" becomes "3.5 dB", while
    // "3.5 dB" stays as it is.
    if (unit.isNotEmpty() && ! text.endsWith (unit))
        text << " " << unit;
    return text;
}

juce::String ParamWidget::currentText() const
{
    // An index beyond the items gives an empty string, so a widget without items shows nothing.
    return parameter != nullptr ? valueText() : items[currentIndex()];
}

void ParamWidget::mouseEnter (const juce::MouseEvent&) { notifyHover(); }

void ParamWidget::mouseExit (const juce::MouseEvent&)
{
    if (onExit != nullptr)
        onExit();
}

void ParamWidget::mouseDoubleClick (const juce::MouseEvent&) { resetToDefault(); }

void ParamWidget::beginGesture()
{
    // Gestures do not nest: a second begin is ignored, so a single end is enough to close it.
    if (attachment == nullptr || gestureActive)
        return;
    attachment->beginGesture();
    gestureActive = true;
}

void ParamWidget::endGesture()
{
    if (attachment == nullptr || ! gestureActive)
        return;
    attachment->endGesture();
    gestureActive = false;
}

void ParamWidget::notifyHover()
{
    if (onHover != nullptr)
        onHover (*this);
}

void ParamWidget::stepByWheel (float deltaY)
{
    // Small movements add up: two deltas of 0.1 give 0.6, then 1.2, which makes one step. A large
    // delta also makes only one step, because the rest is dropped.
    wheelAccumulator += deltaY * kWheelStepsPerDelta;
    if (std::abs (wheelAccumulator) >= 1.0f)
    {
        setIndexValue (currentIndex() + (wheelAccumulator > 0.0f ? 1 : -1));
        wheelAccumulator = 0.0f;
    }
}

void ParamWidget::updateTitle()
{
    setTitle (parameter != nullptr ? parameter->getName (64) : label);
}

std::unique_ptr<juce::AccessibilityHandler> ParamWidget::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, accessibilityRole(), juce::AccessibilityActions {},
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<WidgetValue> (*this) });
}

} // namespace vl::ui
