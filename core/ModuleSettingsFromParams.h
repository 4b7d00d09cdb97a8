#pragma once

#include "core/ParamSet.h"
#include "dsp/ModuleSettings.h"

// Field-by-field copies from the parameter record into each module's settings;
// shared by the processor (every chunk) and the chain solver (offline renders).
namespace vl
{

void fillSettings (const ParamSet& p, dsp::EqSettings& s) noexcept;
void fillSettings (const ParamSet& p, dsp::DynEqSettings& s) noexcept;
void fillSettings (const ParamSet& p, dsp::ResonanceSettings& s) noexcept; // leaves `delta`
void fillSettings (const ParamSet& p, dsp::BusCompSettings& s) noexcept;   // leaves `bpm`
void fillSettings (const ParamSet& p, dsp::MultibandSettings& s) noexcept;
void fillSettings (const ParamSet& p, dsp::TransientSettings& s) noexcept;
void fillSettings (const ParamSet& p, dsp::SaturationSettings& s) noexcept;
void fillSettings (const ParamSet& p, dsp::StereoSettings& s) noexcept;
void fillSettings (const ParamSet& p, dsp::ClipperSettings& s) noexcept;

} // namespace vl
