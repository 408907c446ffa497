// The issue the reader ships with: issue/QUOX02.DAT is what its sources
// make, and every article loads whole, as its source says, in 78-character
// pieces.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/glyphs.h"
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
    std::string bytes;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t left = line.size();
    while (left > 0) {
      char32_t ch;
      int n = utf8_decode(p, left, &ch);
      if (n <= 0) return {};
      bytes += char(cp437_from_unicode(ch));
      p += n;
      left -= std::size_t(n);
    }
    std::size_t at = 0;
    for (; bytes.size() - at >= 78; at += 78) lines.push_back(bytes.substr(at, 78));
    lines.push_back(bytes.substr(at) + "\n");
  }
  return lines;
}

TEST(BundledIssue, TheDataFileIsWhatItsSourcesMake) {
  std::string made = "/tmp/quox2-made-issue.dat";
  std::string command = std::string(MAKE_ISSUE_BINARY) + " " + kIssue + " " + made;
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

}  // namespace
