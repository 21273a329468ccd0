#pragma once
// The C library's pseudo-random numbers of the other platform: 0 to 32767.

namespace orvi {

// A number in 0..32767 from a per-thread generator seeded at random.
int Rand15();
// Makes the calling thread's sequence repeatable (tests).
void SeedRand15(unsigned seed);

}  // namespace orvi
