// Smoke test of the Windows VST3 module, run under wine64: the Linux host suite
// (identity, parameters, layouts, latency, gain, state) compiled for Windows, plus
// what only the Windows module has (exports, factory, version resource), a mono
// run, and a comparison with the Linux build's output for the same settings; also
// the Windows tool's resampled delivery and its mastered FLAC against the Linux tool's.
//
//   vorlane_win_host --write-signal SIGNAL.wav
//   vorlane_win_host MODULE.vst3 [--signal SIGNAL.wav --references LINUX_RENDERS] [--session SAVED.state]
//                    [--delivered WINDOWS_TOOL.wav] [--mastered WINDOWS_TOOL.flac] [gtest flags]
//
// Paths may be given as Linux paths: under wine they are drive Z:.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#define VORLANE_HOST_TEST_NO_MAIN 1
#include "host/Vst3HostTest.cpp"

#include <juce_audio_formats/juce_audio_formats.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

juce::File signalFile, referenceFolder, deliveredFile, masteredFile;

constexpr double kRate = 48000.0;

// The renders compared with the Linux build's: WineSmoke.cmake renders the same
// settings with `vorlane render --set` into REFERENCES/<name>.wav (keep in step).
struct Setting { const char* name; const char* text; }; // text nullptr: switched on
struct ComparedRender { const char* name; std::vector<Setting> settings; };
const ComparedRender kComparedRenders[] = {
    // Output -6 dB with the EQ (low shelf +3 dB) and the bus compressor (-24 dB) on.
    { "EqBus", { { "Output", "-6.0 dB" }, { "EQ On", nullptr }, { "EQ Low Gain", "3.0 dB" },
                 { "Bus Comp On", nullptr }, { "Comp Threshold", "-24.0 dB" } } },
    // The resonance suppressor, the FFT's path, cutting hard into the signal's tones.
    { "Resonance", { { "Output", "-6.0 dB" }, { "Resonance On", nullptr }, { "Resonance Depth", "10.0 dB" } } },
};

// Four seconds of stereo test signal: different tones per side under a slow
// level swing, so the compressor works, plus a little noise.
juce::AudioBuffer<float> makeSignal()
{
    const int n = (int) (4.0 * kRate);
    juce::AudioBuffer<float> b (2, n);
    juce::Random random (20261214);
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        const double swing = 0.55 + 0.45 * std::sin (twoPi * 0.75 * t);
        b.setSample (0, i, (float) (swing * (0.4 * std::sin (twoPi * 110.0 * t) + 0.15 * std::sin (twoPi * 2500.0 * t))
                                    + 0.02 * (random.nextDouble() * 2.0 - 1.0)));
        b.setSample (1, i, (float) (swing * (0.35 * std::sin (twoPi * 165.0 * t) + 0.12 * std::sin (twoPi * 4000.0 * t))
                                    + 0.02 * (random.nextDouble() * 2.0 - 1.0)));
    }
    return b;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& b)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), kRate, (unsigned) b.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

// A WAV or FLAC file, decoded here (for FLAC, by the same static libFLAC as the tool's).
juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate = nullptr, unsigned* bits = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    if (bits != nullptr)
        *bits = reader->bitsPerSample;
    return b;
}

//==============================================================================
struct LoadedModule
{
    explicit LoadedModule (const juce::String& path) : handle (LoadLibraryW (path.toWideCharPointer())) {}
    ~LoadedModule() { if (handle != nullptr) FreeLibrary (handle); }
    void* get (const char* name) const { return (void*) GetProcAddress (handle, name); }
    HMODULE handle;
};

