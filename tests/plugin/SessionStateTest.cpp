/*
 * Checks that the processor's state blob brings back a whole session, and that bad input either
 * falls back value by value or is refused without any change. State goes out through
 * getStateInformation, is turned into XML where a test needs to inspect or edit it, and comes back
 * through restoreState into another processor. The fixture builds one costly session by playing a
 * demo track through two captures, and its tests share that session and only read from it.
 * Comparing blobs byte for byte is the main tool, so it matters that writing the same state twice
 * gives the same bytes.
 */
#include "core/SafeXml.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/DemoTrack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace
{

// Used both to make the demo track and to prepare the processors, so the audio is played at the
// rate it was made for.
constexpr double kRate = 48000.0;

juce::MemoryBlock stateOf (VorlaneProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

// Wraps edited XML in the same binary framing that JUCE hosts store, so that restoreState reads it
// like a real session.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

// The blob is only needed during the call, because the returned element owns its text. A temporary
// from stateOf can therefore be passed in.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& state)
{
    return vl::parseStateBlob (state.getData(), (int) state.getSize());
}

// Where two blobs part, with some text around it, for a failure message.
std::string firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const std::string x (static_cast<const char*> (a.getData()), a.getSize());
    const std::string y (static_cast<const char*> (b.getData()), b.getSize());
    size_t i = 0;
    // If one blob is a prefix of the other, this stops at the shorter one's end, so the offset is
    // valid in both strings and neither substr below can throw.
    while (i < x.size() && i < y.size() && x[i] == y[i])
        ++i;
    // Starts up to 80 bytes before the difference, so the 160 bytes shown have it near the middle.
    // The test keeps the unsigned subtraction from wrapping when the difference is close to the
    // start.
    const size_t from = i < 80 ? 0 : i - 80;
    return "at byte " + std::to_string (i) + ":\n" + x.substr (from, 160) + "\n" + y.substr (from, 160);
}

// Plays the demo track into the capture and lets the worker finish.
void captureAndBuild (VorlaneProcessor& p, double seconds)
{
    // Static, so the track is made once and then shared by all captures in this program.
    static const auto track = vl::cli::makeDemoTrack (kRate, 12.0);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);
    // Only whole blocks are played: 7 seconds are 336000 samples, which gives 656 blocks or 335872
    // samples. The modulo below keeps each copy inside the track if a longer capture is asked for.
    for (int done = 0; done + 512 <= (int) (seconds * kRate); done += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, track, ch, done % (track.getNumSamples() - 512), 512);
        p.processBlock (block, midi);
    }
    p.finishCapture();
    // The worker runs on its own time, so the state is polled with the timer tick driven by hand.
    // At least one tick is always made, even when the state already reads idle, so that a finished
    // result can be taken over. The sleeps add up to at least 20 seconds before the loop gives up.
    for (int i = 0; i < 4000 && (i == 0 || p.getCaptureState() != VorlaneProcessor::kIdle); ++i)
    {
        p.runTimerTick();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // A fatal assertion leaves only this helper, not the test that called it. It also requires the
    // helper to return void.
    ASSERT_EQ (p.getCaptureState(), VorlaneProcessor::kIdle);
}

// One session with everything the blob can hold: a learned reference, a
// LISTEN analysis, recipes, notes, two snapshots, a basis and a new order.
class SessionTest : public ::testing::Test
{
protected:
    // Runs once for the suite, because two captures are too slow to repeat per test. Tests must
    // leave the session as they find it, since the next one compares against it.
    static void SetUpTestSuite()
    {
        full = std::make_unique<VorlaneProcessor>();
        auto& p = *full;
        p.setPlayConfigDetails (2, 2, kRate, 512);
        p.prepareToPlay (kRate, 512);
        p.setRecipe (vl::kWarmth, true);
        p.setStyle (2);
        // The capture started here must be finished before LISTEN starts the next one, so
        // captureAndBuild follows each start call.
        p.startLearnReference();
        captureAndBuild (p, 7.0);
        p.startListen (false);
        captureAndBuild (p, 7.0);
        // Slots 0 and 2 get different output levels and orders, and slot 1 stays empty between
        // them, so a restore that shifts slots would show. Recalling slot 0 last makes it the
        // active slot and the basis, and takes the live settings back from the values stored in
        // slot 2.
        p.storeSnapshot (0);
        p.setParameterPlain ("out", -3.3f);
        p.requestChainOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
        p.storeSnapshot (2);
        p.recallSnapshot (0);
    }

