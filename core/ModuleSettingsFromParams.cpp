/*
 * Copies parameter values into the settings records of the sound modules, with no arithmetic and
 * no range checks. The type of the target record selects the overload, and modules with several
 * bands hand each band to a small helper. A field that is not assigned here keeps whatever the
 * caller's record held before, so a record that is reused carries such values along.
 */
#include "core/ModuleSettingsFromParams.h"

namespace vl
{

// Each assignment pairs equal names. A field added to the settings but forgotten here would still
// compile and would silently stay at its old value.
void fillSettings (const ParamSet& p, dsp::EqSettings& s) noexcept
{
    s.eq_hp_on = p.eq_hp_on;
    s.eq_hp_f = p.eq_hp_f;
    s.eq_hp_sl = p.eq_hp_sl;
    s.eq_ls_g = p.eq_ls_g;
    s.eq_ls_f = p.eq_ls_f;
    s.eq_ls_q = p.eq_ls_q;
    s.eq_ls_ms = p.eq_ls_ms;
    s.eq_b1_g = p.eq_b1_g;
    s.eq_b2_g = p.eq_b2_g;
    s.eq_b3_g = p.eq_b3_g;
    s.eq_b1_f = p.eq_b1_f;
    s.eq_b2_f = p.eq_b2_f;
    s.eq_b3_f = p.eq_b3_f;
    s.eq_b1_q = p.eq_b1_q;
    s.eq_b2_q = p.eq_b2_q;
    s.eq_b3_q = p.eq_b3_q;
    s.eq_b1_ms = p.eq_b1_ms;
    s.eq_b2_ms = p.eq_b2_ms;
    s.eq_b3_ms = p.eq_b3_ms;
    s.eq_hs_g = p.eq_hs_g;
    s.eq_hs_f = p.eq_hs_f;
    s.eq_hs_q = p.eq_hs_q;
    s.eq_hs_ms = p.eq_hs_ms;
    s.eq_lp_on = p.eq_lp_on;
    s.eq_lp_f = p.eq_lp_f;
    s.eq_lp_sl = p.eq_lp_sl;
}

namespace
{
// The arguments are matched by position, and six floats stand in a row: swapping two of them
// compiles without complaint, so every call must keep the order f, q, thr, rng, att, rel.
void fillBand (dsp::DynEqBandSettings& b, bool on, int type, float f, float q, float thr, float rng, float att, float rel, int ms) noexcept
{
    b.on = on;
    b.type = type;
    b.f = f;
    b.q = q;
    b.thr = thr;
    b.rng = rng;
    b.att = att;
    b.rel = rel;
    b.ms = ms;
}

// Told apart from the helper above by the band type. Here too five floats go by position, ending
// with g.
void fillBand (dsp::MultibandBandSettings& b, float thr, float rat, float att, float rel, float g) noexcept
{
    b.thr = thr;
    b.rat = rat;
    b.att = att;
    b.rel = rel;
    b.g = g;
}
} // namespace

void fillSettings (const ParamSet& p, dsp::DynEqSettings& s) noexcept
{
    // Parameters count bands from 1 and the array from 0, so de_1 fills bands[0] and de_4 fills
    // bands[3].
    fillBand (s.bands[0], p.de_1_on, p.de_1_type, p.de_1_f, p.de_1_q, p.de_1_thr, p.de_1_rng, p.de_1_att, p.de_1_rel, p.de_1_ms);
    fillBand (s.bands[1], p.de_2_on, p.de_2_type, p.de_2_f, p.de_2_q, p.de_2_thr, p.de_2_rng, p.de_2_att, p.de_2_rel, p.de_2_ms);
    fillBand (s.bands[2], p.de_3_on, p.de_3_type, p.de_3_f, p.de_3_q, p.de_3_thr, p.de_3_rng, p.de_3_att, p.de_3_rel, p.de_3_ms);
    fillBand (s.bands[3], p.de_4_on, p.de_4_type, p.de_4_f, p.de_4_q, p.de_4_thr, p.de_4_rng, p.de_4_att, p.de_4_rel, p.de_4_ms);
}

// The caller has to set `delta` itself, before or after this call, as nothing here touches it.
void fillSettings (const ParamSet& p, dsp::ResonanceSettings& s) noexcept
{
    s.rs_depth = p.rs_depth;
    s.rs_sharp = p.rs_sharp;
    s.rs_sel = p.rs_sel;
    s.rs_speed = p.rs_speed;
    s.rs_lo = p.rs_lo;
    s.rs_hi = p.rs_hi;
    s.rs_ms = p.rs_ms;
}

// `bpm` has no source among these assignments; a caller whose settings depend on it must supply it
// separately.
void fillSettings (const ParamSet& p, dsp::BusCompSettings& s) noexcept
{
    s.bc_thr = p.bc_thr;
    s.bc_rat = p.bc_rat;
    s.bc_att = p.bc_att;
    s.bc_rel = p.bc_rel;
    s.bc_relmode = p.bc_relmode;
    s.bc_knee = p.bc_knee;
    s.bc_sc = p.bc_sc;
    s.bc_rng = p.bc_rng;
    s.bc_mk = p.bc_mk;
    s.bc_mix = p.bc_mix;
}

void fillSettings (const ParamSet& p, dsp::MultibandSettings& s) noexcept
{
    s.mb_x1 = p.mb_x1;
    s.mb_x2 = p.mb_x2;
    // The prefixes mb_lo, mb_mi and mb_hi go to low, mid and high; a mixed-up prefix would compile
    // as well.
    fillBand (s.low, p.mb_lo_thr, p.mb_lo_rat, p.mb_lo_att, p.mb_lo_rel, p.mb_lo_g);
    fillBand (s.mid, p.mb_mi_thr, p.mb_mi_rat, p.mb_mi_att, p.mb_mi_rel, p.mb_mi_g);
    fillBand (s.high, p.mb_hi_thr, p.mb_hi_rat, p.mb_hi_att, p.mb_hi_rel, p.mb_hi_g);
}

void fillSettings (const ParamSet& p, dsp::TransientSettings& s) noexcept
{
    s.tr_x = p.tr_x;
    s.tr_la = p.tr_la;
    s.tr_ls = p.tr_ls;
    s.tr_ha = p.tr_ha;
    s.tr_hs = p.tr_hs;
}

void fillSettings (const ParamSet& p, dsp::SaturationSettings& s) noexcept
{
    s.sa_type = p.sa_type;
    s.sa_drive = p.sa_drive;
    s.sa_tone = p.sa_tone;
    s.sa_x = p.sa_x;
    s.sa_mix = p.sa_mix;
    s.sa_trim = p.sa_trim;
}

void fillSettings (const ParamSet& p, dsp::StereoSettings& s) noexcept
{
    s.st_mono = p.st_mono;
    s.st_x1 = p.st_x1;
    s.st_x2 = p.st_x2;
    s.st_wl = p.st_wl;
    s.st_wm = p.st_wm;
    s.st_wh = p.st_wh;
    s.st_bal = p.st_bal;
}

void fillSettings (const ParamSet& p, dsp::ClipperSettings& s) noexcept
{
    s.cl_ceil = p.cl_ceil;
    s.cl_soft = p.cl_soft;
    s.cl_drive = p.cl_drive;
}

} // namespace vl
