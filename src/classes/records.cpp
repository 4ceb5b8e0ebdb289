/*
 * Turns database rows into typed records, looking columns up by name. Fields declared optional are
 * read with text, integer or real, which keep a missing value apart from 0; plain fields use the
 * Or readers, which put a default in its place. Integer columns that serve as flags become bools
 * by comparing with 0. The larger records are filled field by field, the small ones by position in
 * a braced list.
 */
#include "classes/records.h"

// The Template column lands in templateCode because template is a reserved word in C++. The
// numbers stay optional, so a Released of 0 is not mistaken for a row with no value there.
Category Category::fromRow(const db::Row& r) {
  Category c;
  c.categoryCode = r.textOr("CategoryCode");
  c.title = r.text("Title");
  c.course = r.text("Course");
  c.subject = r.text("Subject");
  c.type = r.text("Type");
  c.templateCode = r.text("Template");
  c.video = r.text("Video");
  c.thumbnail = r.text("Thumbnail");
  c.descriptor = r.text("Descriptor");
  c.preAudio = r.text("PreAudio");
  c.postAudio = r.text("PostAudio");
  c.order = r.integer("Order");
  c.released = r.integer("Released");
  c.orderRules = r.integer("OrderRules");
  c.prepackaged = r.integer("Prepackaged");
  c.standardHighScore = r.real("StandardHighScore");
  c.standardLowScore = r.real("StandardLowScore");
  return c;
}

// Only the id and the category code have defaults. The texts, pictures and audio stay optional, so
// a question can lack any of them and the reader has to check.
Question Question::fromRow(const db::Row& r) {
  Question q;
  q.questionId = r.integerOr("QuestionID", 0);
  q.categoryCode = r.textOr("CategoryCode");
  q.questionText = r.text("QuestionText");
  q.questionGraphic = r.text("QuestionGraphic");
  q.questionAudio = r.text("QuestionAudio");
  q.answerText = r.text("AnswerText");
  q.answerGraphic = r.text("AnswerGraphic");
  q.distractorText = r.text("DistractorText");
  q.distractorGraphic = r.text("DistractorGraphic");
  return q;
}

Inventory Inventory::fromRow(const db::Row& r) {
  Inventory i;
  i.inventoryId = r.textOr("InventoryId");
  i.inventorySlot = r.text("InventorySlot");
  i.inventoryCategory = r.text("InventoryCategory");
  i.displayName = r.text("DisplayName");
  i.description = r.text("Description");
  i.audio = r.text("Audio");
  i.order = r.integer("Order");
  return i;
}

UserRecord UserRecord::fromRow(const db::Row& r) {
  // Positional: the list must follow the member order in UserRecord. Name and avatar are both
  // strings, so swapping them would still compile.
  return {r.integerOr("UserId", 0), r.textOr("Name"), r.textOr("Avatar"), r.integerOr("IsSynced", 0) != 0};
}

UserPref UserPref::fromRow(const db::Row& r) {
  // The value stays optional, so a stored key without a value can be told from one that has it.
  return {r.textOr("Key"), r.text("Value"), r.integerOr("IsSynced", 0) != 0};
}

// A missing Position reads as 0, while a fresh ResultRecord starts at 1. The playing time is a
// whole number here, though ResultRecord carries it as a double.
GameResultRecord GameResultRecord::fromRow(const db::Row& r) {
  GameResultRecord g;
  g.gameId = r.textOr("GameId");
  g.userId = r.integerOr("UserId", 0);
  g.course = r.text("Course");
  g.category = r.text("Category");
  g.correctAnswers = r.integerOr("CorrectAnswers", 0);
  g.incorrectAnswers = r.integerOr("IncorrectAnswers", 0);
  g.totalAnswers = r.integerOr("TotalAnswers", 0);
  g.score = r.integerOr("Score", 0);
  g.playingTime = r.integerOr("PlayingTime", 0);
  g.gameOverride = r.integer("GameOverride");
  g.position = r.integerOr("Position", 0);
  g.createdDate = r.text("CreatedDate");
  g.isSynced = r.integerOr("IsSynced", 0) != 0;
  return g;
}

AnswerRecord AnswerRecord::fromRow(const db::Row& r) {
  // Four neighbouring members are int64_t, so a changed order here or in AnswerRecord would mix
  // them up without a compile error. Correct stays a number; only IsSynced becomes a bool.
  return {r.textOr("GameId"),          r.integerOr("QuestionId", 0),  r.integerOr("Correct", 0),
          r.integerOr("AnswerTime", 0), r.integerOr("AnswerOrder", 0), r.integerOr("IsSynced", 0) != 0};
}

// isPersonalBest is not read from the row and keeps its false. The standardised scores go through
// realOr to suit their double fields, even though the stored row has no fractions.
StatisticRecord StatisticRecord::fromRow(const db::Row& r) {
  StatisticRecord s;
  s.userId = r.integerOr("UserId", 0);
  s.course = r.textOr("Course");
  s.category = r.textOr("Category");
  s.firstGameScore = r.integerOr("FirstGameScore", 0);
  s.standardFirstScore = r.realOr("StandardFirstScore", 0);
  s.topScore = r.integerOr("TopScore", 0);
  s.standardTopScore = r.realOr("StandardTopScore", 0);
  s.correctAnswers = r.integerOr("CorrectAnswers", 0);
  s.totalAnswers = r.integerOr("TotalAnswers", 0);
  s.totalScore = r.integerOr("TotalScore", 0);
  s.totalGames = r.integerOr("TotalGames", 0);
  s.totalPlayingTime = r.integerOr("TotalPlayingTime", 0);
  s.masteryLevel = r.integerOr("MasteryLevel", 0);
  s.personalBests = r.integerOr("PersonalBests", 0);
  s.lastGameCreatedDate = r.textOr("LastGameCreatedDate");
  s.createdDate = r.textOr("CreatedDate");
  return s;
}

UserInventory UserInventory::fromRow(const db::Row& r) {
  return {r.integerOr("UserId", 0), r.textOr("Slot"), r.textOr("InventoryId"), r.text("Description")};
}

LearningSetting LearningSetting::fromRow(const db::Row& r) {
  return {r.integerOr("UserId", 0), r.textOr("Subject"), r.textOr("Type"), r.integerOr("Frequency", 0)};
}

ManifestRecord ManifestRecord::fromRow(const db::Row& r) {
  // Bytes and Status stay optional, so an entry of unknown size differs from one of 0 bytes; Type
  // falls back to 0.
  return {r.textOr("ID"), r.integerOr("Type", 0), r.integer("Bytes"), r.integer("Status"), r.text("Data")};
}
