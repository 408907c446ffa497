// SPDX-License-Identifier: GPL-2.0-or-later
// The issue the reader ships with: issue/QUOX02.DAT is what its sources
// make, and every article loads whole, as its source says, in 78-character
// pieces.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/cp437_text.h"
#include "testing/shell_quote.h"
#include "testing/temp_dir.h"
#include "tests/fixtures.h"
#include "viewer/article.h"

namespace {

const std::string kIssue = std::string(QUOX2_SOURCE_DIR) + "/issue";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string article_source(int n) {
  char prefix[4];
  std::snprintf(prefix, sizeof prefix, "%02d-", n);
  std::string found;
  DIR* dir = opendir((kIssue + "/articles").c_str());
  if (dir == nullptr) return "";
  while (dirent* e = readdir(dir))
    if (std::string(e->d_name).rfind(prefix, 0) == 0) found = kIssue + "/articles/" + e->d_name;
  closedir(dir);
  return found;
}

// The lines the reader should show for a source file: code page 437,
// cut into pieces of 78 characters, the line feed on the last piece (or on
// a piece of its own when the line fills whole pieces).
std::vector<std::string> expected_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    Cp437Text made = cp437_from_utf8(line);
    if (made.fault != Cp437Text::Fault::kNone) return {};
    const std::string& bytes = made.bytes;
    std::size_t at = 0;
    for (; bytes.size() - at >= 78; at += 78) lines.push_back(bytes.substr(at, 78));
    lines.push_back(bytes.substr(at) + "\n");
  }
  return lines;
}

TEST(BundledIssue, TheDataFileIsWhatItsSourcesMake) {
  std::string made = "/tmp/quox2-made-issue.dat";
  std::string command = testkit::shell_quoted(MAKE_ISSUE_BINARY) + " " +
                        testkit::shell_quoted(kIssue) + " " + testkit::shell_quoted(made);
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(read_file(made) == read_file(kIssue + "/QUOX02.DAT"))
      << "issue/QUOX02.DAT is out of date: run make issue";
  std::remove(made.c_str());
}

TEST(BundledIssue, EveryArticleLoadsAsItsSourceSays) {
  std::string data = read_file(kIssue + "/QUOX02.DAT");
  ASSERT_FALSE(data.empty());
  DataFolder folder;
  folder.write(data);
  static char article[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];
  bool long_article = false, long_line = false;
  for (int n = 1; n <= 21; n++) {
    std::string source = article_source(n);
    ASSERT_FALSE(source.empty()) << "article " << n;
    std::vector<std::string> want = expected_lines(source);
    if (want.size() > ARTICLE_MAX_LINES) {
      long_article = true;
      want.resize(ARTICLE_MAX_LINES);
    }
    int lines = 0, pages = 0;
    ChargerArticle(n, n + 1, article, lines, pages);
    std::fclose(fquox2);
    fquox2 = nullptr;
    ASSERT_GT(lines, 0) << source;
    ASSERT_EQ(lines, int(want.size())) << source;
    EXPECT_EQ(pages, (lines + 14) / 15) << source;
    for (int i = 0; i < lines; i++) {
      EXPECT_EQ(article[i], want[std::size_t(i)]) << source << " line " << i + 1;
      if (std::strlen(article[i]) == 78) long_line = true;
    }
  }
  EXPECT_TRUE(long_article) << "one article should pass the 450-line limit";
  EXPECT_TRUE(long_line) << "one article should have lines longer than 78 characters";
  int lines = 0, pages = 0;
  ChargerArticle(22, 23, article, lines, pages);  // after the closing separator: nothing
  if (fquox2) std::fclose(fquox2);
  fquox2 = nullptr;
  EXPECT_EQ(lines, 0);
}

// make_issue refuses a line it cannot carry, naming the file, the line and
// the fault as the author would fix it: a tab is a tab, not a character
// code page 437 lacks.
struct RefusedLine {
  const char* name;
  const char* text;
  const char* says;
};

void PrintTo(const RefusedLine& line, std::ostream* os) {
  *os << line.name;
}

class MakeIssueRefuses : public testing::TestWithParam<RefusedLine> {};

TEST_P(MakeIssueRefuses, NamingTheFault) {
  testkit::TempDir dir("quox2 make issue ");  // a space, as in many home folders
  dir.write("preamble.txt", std::string("fine\n") + GetParam().text + "\n");
  std::string command =
      testkit::shell_quoted(MAKE_ISSUE_BINARY) + " " + testkit::shell_quoted(dir.path()) + " " +
      testkit::shell_quoted(dir.file("out.dat")) + " 2>" + testkit::shell_quoted(dir.file("err"));
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testkit::read_file(dir.file("err")),
            dir.file("preamble.txt") + ":2: " + GetParam().says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MakeIssueRefuses,
    testing::Values(RefusedLine{"tab", "a\tb", "a tab: expand the tabs first (expand -t 8)"},
                    RefusedLine{"bell", "bell \a", "a control character, U+0007"},
                    RefusedLine{"delete", "delete \x7f", "a control character, U+007F"},
                    RefusedLine{"euro", "euro \xe2\x82\xac",
                                "U+20AC, a character code page 437 does not have"},
                    RefusedLine{"circle", "circle \xe2\x97\x8b",
                                "U+25CB, a character whose code page 437 byte is a control byte"},
                    RefusedLine{"phi", "phi \xcf\x86", "phi marks separators; it cannot be text"},
                    RefusedLine{"cut_short", "cut \xe2\x82", "bad UTF-8"}),
    [](const testing::TestParamInfo<RefusedLine>& info) { return std::string(info.param.name); });

}  // namespace
