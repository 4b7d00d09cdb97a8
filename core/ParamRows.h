#pragma once

// The 129 host parameters in host order. Every list derived from them (layout,
// texts, captions, ParamSet fields, state and preset I/O) is generated from here.
// X (id, name, caption, type, textKind, minimum, maximum, default, logarithmic, choices, automatable)
#define VL_PARAMETER_ROWS(X) \
    X (in, "Input", "INPUT", Float, dB, -24, 24, 0, false, "", true) \
    X (out, "Output", "OUTPUT", Float, dB, -24, 24, 0, false, "", true) \
    X (mode, "Mode", "MODE", Choice, none, 0, 1, 0, false, "Hand-off|Self-master", false) \
    X (eq_on, "EQ On", "EQ", Bool, none, 0, 1, 0, false, "", true) \
    X (de_on, "Dynamic EQ On", "DYNAMIC EQ", Bool, none, 0, 1, 0, false, "", true) \
    X (rs_on, "Resonance On", "RESONANCE", Bool, none, 0, 1, 0, false, "", true) \
    X (bc_on, "Bus Comp On", "BUS COMP", Bool, none, 0, 1, 0, false, "", true) \
    X (mb_on, "Multiband On", "MULTIBAND", Bool, none, 0, 1, 0, false, "", true) \
    X (tr_on, "Transient On", "TRANSIENT", Bool, none, 0, 1, 0, false, "", true) \
    X (sa_on, "Saturation On", "SATURATION", Bool, none, 0, 1, 0, false, "", true) \
    X (st_on, "Stereo On", "STEREO", Bool, none, 0, 1, 0, false, "", true) \
    X (cl_on, "Clipper On", "CLIPPER", Bool, none, 0, 1, 0, false, "", true) \
    X (eq_hp_on, "EQ HP On", "HP", Bool, none, 0, 1, 0, false, "", true) \
    X (eq_hp_f, "EQ HP Freq", "FREQ", Float, hz, 10, 400, 22, true, "", true) \
    X (eq_hp_sl, "EQ HP Slope", "SLOPE", Choice, none, 0, 3, 2, false, "6 dB/oct|12 dB/oct|24 dB/oct|48 dB/oct", true) \
    X (eq_ls_g, "EQ Low Gain", "LOW", Float, dB, -12, 12, 0, false, "", true) \
    X (eq_ls_f, "EQ Low Freq", "FREQ", Float, hz, 20, 600, 100, true, "", true) \
    X (eq_ls_q, "EQ Low Q", "SHAPE", Float, plain, 0.3, 1.5, 0.6, true, "", true) \
    X (eq_ls_ms, "EQ Low Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (eq_b1_g, "EQ B1 Gain", "BELL 1", Float, dB, -12, 12, 0, false, "", true) \
    X (eq_b1_f, "EQ B1 Freq", "FREQ", Float, hz, 20, 20000, 250, true, "", true) \
    X (eq_b1_q, "EQ B1 Q", "Q", Float, plain, 0.2, 8, 0.8, true, "", true) \
    X (eq_b1_ms, "EQ B1 Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (eq_b2_g, "EQ B2 Gain", "BELL 2", Float, dB, -12, 12, 0, false, "", true) \
    X (eq_b2_f, "EQ B2 Freq", "FREQ", Float, hz, 20, 20000, 1000, true, "", true) \
    X (eq_b2_q, "EQ B2 Q", "Q", Float, plain, 0.2, 8, 0.8, true, "", true) \
    X (eq_b2_ms, "EQ B2 Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (eq_b3_g, "EQ B3 Gain", "BELL 3", Float, dB, -12, 12, 0, false, "", true) \
    X (eq_b3_f, "EQ B3 Freq", "FREQ", Float, hz, 20, 20000, 3500, true, "", true) \
    X (eq_b3_q, "EQ B3 Q", "Q", Float, plain, 0.2, 8, 0.8, true, "", true) \
    X (eq_b3_ms, "EQ B3 Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (eq_hs_g, "EQ High Gain", "HIGH", Float, dB, -12, 12, 0, false, "", true) \
    X (eq_hs_f, "EQ High Freq", "FREQ", Float, hz, 1000, 20000, 9000, true, "", true) \
    X (eq_hs_q, "EQ High Q", "SHAPE", Float, plain, 0.3, 1.5, 0.6, true, "", true) \
    X (eq_hs_ms, "EQ High Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (eq_lp_on, "EQ LP On", "LP", Bool, none, 0, 1, 0, false, "", true) \
    X (eq_lp_f, "EQ LP Freq", "FREQ", Float, hz, 2000, 22000, 18000, true, "", true) \
    X (eq_lp_sl, "EQ LP Slope", "SLOPE", Choice, none, 0, 3, 1, false, "6 dB/oct|12 dB/oct|24 dB/oct|48 dB/oct", true) \
    X (de_1_on, "DynEQ 1 On", "BAND 1", Bool, none, 0, 1, 0, false, "", true) \
    X (de_1_type, "DynEQ 1 Type", "TYPE", Choice, none, 0, 2, 0, false, "Bell|Low shelf|High shelf", true) \
    X (de_1_f, "DynEQ 1 Freq", "FREQ", Float, hz, 20, 20000, 60, true, "", true) \
    X (de_1_q, "DynEQ 1 Q", "Q", Float, plain, 0.3, 8, 1.5, true, "", true) \
    X (de_1_thr, "DynEQ 1 Threshold", "THRESH", Float, dB, -60, 0, -30, false, "", true) \
    X (de_1_rng, "DynEQ 1 Range", "RANGE", Float, dB, -18, 12, -3, false, "", true) \
    X (de_1_att, "DynEQ 1 Attack", "ATTACK", Float, ms, 0.5, 100, 10, true, "", true) \
    X (de_1_rel, "DynEQ 1 Release", "RELEASE", Float, ms, 10, 1000, 120, true, "", true) \
    X (de_1_ms, "DynEQ 1 Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (de_2_on, "DynEQ 2 On", "BAND 2", Bool, none, 0, 1, 0, false, "", true) \
    X (de_2_type, "DynEQ 2 Type", "TYPE", Choice, none, 0, 2, 0, false, "Bell|Low shelf|High shelf", true) \
    X (de_2_f, "DynEQ 2 Freq", "FREQ", Float, hz, 20, 20000, 300, true, "", true) \
    X (de_2_q, "DynEQ 2 Q", "Q", Float, plain, 0.3, 8, 1.5, true, "", true) \
    X (de_2_thr, "DynEQ 2 Threshold", "THRESH", Float, dB, -60, 0, -30, false, "", true) \
    X (de_2_rng, "DynEQ 2 Range", "RANGE", Float, dB, -18, 12, -3, false, "", true) \
    X (de_2_att, "DynEQ 2 Attack", "ATTACK", Float, ms, 0.5, 100, 10, true, "", true) \
    X (de_2_rel, "DynEQ 2 Release", "RELEASE", Float, ms, 10, 1000, 120, true, "", true) \
    X (de_2_ms, "DynEQ 2 Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (de_3_on, "DynEQ 3 On", "BAND 3", Bool, none, 0, 1, 0, false, "", true) \
    X (de_3_type, "DynEQ 3 Type", "TYPE", Choice, none, 0, 2, 0, false, "Bell|Low shelf|High shelf", true) \
    X (de_3_f, "DynEQ 3 Freq", "FREQ", Float, hz, 20, 20000, 3000, true, "", true) \
    X (de_3_q, "DynEQ 3 Q", "Q", Float, plain, 0.3, 8, 1.5, true, "", true) \
    X (de_3_thr, "DynEQ 3 Threshold", "THRESH", Float, dB, -60, 0, -30, false, "", true) \
    X (de_3_rng, "DynEQ 3 Range", "RANGE", Float, dB, -18, 12, -3, false, "", true) \
    X (de_3_att, "DynEQ 3 Attack", "ATTACK", Float, ms, 0.5, 100, 10, true, "", true) \
    X (de_3_rel, "DynEQ 3 Release", "RELEASE", Float, ms, 10, 1000, 120, true, "", true) \
    X (de_3_ms, "DynEQ 3 Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (de_4_on, "DynEQ 4 On", "BAND 4", Bool, none, 0, 1, 0, false, "", true) \
    X (de_4_type, "DynEQ 4 Type", "TYPE", Choice, none, 0, 2, 0, false, "Bell|Low shelf|High shelf", true) \
    X (de_4_f, "DynEQ 4 Freq", "FREQ", Float, hz, 20, 20000, 9000, true, "", true) \
    X (de_4_q, "DynEQ 4 Q", "Q", Float, plain, 0.3, 8, 1.5, true, "", true) \
    X (de_4_thr, "DynEQ 4 Threshold", "THRESH", Float, dB, -60, 0, -30, false, "", true) \
    X (de_4_rng, "DynEQ 4 Range", "RANGE", Float, dB, -18, 12, -3, false, "", true) \
    X (de_4_att, "DynEQ 4 Attack", "ATTACK", Float, ms, 0.5, 100, 10, true, "", true) \
    X (de_4_rel, "DynEQ 4 Release", "RELEASE", Float, ms, 10, 1000, 120, true, "", true) \
    X (de_4_ms, "DynEQ 4 Channel", "CHANNEL", Choice, none, 0, 2, 0, false, "Stereo|Mid|Side", true) \
    X (rs_depth, "Resonance Depth", "DEPTH", Float, dB, 0, 12, 4, false, "", true) \
    X (rs_sharp, "Resonance Sharpness", "SHARPNESS", Float, percent, 0, 100, 50, false, "", true) \
    X (rs_sel, "Resonance Selectivity", "SELECTIVE", Float, percent, 0, 100, 50, false, "", true) \
    X (rs_speed, "Resonance Speed", "SPEED", Float, percent, 0, 100, 50, false, "", true) \
    X (rs_lo, "Resonance Low", "LOW", Float, hz, 20, 8000, 200, true, "", true) \
    X (rs_hi, "Resonance High", "HIGH", Float, hz, 1000, 20000, 12000, true, "", true) \
    X (rs_ms, "Resonance Channel", "CHANNEL", Choice, none, 0, 1, 0, false, "Linked|Mid / Side", true) \
    X (bc_thr, "Comp Threshold", "THRESH", Float, dB, -40, 0, -18, false, "", true) \
    X (bc_rat, "Comp Ratio", "RATIO", Float, ratio, 1.2, 10, 2, true, "", true) \
    X (bc_att, "Comp Attack", "ATTACK", Float, ms, 0.1, 30, 10, true, "", true) \
    X (bc_rel, "Comp Release", "RELEASE", Float, ms, 40, 1500, 300, true, "", true) \
    X (bc_relmode, "Comp Release Mode", "RELEASE MODE", Choice, none, 0, 6, 1, false, "Time|Auto|1/32|1/16|1/8|1/4|1/2", true) \
    X (bc_knee, "Comp Knee", "KNEE", Choice, none, 0, 2, 1, false, "Hard|Medium|Soft", true) \
    X (bc_sc, "Comp SC HP", "SC HP", Float, hzOff, 20, 400, 90, true, "", true) \
    X (bc_rng, "Comp Range", "RANGE", Float, dB, 1, 24, 12, false, "", true) \
    X (bc_mk, "Comp Makeup", "MAKEUP", Float, dB, -6, 18, 0, false, "", true) \
    X (bc_mix, "Comp Mix", "MIX", Float, percent, 0, 100, 100, false, "", true) \
    X (mb_x1, "MB Low X", "LOW X", Float, hz, 40, 500, 120, true, "", true) \
    X (mb_x2, "MB High X", "HIGH X", Float, hz, 1000, 12000, 5000, true, "", true) \
    X (mb_lo_thr, "MB Low Threshold", "THRESH", Float, dB, -50, 0, -20, false, "", true) \
    X (mb_lo_rat, "MB Low Ratio", "RATIO", Float, ratio, 1, 8, 2, true, "", true) \
    X (mb_lo_att, "MB Low Attack", "ATTACK", Float, ms, 0.5, 100, 25, true, "", true) \
    X (mb_lo_rel, "MB Low Release", "RELEASE", Float, ms, 20, 1000, 200, true, "", true) \
    X (mb_lo_g, "MB Low Gain", "GAIN", Float, dB, -12, 12, 0, false, "", true) \
    X (mb_mi_thr, "MB Mid Threshold", "THRESH", Float, dB, -50, 0, -20, false, "", true) \
    X (mb_mi_rat, "MB Mid Ratio", "RATIO", Float, ratio, 1, 8, 2, true, "", true) \
    X (mb_mi_att, "MB Mid Attack", "ATTACK", Float, ms, 0.5, 100, 10, true, "", true) \
    X (mb_mi_rel, "MB Mid Release", "RELEASE", Float, ms, 20, 1000, 150, true, "", true) \
    X (mb_mi_g, "MB Mid Gain", "GAIN", Float, dB, -12, 12, 0, false, "", true) \
    X (mb_hi_thr, "MB High Threshold", "THRESH", Float, dB, -50, 0, -20, false, "", true) \
    X (mb_hi_rat, "MB High Ratio", "RATIO", Float, ratio, 1, 8, 2, true, "", true) \
    X (mb_hi_att, "MB High Attack", "ATTACK", Float, ms, 0.5, 100, 2, true, "", true) \
    X (mb_hi_rel, "MB High Release", "RELEASE", Float, ms, 20, 1000, 80, true, "", true) \
    X (mb_hi_g, "MB High Gain", "GAIN", Float, dB, -12, 12, 0, false, "", true) \
    X (tr_x, "Transient Split", "SPLIT", Float, hz, 60, 1000, 150, true, "", true) \
    X (tr_la, "Transient Low Attack", "LOW ATTACK", Float, signedPercent, -100, 100, 0, false, "", true) \
    X (tr_ls, "Transient Low Sustain", "LOW SUSTAIN", Float, signedPercent, -100, 100, 0, false, "", true) \
    X (tr_ha, "Transient High Attack", "HIGH ATTACK", Float, signedPercent, -100, 100, 0, false, "", true) \
    X (tr_hs, "Transient High Sustain", "HIGH SUSTAIN", Float, signedPercent, -100, 100, 0, false, "", true) \
    X (sa_type, "Saturation Type", "TYPE", Choice, none, 0, 2, 0, false, "Tape|Tube|Transformer", true) \
    X (sa_drive, "Saturation Drive", "DRIVE", Float, dB, 0, 24, 6, false, "", true) \
    X (sa_tone, "Saturation Tone", "TONE", Float, signedPercent, -100, 100, 0, false, "", true) \
    X (sa_x, "Saturation Clean Below", "CLEAN BELOW", Float, hzOff, 20, 400, 20, true, "", true) \
    X (sa_mix, "Saturation Mix", "MIX", Float, percent, 0, 100, 100, false, "", true) \
    X (sa_trim, "Saturation Trim", "TRIM", Float, dB, -12, 12, 0, false, "", true) \
    X (st_mono, "Stereo Mono Below", "MONO BELOW", Float, hzOff, 20, 400, 120, true, "", true) \
    X (st_x1, "Stereo Low X", "LOW X", Float, hz, 80, 1000, 250, true, "", true) \
    X (st_x2, "Stereo High X", "HIGH X", Float, hz, 1000, 10000, 3000, true, "", true) \
    X (st_wl, "Stereo Low Width", "LOW WIDTH", Float, percent, 0, 200, 100, false, "", true) \
    X (st_wm, "Stereo Mid Width", "MID WIDTH", Float, percent, 0, 200, 100, false, "", true) \
    X (st_wh, "Stereo High Width", "HIGH WIDTH", Float, percent, 0, 200, 100, false, "", true) \
    X (st_bal, "Stereo Balance", "BALANCE", Float, signedPercent, -100, 100, 0, false, "", true) \
    X (cl_ceil, "Clipper Ceiling", "CEILING", Float, dB, -24, 0, -1, false, "", true) \
    X (cl_soft, "Clipper Softness", "SOFTNESS", Float, percent, 0, 100, 50, false, "", true) \
    X (cl_drive, "Clipper Drive", "DRIVE", Float, dB, 0, 12, 0, false, "", true)
