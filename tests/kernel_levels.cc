// Tells which kernel levels the tests run on this host, and which they
// cannot: the tests run each level that the processor has, so a green run
// says nothing of the others. CTest runs it after the tests.
#include <cstdio>

#include "kernels/kernels.h"
#include "levels_report.h"

int main() {
  std::printf("%s\n", testing_support::levels_report(kernels::levels()).c_str());
  return 0;
}