TEST (WinModule, ExportsEntryPointsAndOneEffectClassFromWendmoor)
{
    LoadedModule module (bundlePath);
    ASSERT_NE (module.handle, nullptr) << "LoadLibrary error " << GetLastError();
    for (auto* name : { "GetPluginFactory", "InitDll", "ExitDll" })
        EXPECT_NE (module.get (name), nullptr) << name;

    using EntryFn = bool (PLUGIN_API*)();
    using FactoryFn = Steinberg::IPluginFactory* (PLUGIN_API*)();
    auto initDll = (EntryFn) module.get ("InitDll");
    auto exitDll = (EntryFn) module.get ("ExitDll");
    auto getFactory = (FactoryFn) module.get ("GetPluginFactory");
    ASSERT_TRUE (initDll && exitDll && getFactory);
    ASSERT_TRUE (initDll());

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Wendmoor");

    int effects = 0;
    for (int i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo c;
        ASSERT_EQ (factory->getClassInfo (i, &c), Steinberg::kResultOk);
        if (std::strcmp (c.category, "Audio Module Class") == 0) // kVstAudioEffectClass
        {
            ++effects;
            EXPECT_STREQ (c.name, "Vorlane");
        }
    }
    EXPECT_EQ (effects, 1);
    factory->release();
    EXPECT_TRUE (exitDll());
}

