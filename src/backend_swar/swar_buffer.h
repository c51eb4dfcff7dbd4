// Rows of lane values on 64-byte boundaries: the shared aligned vector, instantiated in this
// backend's own namespace (tarnwick::backend_swar::AlignedVector).
#pragma once

#pragma push_macro("TARNWICK_ISA")
#undef TARNWICK_ISA
#define TARNWICK_ISA backend_swar
#include "profile/aligned_vector.h"
#pragma pop_macro("TARNWICK_ISA")
