/*
 * Feeds audio held in memory through the tool's stages and its mastering pass, and gathers the
 * results for tests. Only the master itself goes through disk, in a temporary folder that is gone
 * when the call returns.
 */
#include "support/ToolRuns.h"

#include "plugin/VorlaneProcessor.h"

namespace vl::test
{

bool CollectStage::push (const float* const* channels, int n)
{
    const int start = audio.getNumSamples();
    // Existing samples must be kept while the buffer grows; the added part may stay uncleared
    // because the copies below fill it. channels needs a pointer for each channel of the buffer.
    audio.setSize (audio.getNumChannels(), start + n, true, false, true);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        audio.copyFrom (ch, start, channels[ch], n);
    return true;
}

bool pushInBlocks (cli::AudioStage& stage, const juce::AudioBuffer<float>& audio, int block)
{
    // 1000 samples in blocks of 512 arrive as 512 and 488. block must be above zero, or the loop
    // would not advance. A refused push ends the run without finish, while empty audio goes
    // straight to finish.
    for (int start = 0; start < audio.getNumSamples(); start += block)
    {
        std::vector<const float*> channels;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            channels.push_back (audio.getReadPointer (ch, start));
        if (! stage.push (channels.data(), std::min (block, audio.getNumSamples() - start)))
            return false;
    }
    return stage.finish();
}

Mastered masterInMemory (const cli::AudioFile& file, const cli::MasterOptions& options, VorlaneProcessor* processor,
                         const cli::MasterHooks& hooks)
{
    const auto folder = juce::File::createTempFile ("vorlane-master");
    folder.createDirectory();
    const auto target = folder.getChildFile ("mastered" + options.delivery.extension());
    cli::BufferInput input (file);
    // Declared out here so that a processor made below lives until the function returns.
    std::unique_ptr<VorlaneProcessor> fresh;
    if (processor == nullptr)
        processor = (fresh = std::make_unique<VorlaneProcessor>()).get();
    Mastered result { cli::masterTrack (*processor, input, options, target, hooks), {} };
    juce::String error;
    // The file exists under its target name only after the commit, and must be read before the
    // folder is deleted. Without a written file or a successful commit, output stays empty.
    if (result.outcome.written != nullptr && result.outcome.written->commit (error))
        cli::readAudioFile (target, result.output, error);
    folder.deleteRecursively();
    return result;
}

} // namespace vl::test
