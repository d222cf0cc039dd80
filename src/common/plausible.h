#pragma once

// The values a person's blood pressure and pulse can have. A value outside
// these bounds is a typing slip (999, a transposed pair) rather than a reading:
// the entry panel asks before saving one, the doctor's report leaves it out of
// its means, and an import rejects it. One place, so all three agree.
//
// The bounds are wide on purpose: a home monitor shows 60-280 mmHg for the high
// value and 40-200 for the low one, and pulses from 40 to 180; readings beyond
// those still happen (a crisis, an athlete's resting pulse), so the bounds
// leave room on both sides and only refuse what no living person shows.

namespace sanvelo::plausible {

inline constexpr int kHighMin = 50;   // systolic, mmHg
inline constexpr int kHighMax = 300;
inline constexpr int kLowMin = 20;    // diastolic, mmHg
inline constexpr int kLowMax = 200;
inline constexpr int kPulseMin = 20;  // beats a minute; 0 means "not measured"
inline constexpr int kPulseMax = 250;

constexpr bool High(int v) { return v >= kHighMin && v <= kHighMax; }
constexpr bool Low(int v) { return v >= kLowMin && v <= kLowMax; }
// A pulse of 0 is the diary's "not measured", not an implausible value.
constexpr bool Pulse(int v) { return v == 0 || (v >= kPulseMin && v <= kPulseMax); }
// Both pressures plausible on their own and the low below the high.
constexpr bool Pressure(int high, int low) { return High(high) && Low(low) && low < high; }

} // namespace sanvelo::plausible
