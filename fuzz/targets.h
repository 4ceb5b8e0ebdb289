#pragma once
// The fuzz targets: each takes any bytes and must neither crash, hang nor
// break the property it checks (a failed check aborts). The libFuzzer
// programs call one each; the seed replay test calls every one on its seeds.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzztargets {

using Target = int (*)(const uint8_t* data, size_t size);
struct Entry {
  const char* name;  // also the seed folder's name under fuzz/corpus/
  Target fn;
};
const std::vector<Entry>& all();

int versionFile(const uint8_t* data, size_t size);
int adSettings(const uint8_t* data, size_t size);
int safeNames(const uint8_t* data, size_t size);
int loaderPaths(const uint8_t* data, size_t size);
int bookContent(const uint8_t* data, size_t size);
int zipArchive(const uint8_t* data, size_t size);
int settingsInput(const uint8_t* data, size_t size);
int particleParams(const uint8_t* data, size_t size);
int strokeFile(const uint8_t* data, size_t size);
int contentMarkup(const uint8_t* data, size_t size);
int emailRule(const uint8_t* data, size_t size);
int contentNumbers(const uint8_t* data, size_t size);
int unsavedPlays(const uint8_t* data, size_t size);
int webHostLines(const uint8_t* data, size_t size);

}  // namespace fuzztargets
