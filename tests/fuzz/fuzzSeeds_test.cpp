// Every fuzz target on every seed of its corpus (the inputs that once crashed
// the app among them), so an ordinary build runs them too.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../fuzz/targets.h"
#include "base/Settings.h"
#include "base/constants.h"
#include "support/HeadlessApp.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(FuzzSeeds, EveryTargetTakesEverySeed) {
  testsupport::HeadlessApp app;
  initConstants(Settings{}, app.engine());
  const fs::path corpus = WOBBET_FUZZ_CORPUS;
  for (const auto& target : fuzztargets::all()) {
    const fs::path folder = corpus / target.name;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    size_t seeds = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = testsupport::readFile(entry.path().string());
      EXPECT_EQ(target.fn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
      ++seeds;
    }
    EXPECT_GT(seeds, 0u) << target.name << " has no seeds";
  }
}
