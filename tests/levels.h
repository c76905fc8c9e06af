// Runs a test body at every kernel level that the processor has, so that
// each form of the kernels is tried on whole inputs, not only on the tails
// that the widest form leaves to the others.
#ifndef LGSCAN_TESTS_LEVELS_H_
#define LGSCAN_TESTS_LEVELS_H_

#include <gtest/gtest.h>

#include <string>

#include "kernels/kernels.h"

namespace testing_support {

template <typename Body>
void at_every_level(Body&& body) {
  const kernels::Level chosen = kernels::active().level;
  for (kernels::Level level : kernels::levels()) {
    ASSERT_TRUE(kernels::use(level));
    SCOPED_TRACE("kernel level " + std::string(kernels::name(level)));
    body();
  }
  kernels::use(chosen);
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_LEVELS_H_