    // Destroys the processor at the end of the suite instead of leaving it to static destruction
    // at program exit.
    static void TearDownTestSuite() { full.reset(); }

    static std::unique_ptr<VorlaneProcessor> full;
};

std::unique_ptr<VorlaneProcessor> SessionTest::full;

TEST_F (SessionTest, WholeSessionSurvivesAFreshProcessorByteForByte)
{
    auto& p = *full;
    // Without these two, a capture that failed would leave little to save and the comparison below
    // could pass on a nearly empty session.
    ASSERT_TRUE (p.hasAnalysis()) << p.getHeadline();
    ASSERT_TRUE (p.isReferenceLearned());
    const auto saved = stateOf (p);

    VorlaneProcessor fresh;
    ASSERT_TRUE (fresh.restoreState (saved.getData(), (int) saved.getSize()));
    const auto again = stateOf (fresh);
    // Comparing a second write covers whatever the blob holds, including values no getter below
    // reads. Rounding is allowed only if the rounded value is written the same way again.
    EXPECT_TRUE (again == saved) << "written, read and written again differ " << firstDifference (saved, again);

    EXPECT_EQ (fresh.getCurrentParamSet(), p.getCurrentParamSet());
    EXPECT_EQ (fresh.getChainOrder(), p.getChainOrder());
    EXPECT_EQ (fresh.getHeadline(), p.getHeadline());
    EXPECT_EQ (fresh.getNotes(), p.getNotes());
    const auto a = p.getChainSettings(), b = fresh.getChainSettings();
    EXPECT_EQ (std::tie (a.genre, a.style, a.intensity, a.recipes, a.useRef),
               std::tie (b.genre, b.style, b.intensity, b.recipes, b.useRef));
    // The curve is stored with two decimals, so a value may move by half a step, 0.005. The small
    // extra allows for float error.
    for (int band = 0; band < vl::kNumBands; ++band)
        EXPECT_NEAR (b.refCurve[(size_t) band], a.refCurve[(size_t) band], 0.0051f) << "two decimals";
    EXPECT_TRUE (fresh.hasAnalysis());
    EXPECT_FALSE (fresh.hasKeptAudio());
    // Compared as raw bytes: unlike the curve, the analysis must come back without any rounding.
    const auto recordA = p.getAnalysis(), recordB = fresh.getAnalysis();
    EXPECT_EQ (std::memcmp (&recordA, &recordB, sizeof (recordA)), 0);

    EXPECT_EQ (fresh.getActiveSnapshot(), 0);
    for (int slot = 0; slot < vl::kNumSnapshots; ++slot)
    {
        EXPECT_EQ (fresh.getSnapshot (slot).used, slot == 0 || slot == 2) << slot;
        EXPECT_EQ (fresh.getSnapshot (slot).label, p.getSnapshot (slot).label) << slot;
    }
    const auto basis = fresh.getBasis();
    EXPECT_TRUE (basis.valid);
    EXPECT_EQ (basis.name, "snapshot A");
    // The fingerprint must match the restored parameters, not merely be present, or the session
    // would no longer count as unchanged since its basis.
    EXPECT_EQ (basis.fingerprint, vl::fingerprint (fresh.getCurrentParamSet())) << "a fit still recognises it";
}

