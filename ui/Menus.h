#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vl::ui
{

// Whether a menu or dialog can open: JUCE places them on a display and fails
// without one (offscreen renders, tests).
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Shows `menu` at `target` without blocking. `chosen` runs with the item picked,
// and only while `owner` still exists; a dismissed menu does nothing.
template <typename Owner>
void showMenuFor (Owner& owner, juce::PopupMenu menu, juce::Component& target, std::function<void (Owner&, int)> chosen)
{
    if (! hasDisplay())
        return;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withMinimumWidth (target.getWidth()),
                        [safe = juce::Component::SafePointer<Owner> (&owner), chosen = std::move (chosen)] (int result) {
                            if (safe != nullptr && result > 0)
                                chosen (*safe, result);
                        });
}

} // namespace vl::ui
