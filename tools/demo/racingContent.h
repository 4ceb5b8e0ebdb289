#pragma once
// The racing game's demo questions: a written question, spoken, with two
// written answers a young child can tell apart. No drawing here, so the
// content database helpers can include it.
#include <cstdint>
#include <string>

#include "lib/sqliteDB.h"

namespace demo {

// "Find b": the letter and one that looks or sounds close to it.
bool addRacingLetterQuestions(db::Database& d, const std::string& code, int count, int64_t& qid);

// Small sums and what comes next, answered with a number.
bool addRacingNumberQuestions(db::Database& d, const std::string& code, int count, int64_t& qid);

// A race on first sounds: the marked letter of each word shows in red.
bool addRacingCategories(db::Database& d, int& order, int64_t& qid);

}  // namespace demo