TEST (WinModule, VersionResourceNamesWendmoorVorlaneAndTheVersion)
{
    const auto* path = bundlePath.toWideCharPointer();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW (path, &ignored);
    ASSERT_GT (size, 0u) << "no version resource";
    std::vector<char> data (size);
    ASSERT_TRUE (GetFileVersionInfoW (path, 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE (VerQueryValueW (data.data(), L"\\", (void**) &fixed, &length));
    EXPECT_EQ (fixed->dwFileVersionMS, (DWORD) MAKELONG (0, 1)); // 1.0
    EXPECT_EQ (fixed->dwFileVersionLS, (DWORD) 0);               // .0.0
    EXPECT_EQ (fixed->dwProductVersionMS, (DWORD) MAKELONG (0, 1));
    EXPECT_EQ (fixed->dwProductVersionLS, (DWORD) 0);

    struct Translation { WORD language, codePage; }* translation = nullptr;
    ASSERT_TRUE (VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation", (void**) &translation, &length));
    ASSERT_GE (length, sizeof (Translation));
    auto value = [&] (const char* key) {
        const auto sub = "\\StringFileInfo\\" + juce::String::toHexString ((int) translation->language).paddedLeft ('0', 4)
                       + juce::String::toHexString ((int) translation->codePage).paddedLeft ('0', 4) + "\\" + key;
        wchar_t* text = nullptr;
        UINT n = 0;
        if (! VerQueryValueW (data.data(), sub.toWideCharPointer(), (void**) &text, &n) || text == nullptr)
            return juce::String();
        return juce::String (text);
    };
    EXPECT_EQ (value ("CompanyName"), "Wendmoor");
    EXPECT_EQ (value ("FileDescription"), "Vorlane");
    EXPECT_EQ (value ("ProductName"), "Vorlane");
    EXPECT_EQ (value ("FileVersion"), VORLANE_TEST_VERSION);
    EXPECT_EQ (value ("ProductVersion"), VORLANE_TEST_VERSION);
}

//==============================================================================
TEST_F (Vst3Host, MonoLayoutProcessesAtTheOutputGain)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    auto* out = param ("Output");
    out->setValueNotifyingHost (out->getValueForText ("-6.0 dB"));

    plugin->prepareToPlay (kRate, 512);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const int latency = plugin->getLatencySamples();
    juce::MidiBuffer midi;
    std::vector<float> x, y;
    for (int block = 0; block < 94; ++block)
    {
        juce::AudioBuffer<float> b (1, 512);
        for (int i = 0; i < 512; ++i)
            x.push_back (b.getWritePointer (0)[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) x.size() / kRate));
        plugin->processBlock (b, midi);
        y.insert (y.end(), b.getReadPointer (0), b.getReadPointer (0) + 512);
    }
    plugin->releaseResources();
    // The same bound as the stereo check: 1e-4 is 80 dB below the signal.
    for (size_t i = 24000; i < 24100; ++i)
        EXPECT_NEAR (y[i], x[i - (size_t) latency] * std::pow (10.0f, -6.0f / 20.0f), 1.0e-4f) << i;
}

class MatchesTheLinuxBuild : public Vst3Host,
                             public ::testing::WithParamInterface<ComparedRender> {};

TEST_P (MatchesTheLinuxBuild, ForTheSameSettings)
{
    const auto referenceFile = referenceFolder.getChildFile (juce::String (GetParam().name) + ".wav");
    if (! signalFile.existsAsFile() || ! referenceFile.existsAsFile())
        GTEST_SKIP() << "needs --signal and --references (the Linux build's renders)";
    const auto input = readAudio (signalFile);
    const auto reference = readAudio (referenceFile);
    ASSERT_EQ (input.getNumChannels(), 2);
    ASSERT_EQ (reference.getNumChannels(), 2);
    ASSERT_EQ (reference.getNumSamples(), input.getNumSamples());

    for (const auto& s : GetParam().settings)
    {
        auto* p = param (s.name);
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (s.text != nullptr ? p->getValueForText (s.text) : 1.0f);
    }
    // `vorlane render` runs offline in 512-sample blocks: so does this host.
    plugin->setNonRealtime (true);
    plugin->setPlayConfigDetails (2, 2, kRate, 512);
    plugin->prepareToPlay (kRate, 512);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const int latency = plugin->getLatencySamples();
    const int n = input.getNumSamples();
    juce::AudioBuffer<float> output (2, n + latency);
    output.clear();
    juce::MidiBuffer midi;
    for (int start = 0; start < n + latency; start += 512)
    {
        const int len = std::min (512, n + latency - start);
        juce::AudioBuffer<float> b (2, len);
        b.clear();
        for (int ch = 0; ch < 2; ++ch)
            if (start < n)
                b.copyFrom (ch, 0, input, ch, start, std::min (len, n - start));
        plugin->processBlock (b, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, b, ch, 0, len);
    }
    plugin->releaseResources();

    // The render lines its output up with the input: compare past the latency.
    double maxDiff = 0.0, refPeak = 0.0, inPeak = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const double r = reference.getSample (ch, i);
            maxDiff = std::max (maxDiff, std::abs ((double) output.getSample (ch, i + latency) - r));
            refPeak = std::max (refPeak, std::abs (r));
            inPeak = std::max (inPeak, std::abs ((double) input.getSample (ch, i)));
        }
    std::cout << GetParam().name << ": latency " << latency << " samples, Linux peak " << refPeak
              << ", largest difference " << maxDiff << " (" << juce::Decibels::gainToDecibels (maxDiff, -400.0)
              << " dBFS)" << (maxDiff == 0.0 ? ", bit-identical" : "") << std::endl;
    // The processing is plainly active: well below the input (-6 dB and the modules' cuts).
    EXPECT_LT (refPeak, 0.6 * inPeak);
    EXPECT_GT (refPeak, 0.05);
    // Same sources, different compilers and maths libraries: the two agree to
    // rounding noise. 1e-5 (-100 dBFS) leaves room for last-bit differences in
    // libm and in the order of float operations, and catches any real mismatch
    // (a wrong setting, a sample of misalignment, a missed glide).
    EXPECT_LT (maxDiff, 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P (Renders, MatchesTheLinuxBuild, ::testing::ValuesIn (kComparedRenders),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The largest difference, sample by sample, between two stereo files of one length.
double largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double d = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, std::abs ((double) a.getSample (ch, i) - b.getSample (ch, i)));
    return d;
}

// `vorlane render --rate 44100 --bits 16` of the signal by the Windows tool (its
// static libsoxr) and by the Linux tool (Debian's): the same rate and length, and
// no sample more than one 16-bit step apart. The dither is the same sequence on
// both, so rounding noise can move a sample by one step at most; a resampler
// built differently, or none, is far off.
TEST (WindowsTool, DeliversLikeTheLinuxTool)
{
    const auto referenceFile = referenceFolder.getChildFile ("Delivered.wav");
    if (! signalFile.existsAsFile() || ! deliveredFile.existsAsFile() || ! referenceFile.existsAsFile())
        GTEST_SKIP() << "needs --signal, --delivered and --references (the Linux tool's Delivered.wav)";
    double windowsRate = 0.0, linuxRate = 0.0;
    const auto input = readAudio (signalFile);
    const auto fromWindows = readAudio (deliveredFile, &windowsRate);
    const auto fromLinux = readAudio (referenceFile, &linuxRate);
    EXPECT_EQ (windowsRate, 44100.0);
    EXPECT_EQ (linuxRate, 44100.0);
    ASSERT_EQ (fromWindows.getNumChannels(), 2);
    ASSERT_EQ (fromLinux.getNumChannels(), 2);
    ASSERT_EQ (fromLinux.getNumSamples(), (int) std::lround (input.getNumSamples() * 44100.0 / kRate));
    ASSERT_EQ (fromWindows.getNumSamples(), fromLinux.getNumSamples());

    const double step = 1.0 / 32768.0;
    const double maxDiff = largestDifference (fromWindows, fromLinux);
    std::cout << "Delivered at 44.1 kHz, 16 bits: largest difference " << maxDiff / step << " steps"
              << (maxDiff == 0.0 ? ", bit-identical" : "") << std::endl;
    EXPECT_GT (fromLinux.getMagnitude (0, fromLinux.getNumSamples()), 0.1f);
    EXPECT_LE (maxDiff, step * 1.001);
}

// `vorlane master` of the same 24-bit FLAC into a 24-bit FLAC by the Windows tool
// (reading and writing with its static libFLAC) and by the Linux tool (Debian's),
// both decoded here: the same rate, depth and length, and the same samples to the
// bound of the renders above. A misread input, a lost bit of depth or a shifted or
// swapped channel is far off.
TEST (WindowsTool, MastersFlacLikeTheLinuxTool)
{
    const auto referenceFile = referenceFolder.getChildFile ("Mastered.flac");
    if (! masteredFile.existsAsFile() || ! referenceFile.existsAsFile())
        GTEST_SKIP() << "needs --mastered and --references (the Linux tool's Mastered.flac)";
    double windowsRate = 0.0, linuxRate = 0.0;
    unsigned windowsBits = 0, linuxBits = 0;
    const auto fromWindows = readAudio (masteredFile, &windowsRate, &windowsBits);
    const auto fromLinux = readAudio (referenceFile, &linuxRate, &linuxBits);
    EXPECT_EQ (windowsRate, linuxRate);
    EXPECT_EQ (windowsBits, 24u);
    EXPECT_EQ (linuxBits, 24u);
    ASSERT_EQ (fromWindows.getNumChannels(), 2);
    ASSERT_EQ (fromLinux.getNumChannels(), 2);
    ASSERT_EQ (fromWindows.getNumSamples(), fromLinux.getNumSamples());

    const double step = 1.0 / 8388608.0;
    const double maxDiff = largestDifference (fromWindows, fromLinux);
    std::cout << "Mastered to 24-bit FLAC: " << fromLinux.getNumSamples() << " samples, largest difference "
              << maxDiff / step << " steps" << (maxDiff == 0.0 ? ", bit-identical" : "") << std::endl;
    EXPECT_GT (fromLinux.getMagnitude (0, fromLinux.getNumSamples()), 0.1f);
    EXPECT_LT (maxDiff, 1.0e-5);
}

juce::File fromArgument (juce::String path)
{
    if (path.startsWithChar ('/'))
        path = "Z:" + path;
    return juce::File (path.replaceCharacter ('/', '\\'));
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::testing::InitGoogleTest (&argc, argv);
    if (argc == 3 && juce::String (argv[1]) == "--write-signal")
        return writeFloatWav (fromArgument (argv[2]), makeSignal()) ? 0 : 1;

    juce::String module;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--signal" && i + 1 < argc)
            signalFile = fromArgument (argv[++i]);
        else if (arg == "--references" && i + 1 < argc)
            referenceFolder = fromArgument (argv[++i]);
        else if (arg == "--session" && i + 1 < argc)
            sessionPath = fromArgument (argv[++i]).getFullPathName();
        else if (arg == "--delivered" && i + 1 < argc)
            deliveredFile = fromArgument (argv[++i]);
        else if (arg == "--mastered" && i + 1 < argc)
            masteredFile = fromArgument (argv[++i]);
        else
            module = arg;
    }
    if (module.isEmpty())
    {
        std::cerr << "usage: vorlane_win_host PATH\\Vorlane.vst3\\Contents\\x86_64-win\\Vorlane.vst3"
                     " [--signal IN.wav --references RENDERS] [--session SAVED.state] [--delivered TOOL.wav]"
                     " [--mastered TOOL.flac]"
                     " | --write-signal IN.wav" << std::endl;
        return 2;
    }
    // Windows hosts load the module file inside the bundle.
    bundlePath = fromArgument (module).getFullPathName();
    return RUN_ALL_TESTS();
}
