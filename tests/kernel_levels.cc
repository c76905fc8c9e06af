// Tells which kernel levels the tests run on this host, and which they
// cannot: the tests run each level that the processor has, so a green run
// says nothing of the others. CTest runs it after the tests.
#include <cstdio>
#include <string>

#include "kernels/kernels.h"

int main() {
  using kernels::Level;
  std::string tested, lacking;
  for (Level level : {Level::kPlain, Level::kSse2, Level::kAvx2, Level::kAvx512, Level::kNeon}) {
    bool has = false;
    for (Level found : kernels::levels()) has = has || found == level;
    (has ? tested : lacking) += " " + std::string(kernels::name(level));
  }
  std::printf("kernel levels tested:%s; not on this host:%s\n", tested.c_str(),
              lacking.empty() ? " none" : lacking.c_str());
  return 0;
}
