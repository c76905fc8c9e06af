// The line that tells, after the tests, which kernel levels they ran on
// this host and which this host cannot run.
#ifndef LGSCAN_TESTS_LEVELS_REPORT_H_
#define LGSCAN_TESTS_LEVELS_REPORT_H_

#include <algorithm>
#include <span>
#include <string>

#include "kernels/kernels.h"

namespace testing_support {

inline std::string levels_report(std::span<const kernels::Level> has) {
  using kernels::Level;
  std::string tested, lacking;
  for (Level level : {Level::kPlain, Level::kSse2, Level::kAvx2, Level::kAvx512, Level::kNeon})
    (std::find(has.begin(), has.end(), level) != has.end() ? tested : lacking) +=
        " " + std::string(kernels::name(level));
  return "kernel levels tested:" + tested + "; not on this host:" + (lacking.empty() ? " none" : lacking);
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_LEVELS_REPORT_H_
