#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <functional>

#if JUCE_LINUX
 #include <unistd.h>
#endif

// Loads the built Vorlane.vst3 through JUCE's own VST3 hosting, as a DAW would.
namespace
{

juce::String bundlePath;
juce::String sessionPath; // a state blob the plug-in saved after LISTEN (vorlane master --state-out)

// JUCE's VST3 host keeps the plug-in's own state (IComponent) as Base64 inside its XML.
juce::MemoryBlock asHostState (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    return state;
}

juce::MemoryBlock pluginStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock host, component;
    instance.getStateInformation (host);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (host.getData(), (int) host.getSize()))
        if (const auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

bool startsWith (const juce::MemoryBlock& data, const juce::MemoryBlock& prefix)
{
    return data.getSize() >= prefix.getSize() && std::memcmp (data.getData(), prefix.getData(), prefix.getSize()) == 0;
}

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath);
        ASSERT_EQ (found.size(), 1) << "no plug-in in " << bundlePath;
        description = *found[0];
        plugin = load();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::AudioProcessorParameter* param (const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // Runs `input` (mono-signal on both channels) through the plug-in in 512-sample
    // blocks; `beforeBlock` (given the block's first sample) may change parameters.
    std::vector<float> run (const std::vector<float>& input, const std::function<void (size_t)>& beforeBlock = {})
    {
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
        // The plug-in reports its latency while preparing; a host learns of it
        // through a restart message, handled on the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        std::vector<float> out;
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += 512)
        {
            const int n = (int) std::min<size_t> (512, input.size() - start);
            juce::AudioBuffer<float> buffer (2, n);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + start, n);
            if (beforeBlock)
                beforeBlock (start);
            plugin->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        plugin->releaseResources();
        return out;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (Vst3Host, Identity)
{
    EXPECT_EQ (description.name, "Vorlane");
    EXPECT_EQ (description.manufacturerName, "Wendmoor");
    EXPECT_EQ (description.version, VORLANE_TEST_VERSION);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Mastering")) << description.category;
    EXPECT_EQ (plugin->getName(), "Vorlane");
}

TEST_F (Vst3Host, ParametersInTableOrderPlusBypass)
{
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 130);
    const char* expected[] = { "Input", "Output", "Mode", "EQ On" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (params[i]->getName (100), expected[i]);
    EXPECT_EQ (params[74]->getName (100), "Resonance Depth");
    EXPECT_EQ (params[128]->getName (100), "Clipper Drive");
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    for (int i = 0; i < 129; ++i)
        EXPECT_EQ (params[i]->isAutomatable(), i != 2) << params[i]->getName (100);
}

TEST_F (Vst3Host, ValueTextsThroughTheHost)
{
    auto* thr = param ("Comp Threshold");
    auto* clean = param ("Saturation Clean Below");
    auto* mode = param ("Mode");
    ASSERT_TRUE (thr && clean && mode);
    EXPECT_EQ (thr->getCurrentValueAsText(), "-18.0 dB");
    EXPECT_EQ (thr->getText (0.5f, 100), "-20.0 dB");
    EXPECT_EQ (clean->getText (0.0f, 100), "Full band");
    EXPECT_EQ (mode->getText (1.0f, 100), "Self-master");
    EXPECT_NEAR (thr->getValueForText ("-30 dB"), 0.25f, 1.0e-4f);
}

TEST_F (Vst3Host, AcceptsMatchingMonoAndStereoOnly)
{
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

TEST_F (Vst3Host, ReportedLatencyIsWhereAnImpulseComesOut)
{
    std::vector<float> impulse (48000, 0.0f);
    impulse[100] = 1.0f;
    const auto out = run (impulse);
    const int latency = plugin->getLatencySamples();
    const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ ((int) (peak - out.begin()), 100 + latency);
    EXPECT_NEAR (*peak, 1.0f, 1.0e-6f);
}

// The host's bypass keeps the plug-in's timing: the chain runs on, and the
// output is its input delayed by the reported latency.
TEST_F (Vst3Host, BypassedImpulseComesOutAtTheReportedLatency)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    param ("Output")->setValueNotifyingHost (param ("Output")->getValueForText ("-6.0 dB"));
    std::vector<float> impulse (48000, 0.0f);
    impulse[100] = 1.0f;
    const auto out = run (impulse);
    const int latency = plugin->getLatencySamples();
    ASSERT_GT (latency, 0);
    const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ ((int) (peak - out.begin()), 100 + latency);
    EXPECT_NEAR (*peak, 1.0f, 1.0e-6f) << "the input as it came, not the -6 dB output";
}

// Bypass on and off again while a sine plays at -6 dB output: it fades like a
// module switch (no step beyond the sine's own) and never replays old audio.
TEST_F (Vst3Host, TogglingBypassNeverSteps)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    param ("Output")->setValueNotifyingHost (param ("Output")->getValueForText ("-6.0 dB"));
    std::vector<float> sine (3 * 48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0);
    const auto out = run (sine, [bypass] (size_t start) {
        if (start == 512 * 40 || start == 512 * 160)
            bypass->setValueNotifyingHost (1.0f);
        if (start == 512 * 100 || start == 512 * 220)
            bypass->setValueNotifyingHost (0.0f);
    });

    double ownStep = 0.0, step = 0.0;
    for (size_t i = 1; i < sine.size(); ++i)
    {
        ownStep = std::max (ownStep, (double) std::abs (sine[i] - sine[i - 1]));
        step = std::max (step, (double) std::abs (out[i] - out[i - 1]));
    }
    EXPECT_LE (step, ownStep * 1.01);
    // Bypassed, the sine comes through at full level, delayed by the latency.
    const int latency = plugin->getLatencySamples();
    for (size_t i = 512 * 90; i < 512 * 90 + 100; ++i)
        ASSERT_NEAR (out[i], sine[i - (size_t) latency], 1.0e-6f) << i;
}

