#pragma once

// The programs' arithmetic: reals are stored as float, and every expression is evaluated
// in `extended` (64-bit mantissa, round to nearest) in the order written, then rounded once
// to float where it is stored. Pixels depend on it (docs/design.md, "The arithmetic").
using extended = long double;

// Qualifies a float that a hot loop should read from memory rather than keep widened in
// an 80-bit stack slot; empty under the sanitizers, whose guards round such a value in
// every frame would take the deepest recursion past the stack (docs/design.md).
#ifdef SELFSIM_SANITIZED
#define READ_FROM_MEMORY
#else
#define READ_FROM_MEMORY volatile
#endif
