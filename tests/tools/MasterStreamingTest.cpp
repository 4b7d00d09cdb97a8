#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"
#include "tools/Mastering.h"
#include "tools/SafeFiles.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

// `vorlane master` streams the file: what it holds does not grow with the
// file's length, and a read that fails half-way leaves nothing behind.
namespace
{

using namespace vl::cli;

// A file whose reads fail from `failFrom` on, as a disk or a network share may.
class FailingInput : public BufferInput
{
public:
    FailingInput (const AudioFile& audioFile, int from) : BufferInput (audioFile), failFrom (from) {}

    bool read (juce::AudioBuffer<float>& into, int start, int n, juce::String& error) override
    {
        if (start + n <= failFrom)
            return BufferInput::read (into, start, n, error);
        error = "cannot read the audio of failing.wav";
        return false;
    }

private:
    int failFrom;
};

TEST (MasterStreaming, AReadThatFailsHalfWayLeavesNothing)
{
    AudioFile file { makeDemoTrack (48000.0, 40.0), 48000.0 };
    const auto folder = juce::File::createTempFile ("vorlane-failing");
    ASSERT_TRUE (folder.createDirectory());
    MasterOptions options;
    options.listenFromSeconds = 0.0;
    options.bpm = 124.0;
    // Past the 20 s LISTEN hears: the render stops on it.
    FailingInput input (file, 30 * 48000);
    const auto outcome = masterTrack (input, options, folder.getChildFile ("out.wav"));
    EXPECT_FALSE (outcome.built);
    EXPECT_EQ (outcome.error, "cannot read the audio of failing.wav");
    EXPECT_EQ (outcome.written, nullptr);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0); // no output, no spool
    folder.deleteRecursively();
}

#if JUCE_LINUX
// `minutes` of the demo loop at 48 kHz, a minute at a time.
bool writeLongFile (const juce::File& file, int minutes)
{
    const auto minute = makeDemoTrack (48000.0, 60.0);
    PendingFile pending (file);
    AudioFileWriter writer;
    juce::String error;
    if (! writer.open (pending, 48000.0, 2, FileFormat::wav, SampleBits::int24, error))
        return false;
    for (int m = 0; m < minutes; ++m)
        if (! writer.write (minute.getArrayOfReadPointers(), minute.getNumSamples()))
            return false;
    writer.close();
    return pending.commit (error);
}

// The peak resident memory of one run of vorlane, in MB; negative when it failed.
double peakResidentMb (const juce::StringArray& arguments)
{
    std::vector<std::string> texts;
    for (const auto& a : arguments)
        texts.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back (t.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init (&quiet);
    posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&quiet);
    if (spawned != 0)
        return -1.0;
    int status = 0;
    struct rusage usage {};
    if (wait4 (pid, &status, 0, &usage) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;
    return usage.ru_maxrss / 1024.0; // kB on Linux
}

TEST (MasterStreaming, MemoryStaysFlatInTheFilesLength)
{
    const auto folder = juce::File::createTempFile ("vorlane-memory");
    ASSERT_TRUE (folder.createDirectory());
    std::map<int, double> peakMb;
    for (int minutes : { 1, 4 })
    {
        const auto input = folder.getChildFile (juce::String (minutes) + ".wav");
        ASSERT_TRUE (writeLongFile (input, minutes));
        peakMb[minutes] = peakResidentMb ({ VORLANE_EXECUTABLE, "master", input.getFullPathName(),
                                            folder.getChildFile ("out.wav").getFullPathName(), "--overwrite" });
        ASSERT_GT (peakMb[minutes], 0.0);
    }
    // A whole 4-minute file in memory once is 92 MB of floats.
    EXPECT_LT (peakMb[4] - peakMb[1], 25.0) << peakMb[1] << " MB for 1 minute, " << peakMb[4] << " MB for 4";
    folder.deleteRecursively();
}
#endif

} // namespace
