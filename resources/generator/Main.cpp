/*
 * Renders the complete set of images once in memory, encodes each as PNG and writes it to the
 * output folder, then hands the same set to the preview writer if that was asked for. The exit
 * code is 2 for wrong arguments, 1 when a folder or file cannot be written and 0 on success.
 */
#include "Artwork.h"
#include "Preview.h"

#include <iostream>

// Writes every image of the face as <name>.png into the folder given; with
// --preview <folder> it also writes the composed face at 2x and 0.6x for a look.
int main (int argc, char** argv)
{
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--preview"))
    {
        std::cerr << "usage: vorlane_artgen <output folder> [--preview <folder>]\n";
        return 2;
    }
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // A relative argument is resolved against the working directory; an absolute path is used as
    // it is.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! out.createDirectory())
    {
        std::cerr << "cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    const auto artwork = vl::art::drawArtwork();
    for (const auto& art : artwork)
    {
        const juce::File file = out.getChildFile (art.name + ".png");
        // Encoding into memory first means a failed encode returns before the existing file is
        // touched.
        juce::MemoryOutputStream png;
        if (! juce::PNGImageFormat().writeImageToStream (art.image, png) || ! file.replaceWithData (png.getData(), png.getDataSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    if (argc == 4)
    {
        const juce::File previewFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        if (! vl::art::writePreviews (artwork, previewFolder))
        {
            std::cerr << "cannot write the previews into " << previewFolder.getFullPathName() << "\n";
            return 1;
        }
    }
    std::cout << "artwork: " << artwork.size() << " images in "
              << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - start) << " ms\n";
    return 0;
}
