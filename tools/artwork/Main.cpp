// corvane-artwork: paints the editor's images and writes them as PNG files.
//
//     corvane-artwork FOLDER [FILE...]
//
// writes every image, or only the named ones (e.g. faceplate.png), into FOLDER. Run it on
// resources/ after changing a painter; the build compiles whatever lies there.

#include "Artwork.h"
#include "Materials.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: corvane-artwork FOLDER [FILE...]\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    juce::StringArray wanted;

    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);

    // Any other face would letter the images differently on every machine.
    if (! cvn::artwork::haveReferenceFonts())
    {
        std::cerr << "DejaVu Serif Bold and Bold Italic not found: run scripts/setup (fonts-dejavu-core, fonts-dejavu-extra)\n";
        return 1;
    }

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    int written = 0;

    for (const auto& resource : cvn::artwork::resources())
    {
        if (! wanted.isEmpty() && ! wanted.contains (juce::String (resource.fileName)))
            continue;

        const auto png = cvn::artwork::encodePng (resource.paint());
        const auto file = folder.getChildFile (juce::String (resource.fileName));

        if (! file.replaceWithData (png.getData(), png.getSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << resource.fileName << "  " << resource.width << " x " << resource.height << "  " << png.getSize() << " bytes\n";
        ++written;
    }

    if (written != (wanted.isEmpty() ? static_cast<int> (cvn::artwork::resources().size()) : wanted.size()))
    {
        std::cerr << "unknown image name among: " << wanted.joinIntoString (" ") << "\n";
        return 1;
    }

    return 0;
}
