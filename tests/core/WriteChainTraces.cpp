#include "support/ChainTraces.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Writes the traces that ChainTrace checks, from the code as built, into the folder
// given (tests/core/traces): only for a change that is meant to change the sound.
// With --full it writes every output sample instead (float32, left then right, one
// .raw file per trace), for comparing two builds sample by sample.
int main (int argc, char** argv)
{
    const bool full = argc == 3 && std::strcmp (argv[1], "--full") == 0;
    if (argc != 2 && ! full)
    {
        std::fprintf (stderr, "usage: vorlane_write_traces [--full] FOLDER\n");
        return 2;
    }
    const std::string folder = argv[argc - 1];
    for (const auto& name : vl::test::traceCaseNames())
        for (double fs : vl::test::kTraceRates)
        {
            const auto output = vl::test::renderTraceCase (name, fs);
            std::string path = folder + "/" + vl::test::traceFileName (name, fs);
            bool written = false;
            if (full)
            {
                path += ".raw";
                std::ofstream file (path, std::ios::binary);
                for (const auto* channel : { &output.left, &output.right })
                    file.write (reinterpret_cast<const char*> (channel->data()), (std::streamsize) (channel->size() * sizeof (float)));
                written = (bool) file;
            }
            else
                written = vl::test::writeTrace (vl::test::traceOf (output, fs), path);
            if (! written)
            {
                std::fprintf (stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf ("%s\n", path.c_str());
        }
    return 0;
}