// A loaded preset is the basis: the next fitting LISTEN names it.
TEST (SessionState, ALoadedPresetIsWhatTheNextListenFits)
{
    // Only a unique path so far. Saving the preset creates the directory there, and the end of the
    // test removes it with its contents.
    const juce::TemporaryFile folder;
    VorlaneProcessor p;
    p.setPlayConfigDetails (2, 2, kRate, 512);
    p.prepareToPlay (kRate, 512);
    p.setPresetFolder (folder.getFile());
    // The switch is on in the preset and off in the live state when the preset is loaded. Slot 1
    // is stored in between as a rival basis, so the note shows that the later load wins.
    p.setParameterPlain ("bc_on", 1.0f);
    ASSERT_TRUE (p.savePreset ("Mix 2"));
    p.storeSnapshot (1);
    p.setParameterPlain ("bc_on", 0.0f);
    ASSERT_TRUE (p.loadPreset ("Mix 2"));
    EXPECT_EQ (p.getActiveSnapshot(), -1);

    // Passing true asks for a fit to the current basis, where the suite's setup passes false.
    p.startListen (true);
    captureAndBuild (p, 7.0);
    const auto notes = p.getNotes();
    EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [] (const vl::Note& n) { return n.text.startsWith ("Fitted preset 'Mix 2'"); }))
        << notes.front().text;
    folder.getFile().deleteRecursively();
}

