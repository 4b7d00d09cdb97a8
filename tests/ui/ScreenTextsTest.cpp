/*
 * Pins the exact strings the screen shows, down to spacing, rounding and units. The tests fill a
 * parameter set or a set of meter readings by hand, call the text functions and compare, with no
 * processor or widget involved. Fields left alone keep their defaults, so some expected strings
 * depend on those as well. Within a test the same struct is changed step by step, so a later
 * expectation rests on the assignments above it.
 */
#include "ui/Palette.h"
#include "ui/ScreenOverview.h"
#include "ui/ScreenTexts.h"

#include <gtest/gtest.h>

namespace
{
using namespace vl::ui;

TEST (ScreenTexts, SubtitlesFollowTheSettings)
{
    vl::ParamSet p;
    // 1024 samples of look-ahead at 48 kHz; DELTA replaces the subtitle.
    EXPECT_EQ (resonanceSubtitle (false, 1024, 48000.0), "spectral, 21.3 ms look-ahead");
    EXPECT_EQ (resonanceSubtitle (true, 1024, 48000.0), "DELTA: playing only what is removed");

    // A beat at 128 BPM lasts 60000 / 128 = 468.75 ms, so an eighth is 234.4 ms, shown as 234.
    p.bc_relmode = 4; // 1/8
    EXPECT_EQ (busCompReleaseText (p, 128.0), "release 234 ms at 128 BPM");
    p.bc_relmode = 1;
    EXPECT_EQ (busCompReleaseText (p, 128.0), "auto release");
    // Mode 0 reads the time from bc_rel and leaves the tempo out.
    p.bc_relmode = 0;
    p.bc_rel = 300.4f;
    EXPECT_EQ (busCompReleaseText (p, 128.0), "release 300 ms");

    p.sa_type = 2;
    EXPECT_EQ (saturationSubtitle (p), "TRANSFORMER, 4x oversampled, level-matched");
    p.tr_x = 150.0f;
    EXPECT_EQ (transientSubtitle (p), "split at 150 Hz, 1.5 ms look-ahead");
    // At 20 Hz the text says off instead of giving a frequency.
    p.st_mono = 20.0f;
    EXPECT_EQ (stereoSubtitle (p), "mono below off");
    p.st_mono = 120.0f;
    EXPECT_EQ (stereoSubtitle (p), "mono below 120 Hz");
    p.cl_ceil = -1.0f;
    EXPECT_EQ (clipperSubtitle (p), "4x oversampled soft clip, ceiling -1.0 dBFS");
}

TEST (ScreenTexts, ValueLines)
{
    vl::ParamSet p;
    p.eq_hp_on = true;
    p.eq_hp_f = 22.0f;
    p.eq_hp_sl = 2;
    p.eq_b2_g = 3.0f;
    p.eq_b2_f = 2000.0f;
    p.eq_b2_q = 0.9f;
    p.eq_ls_g = -2.6f;
    p.eq_ls_f = 110.0f;
    const auto eq = eqValueLines (p);
    ASSERT_EQ (eq.size(), 7);
    // Rows run from high-pass to low shelf, numbered bands, high shelf and low-pass. The number
    // format follows the size: 22.0 Hz, 110 Hz, 2.00 kHz.
    EXPECT_EQ (eq[0], "HP  22.0 Hz  24 dB/oct");
    EXPECT_EQ (eq[1], "LS  110 Hz  -2.6 dB");
    // Nothing above touches band 1, so this row shows its defaults.
    EXPECT_EQ (eq[2], "1   250 Hz  0.0 dB  Q 0.80");
    EXPECT_EQ (eq[3], "2   2.00 kHz  +3.0 dB  Q 0.90");
    EXPECT_EQ (eq[5], "HS  9.00 kHz  0.0 dB");
    EXPECT_EQ (eq[6], "LP  off");
    // The node index matches the row index: node 3 is band 2, node 0 the high-pass.
    EXPECT_EQ (eqNodeStatus (p, 3), "2.00 kHz   +3.0 dB");
    EXPECT_EQ (eqNodeStatus (p, 0), "22.0 Hz");

    p.de_2_on = true;
    p.de_2_type = 2;
    p.de_2_f = 7500.0f;
    p.de_2_thr = -32.5f;
    p.de_2_rng = -4.0f;
    const auto dyn = dynEqValueLines (p);
    ASSERT_EQ (dyn.size(), 4);
    EXPECT_EQ (dyn[0], "1  off");
    EXPECT_EQ (dyn[1], "2  high shelf 7.50 kHz  thr -32.5  range -4.0 dB");
    EXPECT_EQ (dynEqNodeStatus (p, 1), "7.50 kHz   range -4.0 dB");

    p.rs_depth = 8.0f;
    p.rs_lo = 300.0f;
    p.rs_hi = 8000.0f;
    // The reduction goes in as a positive amount and is shown with a minus sign.
    EXPECT_EQ (resonanceValueLine (p, 1.44f), "now -1.4 dB  /  depth 8.0 dB  /  300 Hz to 8.00 kHz");

    // Here the sign is dropped instead: -1.44 reads as 1.4.
    EXPECT_EQ (busCompReadingLine (-1.44f, 1.86f, 3.4f), "now 1.4 dB   average 1.9 dB   max 3.4 dB  (last 4 s)");
    p.bc_relmode = 4;
    p.bc_sc = 20.0f;
    // An eighth at 120 BPM is 60000 / 120 / 2 = 250 ms. A side-chain high-pass at 20 Hz reads as
    // off.
    EXPECT_EQ (busCompSettingsLine (p, 120.0), "2.0:1   attack 10.0 ms   release 250 ms at 120 BPM   SC HP off   mix 100 %");

    p.mb_hi_g = 1.5f;
    EXPECT_EQ (multibandValueLine (p, 0), "LOW   thr -20.0  2.0:1  att 25.0 ms  rel 200 ms  gain 0.0 dB");
    EXPECT_EQ (multibandValueLine (p, 2), "HIGH  thr -20.0  2.0:1  att 2.0 ms  rel 80 ms  gain +1.5 dB");
    EXPECT_EQ (multibandColumnCaption (1.0f, 0.0f), "1:1");
    EXPECT_EQ (multibandColumnCaption (2.5f, 1.84f), "2.5:1  -1.8 dB");

    // Transient amounts: the fraction cut off, "+" above 0.5.
    p.tr_la = 25.7f;
    p.tr_ls = 0.4f;
    p.tr_ha = -10.6f;
    p.tr_hs = -0.3f;
    EXPECT_EQ (transientValueLine (p), "low attack +25 %   low sustain 0 %   high attack -10 %   high sustain 0 %");

    p.sa_drive = 7.0f;
    p.sa_x = 20.0f;
    EXPECT_EQ (saturationValueLine (p), "drive +7.0 dB   tone 0 %   full band   mix 100 %");
    p.sa_x = 90.0f;
    EXPECT_EQ (saturationValueLine (p), "drive +7.0 dB   tone 0 %   clean below 90 Hz   mix 100 %");

    p.st_wm = 118.4f;
    EXPECT_EQ (stereoValueLine (p, 0.971f), "correlation 0.97   width low 100 %  mid 118 %  high 100 %");
}

// "--" for readings that mean nothing yet; TRUE PEAK red over the mode's target.
TEST (ScreenTexts, MeterCells)
{
    MeterReadings silent;
    const auto none = meterCells (silent);
    for (const auto& cell : none)
    {
        if (cell.label != "LRA")
        {
            EXPECT_EQ (cell.value, "--") << cell.label;
        }
    }
    // A loudness range of zero is shown as a number, which is why the loop skips LRA.
    EXPECT_EQ (none[5].value, "0.0");
    EXPECT_EQ (none[0].label, "IN  LUFS-S");

    MeterReadings m;
    m.inShortTerm = -15.52f;
    m.outShortTerm = -70.0f; // at the limit: still "--"
    m.outIntegrated = -16.5f;
    m.truePeakDb = -3.0f;
    m.rangeLu = 4.25f;
    m.mode = 1;
    auto cells = meterCells (m);
    EXPECT_EQ (cells[0].value, "-15.5");
    EXPECT_EQ (cells[1].value, "--");
    EXPECT_EQ (cells[2].value, "-16.5");
    EXPECT_EQ (cells[3].value, "-3.0");
    EXPECT_EQ (cells[3].colour, palette::pale);
    // Peak minus integrated loudness: -3.0 - (-16.5) = 13.5.
    EXPECT_EQ (cells[4].value, "13.5");

    m.truePeakDb = -2.94f; // 0.06 dB over SELF-MASTER's -3 dBTP
    EXPECT_EQ (meterCells (m)[3].colour, palette::red);
    // Under the previous mode's -3 dB target this peak would be pale; red shows that the target
    // follows the mode.
    m.truePeakDb = -5.9f;
    m.mode = 0; // HAND-OFF: -6 dBTP
    EXPECT_EQ (meterCells (m)[3].colour, palette::red);
    m.truePeakDb = -6.04f;
    EXPECT_EQ (meterCells (m)[3].colour, palette::pale);

    m.outIntegrated = -70.0f; // PLR needs an integrated loudness
    EXPECT_EQ (meterCells (m)[4].value, "--");
    m.outIntegrated = -20.0f;
    m.truePeakDb = -90.0f; // and a peak
    EXPECT_EQ (meterCells (m)[4].value, "--");
    EXPECT_EQ (meterCells (m)[3].value, "--");
}

} // namespace
