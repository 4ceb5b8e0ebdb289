/*
 * Checks by table which names pass as one path segment, and how names are percent-encoded for an
 * address.
 */
#include "lib/safeNames.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeNames, OneSegmentOnly) {
  struct Case {
    std::string name;
    bool safe;
  };
  // The name with a zero byte is given its length of 3; as a plain literal it would end at the
  // zero and arrive as the valid name "a".
  const Case cases[] = {
      {"cat_01.jpg", true},      {"Ä-ö ü.mp3", true},   {"a.b.c", true},
      {"", false},               {".", false},          {"..", false},
      {"a..b", false},           {"../user_data.db", false}, {"img/cat", false},
      {"/etc", false},           {"a\\b", false},       {std::string("a\0b", 3), false},
      {"line\nbreak", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safeNames::isSafeSegment(c.name), c.safe);
    EXPECT_EQ(safeNames::checkedSegment(c.name, "test").has_value(), c.safe);
  }
}

TEST(SafeNames, AddressSegmentsAreEncoded) {
  EXPECT_EQ(safeNames::encodeSegment("a b?c#d&e=f/g%"), "a%20b%3Fc%23d%26e%3Df%2Fg%25");
  EXPECT_EQ(safeNames::encodeSegment("Zz09-._~"), "Zz09-._~");
  // Encoding works on UTF-8 bytes, so this one letter becomes two escapes.
  EXPECT_EQ(safeNames::encodeSegment("é"), "%C3%A9");
  // encodePath keeps the slash that encodeSegment turns into %2F.
  EXPECT_EQ(safeNames::encodePath("videos/My Film.mp4"), "videos/My%20Film.mp4");
}

}  // namespace
