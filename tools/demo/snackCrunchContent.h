#pragma once
// The snack catch and turtle crunch games' demo categories: written answers
// and picture answers to catch, numbers and words to crunch. No drawing here,
// so the content database helpers can include it.
#include <cstdint>
#include <string>

#include "lib/sqliteDB.h"

namespace demo {

// The snack games' mastery marks, in points a minute: the pet standing still
// still catches some of what falls (about 5 a minute), so the low mark lies
// above that, and a child who moves for the right ones passes the high one.
inline constexpr double snackHighScore = 20, snackLowScore = 8;

bool addSnackCrunchCategories(db::Database& d, int& order, int64_t& qid);

}  // namespace demo
