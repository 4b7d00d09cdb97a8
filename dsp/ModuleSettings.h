#pragma once

#include <array>

// Plain copies of the parameter values each module reads, in plain units
// (dB, Hz, ms, %, ratio, choice index, bool). Field names keep the parameter IDs.
// The defaults are those of a freshly created plug-in.
namespace vl::dsp
{

// Channel choices shared by the EQ and dynamic EQ bands.
enum ChannelMode { stereoChannels = 0, midChannel = 1, sideChannel = 2 };

struct EqSettings
{
    bool eq_hp_on = false;
    float eq_hp_f = 22.0f;
    int eq_hp_sl = 2;
    float eq_ls_g = 0.0f, eq_ls_f = 100.0f, eq_ls_q = 0.6f;
    int eq_ls_ms = 0;
    float eq_b1_g = 0.0f, eq_b2_g = 0.0f, eq_b3_g = 0.0f;
    float eq_b1_f = 250.0f, eq_b2_f = 1000.0f, eq_b3_f = 3500.0f;
    float eq_b1_q = 0.8f, eq_b2_q = 0.8f, eq_b3_q = 0.8f;
    int eq_b1_ms = 0, eq_b2_ms = 0, eq_b3_ms = 0;
    float eq_hs_g = 0.0f, eq_hs_f = 9000.0f, eq_hs_q = 0.6f;
    int eq_hs_ms = 0;
    bool eq_lp_on = false;
    float eq_lp_f = 18000.0f;
    int eq_lp_sl = 1;
};

enum DynEqType { dynBell = 0, dynLowShelf = 1, dynHighShelf = 2 };

struct DynEqBandSettings
{
    bool on = false;
    int type = dynBell;
    float f = 1000.0f, q = 1.5f, thr = -30.0f, rng = -3.0f, att = 10.0f, rel = 120.0f;
    int ms = 0;
};

struct DynEqSettings
{
    std::array<DynEqBandSettings, 4> bands {};
};

struct ResonanceSettings
{
    float rs_depth = 4.0f, rs_sharp = 50.0f, rs_sel = 50.0f, rs_speed = 50.0f;
    float rs_lo = 200.0f, rs_hi = 12000.0f;
    int rs_ms = 0;
    bool delta = false; // DELTA monitor: output what the module removes
};

struct BusCompSettings
{
    float bc_thr = -18.0f, bc_rat = 2.0f, bc_att = 10.0f, bc_rel = 300.0f;
    int bc_relmode = 1, bc_knee = 1;
    float bc_sc = 90.0f, bc_rng = 12.0f, bc_mk = 0.0f, bc_mix = 100.0f;
    double bpm = 120.0; // host tempo for the synced release modes
};

struct MultibandBandSettings
{
    float thr = -20.0f, rat = 2.0f, att = 10.0f, rel = 150.0f, g = 0.0f;
};

struct MultibandSettings
{
    float mb_x1 = 120.0f, mb_x2 = 5000.0f;
    MultibandBandSettings low { -20.0f, 2.0f, 25.0f, 200.0f, 0.0f };
    MultibandBandSettings mid { -20.0f, 2.0f, 10.0f, 150.0f, 0.0f };
    MultibandBandSettings high { -20.0f, 2.0f, 2.0f, 80.0f, 0.0f };
};

struct TransientSettings
{
    float tr_x = 150.0f, tr_la = 0.0f, tr_ls = 0.0f, tr_ha = 0.0f, tr_hs = 0.0f;
};

enum SaturationType { tape = 0, tube = 1, transformer = 2 };

struct SaturationSettings
{
    int sa_type = tape;
    float sa_drive = 6.0f, sa_tone = 0.0f, sa_x = 20.0f, sa_mix = 100.0f, sa_trim = 0.0f;
};

struct StereoSettings
{
    float st_mono = 120.0f, st_x1 = 250.0f, st_x2 = 3000.0f;
    float st_wl = 100.0f, st_wm = 100.0f, st_wh = 100.0f, st_bal = 0.0f;
};

struct ClipperSettings
{
    float cl_ceil = -1.0f, cl_soft = 50.0f, cl_drive = 0.0f;
};

} // namespace vl::dsp
