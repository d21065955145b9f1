#include "Tooltips.h"

#include "ControlSlider.h"

namespace cvn
{

TipWindow::TipWindow (juce::Component& parent, const Tooltips& tooltips, EditorLook& editorLook, int delayMs)
    : juce::TooltipWindow (&parent, delayMs), owner (tooltips), look (editorLook)
{
}

TipWindow::~TipWindow() = default;

juce::String TipWindow::getTipFor (juce::Component& component)
{
    auto tip = juce::TooltipWindow::getTipFor (component);

    if (tip.isNotEmpty())
        look.tooltipSubject = owner.subjectOf (component);

    return tip;
}

//==============================================================================
Tooltips::Tooltips (juce::Component& watched, EditorLook& editorLook, int delay)
    : editor (watched), look (editorLook), delayMs (delay)
{
    editor.addMouseListener (this, true);
}

Tooltips::~Tooltips()
{
    cancelPendingUpdate();
    editor.removeMouseListener (this);
}

juce::Rectangle<int> Tooltips::subjectOf (juce::Component& component) const
{
    auto area = component.getBounds();

    // A control's value shows in its readout while the pointer is on it.
    if (auto* control = dynamic_cast<ControlSlider*> (&component); control != nullptr && control->readout != nullptr
                                                                   && control->readout->getParentComponent() == control->getParentComponent())
        area = area.getUnion (control->readout->getBounds());

    return editor.getLocalArea (component.getParentComponent(), area);
}

void Tooltips::mouseEnter (const juce::MouseEvent&)
{
    cancelPendingUpdate();

    if (tipWindow == nullptr)
        tipWindow = std::make_unique<TipWindow> (editor, *this, look, delayMs);
}

void Tooltips::mouseExit (const juce::MouseEvent&)
{
    // The component being left may be the tip window itself, so it goes once this event is over.
    triggerAsyncUpdate();
}

void Tooltips::handleAsyncUpdate()
{
    // Moving from one control to the next leaves one and enters the other; only a pointer
    // that has left the editor altogether (or a drag that left it) takes the window away.
    if (! editor.isMouseOverOrDragging (true))
        tipWindow.reset();
}

} // namespace cvn