TEST (SessionState, StateBeforeAnyListen)
{
    VorlaneProcessor p;
    const auto xml = xmlOf (stateOf (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    // The session element follows the parameter children, so it is looked up from the end.
    const auto* session = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_TRUE (session->hasTagName ("VORLANE")) << "appended last";

    juce::StringArray names;
    for (int i = 0; i < session->getNumAttributes(); ++i)
        names.add (session->getAttributeName (i));
    // The order of attributes is part of the check, since other tests compare whole blobs. Before
    // any capture neither "ref" nor "analysis" is written.
    EXPECT_EQ (names.joinIntoString (" "), "order genre style intensity recipes useRef headline");
    EXPECT_EQ (session->getStringAttribute ("order"), "0,1,2,3,4,5,6,7,8");

    // A new processor already holds one note, and it is written ahead of SNAPS.
    ASSERT_EQ (session->getNumChildElements(), 2);
    EXPECT_TRUE (session->getChildElement (0)->hasTagName ("NOTE"));
    const auto* snaps = session->getChildElement (1);
    EXPECT_TRUE (snaps->hasTagName ("SNAPS"));
    EXPECT_EQ (snaps->getNumChildElements(), 0) << "no snapshot, no BASIS";
    EXPECT_EQ (snaps->getStringAttribute ("active"), "-1");
}

// Each case edits the VORLANE element of a saved session, restores it into a
// processor whose order is reversed, and checks what it made of the values.
TEST (SessionState, ValuesAreReadOneByOne)
{
    // No case writes this order into its blob, so finding it after a restore can only mean that
    // the current order was kept.
    const vl::ChainOrder reversed { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement& session)> edit;
        std::function<void (VorlaneProcessor& p)> check;
    };
    // Adds a snapshot holding just a slot and a label. The slot is passed as text, so a case can
    // name one that does not exist.
    auto snap = [] (juce::XmlElement& session, const char* slot) {
        auto* s = session.getChildByName ("SNAPS")->createNewChildElement ("SNAP");
        s->setAttribute ("slot", slot);
        s->setAttribute ("label", juce::String ("slot ") + slot);
        return s;
    };
    // One edit and one check per rule. A bad value must not make restoreState fail, it only costs
    // that one value. In the refused reference, 29 repeats plus "nan,2" make 31 entries, so the
    // count is right and the nan alone decides.
    const Case cases[] = {
        { "an order repeating an index keeps the current order",
          [] (auto& s) { s.setAttribute ("order", "0,0,1,2,3,4,5,6,7"); },
          [&] (auto& p) { EXPECT_EQ (p.getChainOrder(), reversed); } },
        { "a valid order is taken",
          [] (auto& s) { s.setAttribute ("order", "1,0,2,3,4,5,6,7,8"); },
          [] (auto& p) { EXPECT_EQ (p.getChainOrder(), (vl::ChainOrder { 1, 0, 2, 3, 4, 5, 6, 7, 8 })); } },
        { "genre 12 is 8, style -1 is 0, a malformed intensity its default, recipes their low 8 bits",
          [] (auto& s) { s.setAttribute ("genre", "12"); s.setAttribute ("style", "-1");
                         s.setAttribute ("intensity", "1e999999999999"); s.setAttribute ("recipes", "300"); },
          [] (auto& p) { const auto c = p.getChainSettings();
                         // Three different repairs: genre and style go to the nearest end of their
                         // range, intensity takes its default, and recipes is masked, so 300 = 256
                         // + 44 leaves 44.
                         EXPECT_EQ (std::tie (c.genre, c.style, c.intensity, c.recipes), std::make_tuple (8, 0, 1, 44)); } },
        { "slot 7 is dropped; active pointing at an empty slot leaves none active",
          [&] (auto& s) { snap (s, "7"); snap (s, "1"); s.getChildByName ("SNAPS")->setAttribute ("active", "3"); },
          [] (auto& p) { EXPECT_TRUE (p.getSnapshot (1).used); EXPECT_EQ (p.getSnapshot (1).label, "slot 1");
                         // The slot number only says where the snapshot belongs and must not
                         // remain among its stored properties.
                         EXPECT_FALSE (p.getSnapshot (1).tree.hasProperty ("slot"));
                         for (int i : { 0, 2, 3 }) EXPECT_FALSE (p.getSnapshot (i).used);
                         EXPECT_EQ (p.getActiveSnapshot(), -1); } },
        { "active pointing at a used slot makes it active",
          [&] (auto& s) { snap (s, "2"); s.getChildByName ("SNAPS")->setAttribute ("active", "2"); },
          [] (auto& p) { EXPECT_EQ (p.getActiveSnapshot(), 2); } },
        { "a reference of 30 values, or with a value that is not a number, is not learned",
          [] (auto& s) { s.setAttribute ("ref", juce::String::repeatedString ("1.00,", 29) + "nan,2"); s.setAttribute ("useRef", "1"); },
          [] (auto& p) { EXPECT_FALSE (p.isReferenceLearned()); EXPECT_FALSE (p.getChainSettings().useRef); } },
        { "31 values are learned",
          [] (auto& s) { s.setAttribute ("ref", juce::String::repeatedString ("-1.25,", 30) + "2.50"); s.setAttribute ("useRef", "1"); },
          [] (auto& p) { EXPECT_TRUE (p.isReferenceLearned()); EXPECT_TRUE (p.getChainSettings().useRef);
                         // Thirty repeats and the final 2.50 make 31 values, so index 30 is the
                         // last one and shows that the list was read to its end.
                         EXPECT_EQ (p.getChainSettings().refCurve[30], 2.5f); } },
        { "an analysis of the wrong size, or one holding NaN, is no analysis",
          [] (auto& s) { vl::TrackAnalysis record; record.valid = 1; record.lufsIntegrated = std::nanf ("");
                         // The record has the right size and is marked valid, so the NaN alone
                         // must get it refused.
                         s.setAttribute ("analysis", vl::analysisToBase64 (record)); },
          [] (auto& p) { EXPECT_FALSE (p.hasAnalysis()); } },
        { "a valid analysis is restored, the audio is not",
          [] (auto& s) { vl::TrackAnalysis record; record.valid = 1; s.setAttribute ("analysis", vl::analysisToBase64 (record)); },
          [] (auto& p) { EXPECT_TRUE (p.hasAnalysis()); EXPECT_FALSE (p.hasKeptAudio()); } },
        { "notes keep their order; a module index outside -1...8 becomes a general note; no headline is the product name",
          [] (auto& s) { s.deleteAllChildElementsWithTagName ("NOTE"); s.removeAttribute ("headline");
                         // The old notes are removed first, so the check can compare the complete
                         // list. New ones are appended after SNAPS, which means that notes must be
                         // found wherever they stand among the children.
                         for (auto [mod, text] : { std::pair ("99", "first"), std::pair ("3", "second") })
                         { auto* n = s.createNewChildElement ("NOTE"); n->setAttribute ("mod", mod); n->setAttribute ("text", text); } },
          [] (auto& p) { EXPECT_EQ (p.getNotes(), (std::vector<vl::Note> { { -1, "first" }, { 3, "second" } }));
                         EXPECT_EQ (p.getHeadline(), "Vorlane"); } },
        { "a BASIS with damaged values is still a basis",
          [] (auto& s) { auto* b = s.getChildByName ("SNAPS")->createNewChildElement ("BASIS");
                         b->setAttribute ("name", "preset 'X'"); b->setAttribute ("bc_thr", "nan"); b->setAttribute ("amBc", "inf"); },
          [] (auto& p) { EXPECT_TRUE (p.getBasis().valid); EXPECT_EQ (p.getBasis().name, "preset 'X'");
                         // The infinite amount becomes 0, while the name and the basis itself
                         // survive.
                         EXPECT_EQ (p.getBasis().amounts.bc, 0.0f); } },
    };

    VorlaneProcessor source;
    // A new processor's state already contains VORLANE and SNAPS, which the edits use without
    // checking for null.
    const auto base = xmlOf (stateOf (source));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A deep copy per case, so that no edit carries over into the next one.
        auto edited = std::make_unique<juce::XmlElement> (*base);
        c.edit (*edited->getChildByName ("VORLANE"));
        VorlaneProcessor p;
        // The base blob holds the default order. Starting from the reversed one tells "kept the
        // current order" apart from "fell back to the default".
        p.requestChainOrder (reversed);
        const auto blob = blobOf (*edited);
        ASSERT_TRUE (p.restoreState (blob.getData(), (int) blob.getSize()));
        c.check (p);
    }
}

