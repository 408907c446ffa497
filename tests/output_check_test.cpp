// SPDX-License-Identifier: GPL-2.0-or-later
// The check of what quox2 may send the terminal (testing/output_check.h),
// which the fuzz targets and the end-to-end tests trust: its own table of
// known good and bad output, each case judged as it should be.
#include "testing/output_check.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(OutputCheck, JudgesEveryKnownCaseRight) {
  EXPECT_EQ(testkit::output_check_self_test(), "");
}

// A run may send what its ordinary run sent, in the same form; the first
// byte that is not is named.
TEST(OutputCheck, NamesWhereARunsForeignOutputBegins) {
  const std::string own = "\x1b[?1049h\x1b[1;1Hx\x1b[?1049l";
  EXPECT_EQ(testkit::first_foreign_run_output(own, own + "\x1b[20;3Hok", true), "");
  std::string found = testkit::first_foreign_run_output(own, "ab\x1b[?5h", true);
  EXPECT_NE(found.find("at byte 2: 1B 5B 3F 35 68"), std::string::npos) << found;
}

// The check judges printable text in a UTF-8 locale and gives the caller's
// locale back.
TEST(OutputCheck, LeavesTheCallersLocale) {
  std::string before = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_EQ(testkit::first_foreign_run_output("", "\xe2\x94\x80", true), "");
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace
