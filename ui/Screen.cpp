#include "ui/Screen.h"

#include "plugin/VorlaneProcessor.h"
#include "ui/Images.h"
#include "ui/Palette.h"

namespace vl::ui
{

Screen::Screen (VorlaneProcessor& p)
    : processor (p), glass (loadImage ("screen_glass"))
{
    setOpaque (false);
}

Screen::~Screen() = default;

void Screen::setPage (int newPage)
{
    if (newPage == page)
        return;
    page = newPage;
    repaint();
}

void Screen::setBand (int newBand)
{
    if (newBand == band)
        return;
    band = newBand;
    repaint();
}

void Screen::tick()
{
    params = processor.getCurrentParamSet();
    if (isShowing())
        repaint();
}

void Screen::paint (juce::Graphics& g)
{
    g.setColour (palette::screenBlack);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.drawImage (glass, getLocalBounds().toFloat());
}

} // namespace vl::ui
