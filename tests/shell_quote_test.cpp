// SPDX-License-Identifier: GPL-2.0-or-later
// The quoting the tests and benchmarks use for every path they hand to
// /bin/sh: the shell gives back each word exactly as it was.
#include "testing/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/temp_dir.h"

namespace {

TEST(ShellQuoted, TheShellReadsBackEveryWordAsItWas) {
  const char* const words[] = {
      "plain",       "/home/my q/quox2", "it's",  "two  spaces", "\"double\"", "$HOME and `id`",
      "back\\slash", "a;b|c&d",          "*?[x]", "'",           "line\nend",  "",
  };
  testkit::TempDir dir("quox2 shell quote ");
  for (const char* word : words) {
    std::string command =
        "printf %s " + testkit::shell_quoted(word) + " > " + testkit::shell_quoted(dir.file("out"));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(testkit::read_file(dir.file("out")), word) << command;
  }
}

}  // namespace
