#pragma once

// The face's geometry in panel units (the 1280 x 800 face; the artwork is drawn
// at twice that). The panel places its controls from these tables and the artwork
// generator cuts its wells, slots and recesses from the same numbers, so the two
// cannot drift apart. Plain data only: no GUI objects.

namespace vl::ui
{
struct FaceRect
{
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    constexpr float right() const { return x + w; }
    constexpr float bottom() const { return y + h; }
    constexpr float centreX() const { return x + w * 0.5f; }
    constexpr float centreY() const { return y + h * 0.5f; }
    constexpr FaceRect grown (float d) const { return { x - d, y - d, w + 2.0f * d, h + 2.0f * d }; }
    constexpr FaceRect inset (float dx, float dy) const { return { x + dx, y + dy, w - 2.0f * dx, h - 2.0f * dy }; }
};

struct FacePoint
{
    float x = 0.0f, y = 0.0f;
};

constexpr float kFaceWidth = 1280.0f;
constexpr float kFaceHeight = 800.0f;
constexpr int kArtScale = 2; // image pixels per panel unit

// ---- Knobs and toggles (the control table) ----------------------------------

enum class ControlKind
{
    largeKnob = 0, // 60 units, film strip "knobM"
    smallKnob = 1, // 46 units, film strip "knobS"
    toggle2 = 2,   // two-position lever
    toggle3 = 3    // three-position lever
};

struct ControlRow
{
    const char* id;      // also the help id
    ControlKind kind;
    FacePoint centre;
    const char* paramId; // "" when the panel drives it (assigned per page, or a processor setting)
    const char* label;   // "" takes the id in capitals
    const char* choiceLabels; // "|"-separated, "" for knobs
    bool plusMinus24;         // the scale carries "-24" and "+24"
    bool firstChoiceOnTop;
};

constexpr ControlRow kControls[] = {
    { "a0", ControlKind::smallKnob, { 392.0f, 648.0f }, "", "", "", false, false },
    { "a1", ControlKind::smallKnob, { 472.0f, 648.0f }, "", "", "", false, false },
    { "a2", ControlKind::smallKnob, { 552.0f, 648.0f }, "", "", "", false, false },
    { "a3", ControlKind::smallKnob, { 632.0f, 648.0f }, "", "", "", false, false },
    { "a4", ControlKind::smallKnob, { 712.0f, 648.0f }, "", "", "", false, false },
    { "a5", ControlKind::smallKnob, { 792.0f, 648.0f }, "", "", "", false, false },
    { "a6", ControlKind::smallKnob, { 872.0f, 648.0f }, "", "", "", false, false },
    { "a7", ControlKind::smallKnob, { 952.0f, 648.0f }, "", "", "", false, false },
    { "mode", ControlKind::toggle2, { 1104.0f, 34.0f }, "mode", "MODE", "HAND-OFF|SELF-MASTER", false, true },
    { "intensity", ControlKind::toggle3, { 150.0f, 707.0f }, "", "INTENSITY", "STRONG|NORMAL|GENTLE", false, false },
    { "in", ControlKind::smallKnob, { 1050.0f, 650.0f }, "in", "INPUT", "", true, false },
    { "out", ControlKind::largeKnob, { 1124.0f, 650.0f }, "out", "OUTPUT", "", true, false },
};

constexpr bool isKnob (ControlKind k) { return k == ControlKind::largeKnob || k == ControlKind::smallKnob; }
constexpr float knobSize (ControlKind k) { return k == ControlKind::largeKnob ? 60.0f : 46.0f; }

// A knob's bounds are its size plus 4 units; a toggle's are 56 units square.
constexpr FaceRect controlBounds (const ControlRow& c)
{
    const float side = isKnob (c.kind) ? knobSize (c.kind) + 4.0f : 56.0f;
    return { c.centre.x - side * 0.5f, c.centre.y - side * 0.5f, side, side };
}

// A knob's printed scale: eleven ticks from 4 units outside its edge, the major
// ones (ends and centre) reaching this far out.
constexpr float kKnobTickReach = 9.5f;

// A knob's label sits centred under its scale; "-24" and "+24" sit outside the end ticks.
constexpr FaceRect knobLabelBox (const ControlRow& c)
{
    return { c.centre.x - 80.0f, c.centre.y + knobSize (c.kind) * 0.5f + 16.0f, 160.0f, 13.0f };
}
constexpr float kKnobLegendRadius = 17.0f; // past the knob's edge

// Choice legends beside a toggle's lever, top to bottom.
constexpr FaceRect toggleLegendBox (const ControlRow& c, int index, int count)
{
    const float y = count == 3 ? c.centre.y - 20.0f + 14.0f * static_cast<float> (index)
                               : c.centre.y - 16.0f + 20.0f * static_cast<float> (index);
    return { c.centre.x + 17.0f, y, 90.0f, 12.0f };
}

// The face's turned well under a knob reaches a little past the knob's edge,
// inside the scale ticks (which start 4 units out).
constexpr float knobWellRadius (ControlKind k) { return knobSize (k) * 0.5f + 1.8f; }

// Film strips: 61 square frames, frame 0 at -150 degrees, 30 straight up, 60 at +150.
constexpr int kKnobFrames = 61;
constexpr float kKnobSweepDegrees = 150.0f;

// ---- LCD windows ---------------------------------------------------------------

struct ChoiceWindowRow
{
    const char* id;    // help id ("winA"/"winB" take their parameter's ID per page)
    FaceRect bounds;
    const char* label; // help title, "" for the page-bound windows
    const char* items; // "|"-separated own choices, "" when bound to a parameter
};

constexpr ChoiceWindowRow kChoiceWindows[] = {
    { "genre", { 34.0f, 640.0f, 168.0f, 22.0f }, "GENRE",
      "House|Deep House|Techno|Dub Techno|Minimal|Electronica|IDM|Ambient|Breaks / Electro" },
    { "style", { 34.0f, 696.0f, 84.0f, 22.0f }, "STYLE", "Clean|Warm|Punchy|Deep" },
    { "target", { 34.0f, 752.0f, 168.0f, 22.0f }, "TARGET", "Genre target|Learned reference" },
    { "solo", { 1062.0f, 552.0f, 184.0f, 22.0f }, "BAND SOLO", "OFF|SUB|LOW|MID|HIGH|AIR" },
    { "winA", { 780.0f, 746.0f, 100.0f, 22.0f }, "", "" },
    { "winB", { 890.0f, 746.0f, 100.0f, 22.0f }, "", "" },
};

constexpr FaceRect kHelpWindow { 350.0f, 12.0f, 516.0f, 44.0f };
constexpr FaceRect kStatusText { 226.0f, 696.0f, 100.0f, 22.0f };
constexpr FaceRect kMatchText { 1160.0f, 738.0f, 86.0f, 22.0f };
constexpr float kLcdTextHeight = 11.6f; // status and match text, monospaced, centred
constexpr FaceRect kScreen { 38.0f, 88.0f, 904.0f, 476.0f };

constexpr int kScribbleCount = 8;
constexpr FaceRect scribbleBounds (int i) { return { 356.0f + 80.0f * static_cast<float> (i), 684.0f, 72.0f, 34.0f }; }

constexpr int kChainRows = 9;
constexpr FaceRect chainStripBounds (int row) { return { 1022.0f, 96.0f + 40.0f * static_cast<float> (row), 226.0f, 30.0f }; }

// ---- Keys ----------------------------------------------------------------------

enum class CaptionColour
{
    ink,  // dark caption on a light cap
    cream // light caption on a dark cap
};

struct KeyRow
{
    const char* imageSet;
    FaceRect face; // the cap; the component is this grown by kKeyShadowMargin
    const char* caption;
    float captionHeight;
    CaptionColour captionColour;
    const char* helpId;
    const char* helpTitle;
};

// Key images carry a shadow margin around the cap.
constexpr float kKeyShadowMargin = 8.0f;
constexpr FaceRect keyBounds (const KeyRow& k) { return k.face.grown (kKeyShadowMargin); }

constexpr KeyRow kSingleKeys[] = {
    { "bigkey", { 226.0f, 638.0f, 100.0f, 42.0f }, "LISTEN", 11.5f, CaptionColour::ink, "listen", "LISTEN" },
    { "refkey", { 226.0f, 748.0f, 100.0f, 26.0f }, "LEARN REF", 9.4f, CaptionColour::ink, "ref", "LEARN REF" },
    { "cmpkey", { 1030.0f, 728.0f, 116.0f, 42.0f }, "COMPARE", 11.5f, CaptionColour::ink, "compare", "COMPARE" },
    { "trimkey", { 1186.0f, 637.0f, 60.0f, 26.0f }, "TRIM", 9.4f, CaptionColour::cream, "trim", "TRIM" },
    { "widekey", { 984.0f, 466.0f, 120.0f, 26.0f }, "OVERVIEW", 9.4f, CaptionColour::ink, "overview", "OVERVIEW" },
    { "widekey", { 1126.0f, 466.0f, 120.0f, 26.0f }, "PRESETS", 9.4f, CaptionColour::ink, "presets", "PRESETS" },
    { "storekey", { 1002.0f, 30.0f, 46.0f, 22.0f }, "STORE", 8.6f, CaptionColour::ink, "store", "STORE" },
};

constexpr KeyRow kSnapshotKeys[] = {
    { "snapkey", { 880.0f, 30.0f, 26.0f, 22.0f }, "A", 10.0f, CaptionColour::ink, "snap", "SNAPSHOT" },
    { "snapkey", { 910.0f, 30.0f, 26.0f, 22.0f }, "B", 10.0f, CaptionColour::ink, "snap", "SNAPSHOT" },
    { "snapkey", { 940.0f, 30.0f, 26.0f, 22.0f }, "C", 10.0f, CaptionColour::ink, "snap", "SNAPSHOT" },
    { "snapkey", { 970.0f, 30.0f, 26.0f, 22.0f }, "D", 10.0f, CaptionColour::ink, "snap", "SNAPSHOT" },
};

constexpr KeyRow kMonitorKeys[] = {
    { "monkey", { 984.0f, 514.0f, 58.0f, 26.0f }, "MONO", 9.4f, CaptionColour::ink, "mono", "MONO" },
    { "monkey", { 1050.0f, 514.0f, 58.0f, 26.0f }, "SIDE", 9.4f, CaptionColour::ink, "side", "SIDE" },
    { "monkey", { 1116.0f, 514.0f, 58.0f, 26.0f }, "SMALL", 9.4f, CaptionColour::ink, "small", "SMALL" },
    { "monkey", { 1182.0f, 514.0f, 58.0f, 26.0f }, "LOUD", 9.4f, CaptionColour::ink, "loud", "LOUD" },
};

// Band keys are placed by their bounds directly (neighbours overlap by 10 units);
// the cap inside leaves a shadow margin, narrower at the sides so caps keep a gap.
constexpr int kBandKeyCount = 7;
constexpr float kBandKeyCaptionHeight = 9.0f;
constexpr FaceRect bandKeyBounds (int i) { return { 354.0f + 58.0f * static_cast<float> (i), 738.0f, 68.0f, 40.0f }; }
constexpr FaceRect bandKeyCap (int i) { return bandKeyBounds (i).inset (9.0f, 8.0f); }

// Module on/off keys, one beside each chain strip row; no caption.
constexpr const char* kModuleKeyHelpId = "chainKey";
constexpr FaceRect moduleKeyBounds (int row) { return { 976.0f, 91.0f + 40.0f * static_cast<float> (row), 46.0f, 40.0f }; }
constexpr FaceRect moduleKeyCap (int row) { return moduleKeyBounds (row).inset (9.0f, 9.0f); }

// ---- Lamps -----------------------------------------------------------------------

struct LampRow
{
    const char* name;
    FacePoint centre;
};

constexpr LampRow kLamps[] = {
    { "POWER", { 1244.0f, 34.0f } },
    { "HEARD", { 276.0f, 622.0f } },
    { "MATCH", { 1218.0f, 720.0f } }, // beside its caption, over the match text
};

// A lamp is a square of side (image height / 2 + 1): 36 units for the 70-pixel images.
constexpr float kLampSide = 36.0f;
constexpr FaceRect lampBounds (const LampRow& l)
{
    return { l.centre.x - kLampSide * 0.5f, l.centre.y - kLampSide * 0.5f, kLampSide, kLampSide };
}

// ---- Lettering and frames (the label overlay) ------------------------------------

struct SectionRow
{
    const char* title;
    FaceRect frame;
};

constexpr SectionRow kSections[] = {
    { "CHAIN", { 972.0f, 70.0f, 288.0f, 512.0f } },
    { "LISTEN", { 20.0f, 598.0f, 320.0f, 188.0f } },
    { "CONTROLS", { 350.0f, 598.0f, 650.0f, 188.0f } },
    { "LEVEL", { 1010.0f, 598.0f, 250.0f, 188.0f } },
};

constexpr FaceRect kPageNamePlate { 870.0f, 591.0f, 118.0f, 15.0f };
constexpr FaceRect kPageNamePlateClearance { 866.0f, 588.0f, 126.0f, 20.0f }; // kept free of the CONTROLS frame

constexpr FaceRect kProductName { 30.0f, 12.0f, 300.0f, 32.0f };     // "VORLANE"
constexpr FaceRect kProductLine { 31.0f, 46.0f, 160.0f, 11.0f };     // "MIXDOWN PROCESSOR"
constexpr FaceRect kModelName { 196.0f, 46.0f, 100.0f, 11.0f };      // "MODEL 7T", orange
constexpr FaceRect kTopRule { 20.0f, 63.0f, 1240.0f, 1.5f };         // orange
constexpr FaceRect kPowerCaption { 1164.0f, 49.0f, 160.0f, 13.0f };  // "POWER", clear of the lamp's rim
constexpr FaceRect kControlsHairline { 356.0f, 726.0f, 632.0f, 1.0f };

enum class CaptionAlign
{
    left,    // a 200 x 12 box from x
    centred, // a 160 x 13 box centred on x
    right    // a 200 x 12 box ending at x
};

struct CaptionRow
{
    const char* text;
    FacePoint at;
    CaptionAlign align;
};

// Captions keep clear of the controls around them at every window scale, where
// small text is drawn taller (Fonts.h): MODE sits between STORE and the lever,
// INTENSITY over its lever, HEARD beside its lamp, TRIM TO TARGET under its key.
constexpr CaptionRow kCaptions[] = {
    { "MODE", { 1068.0f, 28.0f }, CaptionAlign::centred },
    { "INTENSITY", { 150.0f, 669.0f }, CaptionAlign::centred },
    { "GENRE", { 35.0f, 626.0f }, CaptionAlign::left },
    { "STYLE", { 35.0f, 682.0f }, CaptionAlign::left },
    { "TARGET", { 35.0f, 738.0f }, CaptionAlign::left },
    { "HEARD", { 257.0f, 616.0f }, CaptionAlign::right },
    { "MATCH", { 1161.0f, 724.0f }, CaptionAlign::left },
    { "MONITOR", { 985.0f, 497.0f }, CaptionAlign::left },
    { "SNAPSHOTS", { 881.0f, 15.0f }, CaptionAlign::left },
    { "BAND SOLO", { 985.0f, 557.0f }, CaptionAlign::left },
    { "TRIM TO TARGET", { 1210.0f, 666.0f }, CaptionAlign::centred },
    { "BAND", { 363.0f, 729.0f }, CaptionAlign::left },
};

constexpr FaceRect captionBox (const CaptionRow& c)
{
    switch (c.align)
    {
        case CaptionAlign::centred: return { c.at.x - 80.0f, c.at.y, 160.0f, 13.0f };
        case CaptionAlign::right: return { c.at.x - 200.0f, c.at.y, 200.0f, 12.0f };
        case CaptionAlign::left: break;
    }
    return { c.at.x, c.at.y, 200.0f, 12.0f };
}
} // namespace vl::ui
