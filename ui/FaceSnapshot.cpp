#include "ui/FaceSnapshot.h"

#include "ui/Panel.h"

namespace vl::ui
{

OffscreenFace::OffscreenFace (VorlaneProcessor& processor, int page)
    : panel (std::make_unique<Panel> (processor))
{
    panel->setVisible (true); // "seen": the screen analyses only what someone can see
    panel->setPage (page);
    panel->refresh();
}

OffscreenFace::~OffscreenFace() = default;

void OffscreenFace::refresh()
{
    panel->refresh();
}

juce::Image OffscreenFace::render (float scale)
{
    return panel->createComponentSnapshot (panel->getLocalBounds(), true, scale);
}

} // namespace vl::ui