TEST_F (Vst3Host, OutputMinus6dBHalvesTheLevel)
{
    auto* out = param ("Output");
    ASSERT_NE (out, nullptr);
    out->setValueNotifyingHost (out->getValueForText ("-6.0 dB"));
    std::vector<float> sine (48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0);
    const auto y = run (sine);
    const int latency = plugin->getLatencySamples();
    for (size_t i = 24000; i < 24100; ++i)
        EXPECT_NEAR (y[i], sine[i - (size_t) latency] * std::pow (10.0f, -6.0f / 20.0f), 1.0e-4f) << i;
}

TEST_F (Vst3Host, StateRoundTripRestoresParameters)
{
    param ("Comp Threshold")->setValueNotifyingHost (0.8f);
    param ("Saturation Type")->setValueNotifyingHost (1.0f);
    param ("EQ On")->setValueNotifyingHost (1.0f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    auto other = load();
    ASSERT_NE (other, nullptr);
    other->setStateInformation (state.getData(), (int) state.getSize());
    const auto& a = plugin->getParameters();
    const auto& b = other->getParameters();
    for (int i = 0; i < 129; ++i)
        EXPECT_NEAR (a[i]->getValue(), b[i]->getValue(), 1.0e-6f) << a[i]->getName (100);
}

// What the process holds in memory (Linux); 0 where it cannot be read.
size_t residentBytes()
{
   #if JUCE_LINUX
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    return (size_t) fields[1].getLargeIntValue() * (size_t) sysconf (_SC_PAGESIZE);
   #else
    return 0;
   #endif
}

// A host opens and closes the window many times in a session: each time the
// face comes up at its size, and nothing is left behind when it closes.
TEST_F (Vst3Host, EditorOpensAndClosesFiftyTimes)
{
    ASSERT_TRUE (plugin->hasEditor());
    size_t settled = 0;
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << i;
        EXPECT_GE (editor->getWidth(), 768) << i;
        EXPECT_LE (editor->getWidth(), 1280) << i;
        EXPECT_NEAR ((double) editor->getWidth() / (double) editor->getHeight(), 1.6, 0.01) << i;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        editor.reset();
        if (i == 4) // the images are decoded and cached by now
            settled = residentBytes();
    }
    // Fifty windows kept alive (panels, widgets, their images) would show here.
    EXPECT_LT (residentBytes(), settled + 24 * 1024 * 1024);
}

// A session saved after LISTEN (by the same processor in the command-line tool)
// goes through the host into a fresh instance and back out unchanged: the
// parameters, chain order, headline, notes, snapshots and reference it holds.
TEST_F (Vst3Host, SessionAfterListenSurvivesTheHost)
{
    if (sessionPath.isEmpty())
        GTEST_SKIP() << "no saved session given";
    juce::MemoryBlock session;
    ASSERT_TRUE (juce::File (sessionPath).loadFileAsData (session)) << sessionPath;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int) session.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* vorlane = xml->getChildByName ("VORLANE");
    ASSERT_NE (vorlane, nullptr);
    ASSERT_TRUE (vorlane->getStringAttribute ("headline").startsWith ("Tailored for")) << "a session after LISTEN";
    ASSERT_TRUE (vorlane->hasAttribute ("analysis"));

    const auto hostState = asHostState (session);
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
    EXPECT_TRUE (startsWith (pluginStateOf (*plugin), session)) << "the plug-in gives back what it was given";

    // What the host sees of it: the parameters.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "out")
            EXPECT_EQ (this->param ("Output")->getCurrentValueAsText(),
                       juce::String (param->getDoubleAttribute ("value"), 1) + " dB");
    EXPECT_EQ (this->param ("EQ On")->getValue(), 1.0f) << "LISTEN switched the EQ on";

    // Saved by the host, reopened in a fresh instance.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (startsWith (pluginStateOf (*reopened), session));
    for (int i = 0; i < 129; ++i)
        EXPECT_EQ (plugin->getParameters()[i]->getValue(), reopened->getParameters()[i]->getValue()) << i;

    // A cut copy changes nothing.
    const auto cut = asHostState (juce::MemoryBlock (session.getData(), session.getSize() / 2));
    reopened->setStateInformation (cut.getData(), (int) cut.getSize());
    EXPECT_TRUE (startsWith (pluginStateOf (*reopened), session));
}

} // namespace

// The Windows smoke test compiles this suite into its own program, with its own main.
#ifndef VORLANE_HOST_TEST_NO_MAIN
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 2)
    {
        std::cerr << "usage: vorlane_host_test PATH/Vorlane.vst3/Contents/<arch>/Vorlane.so [SAVED.state]" << std::endl;
        return 2;
    }
    // The bundle folder three levels above the module binary.
    bundlePath = juce::File (argv[1]).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
    if (argc > 2)
        sessionPath = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).getFullPathName();
    return RUN_ALL_TESTS();
}
#endif