TEST (SessionState, ParameterOnlyBlobsLoadAndBadValuesFallBackOneByOne)
{
    VorlaneProcessor p;
    // Both parameters start off their defaults. A restore that simply skipped bad or missing
    // entries would leave -30 and 7 in place and fail below.
    p.setParameterPlain ("bc_thr", -30.0f);
    p.setParameterPlain ("sa_drive", 7.0f);
    p.requestChainOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });

    // As the first builds saved it: the parameter tree alone. Here one value is
    // not a number, one is out of range, one is missing and one is unknown.
    auto xml = juce::parseXML ("<PARAMS><PARAM id=\"bc_thr\" value=\"nan\"/><PARAM id=\"in\" value=\"3\"/>"
                               "<PARAM id=\"out\" value=\"1e30\"/><PARAM id=\"zz\" value=\"1\"/></PARAMS>");
    const auto blob = blobOf (*xml);
    ASSERT_TRUE (p.restoreState (blob.getData(), (int) blob.getSize()));

    const auto params = p.getCurrentParamSet();
    EXPECT_EQ (params.bc_thr, -18.0f) << "not a number: the default";
    EXPECT_EQ (params.in, 3.0f);
    EXPECT_EQ (params.out, 24.0f) << "clamped";
    EXPECT_EQ (params.sa_drive, vl::ParamSet().sa_drive) << "missing: the default";
    EXPECT_EQ (p.getChainOrder(), (vl::ChainOrder { 8, 7, 6, 5, 4, 3, 2, 1, 0 })) << "no session element: the rest stays";

    const auto xmlAgain = xmlOf (stateOf (p));
    // Counts the children of the rewritten state: sa_drive, absent from the blob, must be there
    // again and "zz" must not.
    int params129 = 0;
    for (auto* child : xmlAgain->getChildIterator())
        params129 += child->hasTagName ("PARAM") ? 1 : 0;
    EXPECT_EQ (params129, vl::kNumParameters) << "one child per parameter, the unknown one gone";
}

