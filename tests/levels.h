// Runs a test body at every kernel level that the processor has, so that
// each form of the kernels is tried on whole inputs, not only on the tails
// that the widest form leaves to the others.
#ifndef LGSCAN_TESTS_LEVELS_H_
#define LGSCAN_TESTS_LEVELS_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kernels/kernels.h"

namespace kernels {
// A level in a test's message: its name.
inline void PrintTo(Level level, std::ostream* out) { *out << name(level); }
}  // namespace kernels

namespace testing_support {

template <typename Body>
void at_every_level(Body&& body) {
  const kernels::Level chosen = kernels::active().level;
  for (kernels::Level level : kernels::levels()) {
    SCOPED_TRACE("kernel level " + std::string(kernels::name(level)));
    ASSERT_TRUE(kernels::use(level));
    // The table in use is that level's, not another's.
    ASSERT_EQ(kernels::active().level, level);
    body();
  }
  ASSERT_TRUE(kernels::use(chosen));
  ASSERT_EQ(kernels::active().level, chosen);
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_LEVELS_H_
