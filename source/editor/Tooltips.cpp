#include "Tooltips.h"

#include "ControlSlider.h"

namespace cvn
{

Tooltips::Tooltips (juce::Component& parent, EditorLook& editorLook, int delayMs)
    : juce::TooltipWindow (&parent, delayMs), look (editorLook)
{
}

Tooltips::~Tooltips() = default;

juce::String Tooltips::getTipFor (juce::Component& component)
{
    auto tip = juce::TooltipWindow::getTipFor (component);

    if (tip.isNotEmpty())
        look.tooltipSubject = subjectOf (component);

    return tip;
}

juce::Rectangle<int> Tooltips::subjectOf (juce::Component& component) const
{
    auto area = component.getBounds();

    // A control's value shows in its readout while the pointer is on it.
    if (auto* control = dynamic_cast<ControlSlider*> (&component); control != nullptr && control->readout != nullptr
                                                                   && control->readout->getParentComponent() == control->getParentComponent())
        area = area.getUnion (control->readout->getBounds());

    auto* parent = getParentComponent();
    return parent != nullptr ? parent->getLocalArea (component.getParentComponent(), area) : area;
}

} // namespace cvn