// What JUCE 7.0.5's reader crashed or hung on, every cut of a real blob, and
// random damage: unreadable blobs change nothing, none crashes.
TEST_F (SessionTest, UnreadableBlobsChangeNothing)
{
    // Loads the session first, so that "unchanged" can be checked as equality with the saved
    // bytes. This relies on the round trip being exact.
    const auto saved = stateOf (*full);
    VorlaneProcessor p;
    ASSERT_TRUE (p.restoreState (saved.getData(), (int) saved.getSize()));

    // Builds the framing by hand: four marker bytes, the text length as four bytes with the lowest
    // first, the text and a closing zero. "<OTHER/>" has 8 bytes, so its length is written as 08
    // 00 00 00 and the blob is 17 bytes long.
    auto blob = [] (const std::string& text) {
        std::string b = "VC2!";
        const auto n = (juce::uint32) text.size();
        for (int i = 0; i < 4; ++i)
            b += (char) ((n >> (8 * i)) & 0xff);
        return b + text + '\0';
    };
    std::string deep;
    for (int i = 0; i < 30000; ++i)
        deep += "<PARAMS>";
    // Entries with embedded zeros pass their length explicitly, because a plain literal would end
    // at the first zero. The first declares 10 bytes and has exactly 10 after its 8-byte header,
    // ending in a UTF-8 lead byte followed by zeros. The other declares length 0 although text
    // follows.
    std::vector<std::string> hostile {
        std::string ("VC2!\x0a\x00\x00\x00<a b=\"\xf1\x00\x00\x00", 18),
        blob ("<PARAMS><?x?>text</PARAMS>"),
        blob (deep),
        blob ("<PARAMS><VORLANE base64:analysis=\"4294967295.\"/></PARAMS>"),
        blob ("<!DOCTYPE PARAMS SYSTEM \"/etc/hostname\"><PARAMS><VORLANE headline=\"&x;\"/></PARAMS>"),
        blob ("<OTHER/>"),
        std::string ("VC2!\x00\x00\x00\x00<PARAMS/>", 17),
        "not a state at all",
        "",
    };
    // Takes a cut every 97 bytes, starting with the empty one. Each is shorter than the full blob,
    // so none of them may be accepted.
    for (size_t n = 0; n < saved.getSize(); n += 97)
        hostile.emplace_back (static_cast<const char*> (saved.getData()), n);

    for (const auto& data : hostile)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE (p.restoreState (data.data(), (int) data.size())) << data.size();
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));
        // Fatal, because once the state has changed each later comparison would fail as well and
        // hide which blob caused it.
        ASSERT_TRUE (stateOf (p) == saved) << "changed by a blob of " << data.size() << " bytes";
    }

    // A fixed seed, so that each run damages the same bits and a failure can be repeated.
    std::mt19937 random (3);
    for (int round = 0; round < 200; ++round)
    {
        std::string data (static_cast<const char*> (saved.getData()), saved.getSize());
        // Flips one to four single bits, depending on the round.
        for (int flips = 0; flips < 1 + round % 4; ++flips)
            data[random() % data.size()] ^= (char) (1 << (random() % 8));
        // A flipped bit may leave the blob readable, for example by changing one digit, so both
        // outcomes are allowed. After an accepted blob the saved session is put back, because the
        // next refused one is compared with it.
        if (! p.restoreState (data.data(), (int) data.size()))
            ASSERT_TRUE (stateOf (p) == saved);
        else
            p.restoreState (saved.getData(), (int) saved.getSize());
    }
}

} // namespace
