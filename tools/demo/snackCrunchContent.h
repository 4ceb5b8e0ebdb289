#pragma once
// The snack catch and turtle crunch games' demo categories: written answers
// and picture answers to catch, numbers and words to crunch. No drawing here,
// so the content database helpers can include it.
#include <cstdint>
#include <string>

#include "lib/sqliteDB.h"

namespace demo {

bool addSnackCrunchCategories(db::Database& d, int& order, int64_t& qid);

}  // namespace demo
