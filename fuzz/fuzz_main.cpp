// One libFuzzer program: FUZZ_TARGET names the function of targets.h.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzztargets::FUZZ_TARGET(data, size);
}
