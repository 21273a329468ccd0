/*
 * Each thread draws from its own generator, so Rand15 and SeedRand15 need no lock between threads.
 */
#include "platform/random15.h"

#include <random>

namespace orvi {

namespace {
std::minstd_rand& Generator() {
    thread_local std::minstd_rand gen{std::random_device{}()};
    return gen;
}
}  // namespace

int Rand15() { return static_cast<int>(Generator()() & 0x7FFF); }

void SeedRand15(unsigned seed) { Generator().seed(seed); }

}  // namespace orvi
