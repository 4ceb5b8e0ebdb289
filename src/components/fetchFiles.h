#pragma once
// One code's files of one kind through the loader of the context; without a
// loader the fetch fails at once (the component goes on without them).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "base/AppContext.h"
#include "classes/AssetType.h"
#include "classes/Loader.h"

inline void fetchFiles(AppContext& app, const std::string& code, AssetType kind, std::function<void(bool ok)> done,
                       std::function<void(uint64_t expected, uint64_t received)> progress = {}) {
  if (!app.loader) {
    std::fprintf(stderr, "[components] cannot download \"%s\": no loader\n", code.c_str());
    if (done) done(false);
    return;
  }
  app.loader->downloadFiles(
      code, kind,
      [done = std::move(done)](bool ok, int64_t) {
        if (done) done(ok);
      },
      [progress = std::move(progress)](uint64_t expected, uint64_t received) {
        if (progress) progress(expected, received);
      });
}
