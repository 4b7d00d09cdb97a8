#include "ui/FaceSnapshot.h"

#include "ui/Panel.h"

namespace vl::ui
{

juce::Image renderFace (VorlaneProcessor& processor, int page, float scale)
{
    Panel panel (processor);
    panel.setPage (page);
    panel.refresh();
    return panel.createComponentSnapshot (panel.getLocalBounds(), true, scale);
}

} // namespace vl::ui
