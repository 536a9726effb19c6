// Comparing the program's code page 932 text in tests. The assertions hold the bytes to be the
// same; a failure shows the texts as UTF-8 and names the first line that differs.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

// `cp932` as UTF-8 that a message can show: each character as itself; a backslash, a line end, a
// tab, CR, ESC, every other control byte and any byte that starts no character escaped as C
// writes them ("\\", "\n", "\t", "\r", "\x1b", "\x81").
std::string readable(std::string_view cp932);

// For EXPECT_PRED_FORMAT2: whether `actual` holds the same bytes as `expected`.
testing::AssertionResult same_text(const char* actual_expression, const char* expected_expression,
                                   std::string_view actual, std::string_view expected);
// For EXPECT_PRED_FORMAT2: whether `part` is somewhere in `text`.
testing::AssertionResult has_text(const char* text_expression, const char* part_expression,
                                  std::string_view text, std::string_view part);

#define EXPECT_TEXT_EQ(actual, expected) EXPECT_PRED_FORMAT2(same_text, actual, expected)
#define EXPECT_TEXT_HAS(text, part) EXPECT_PRED_FORMAT2(has_text, text, part)
