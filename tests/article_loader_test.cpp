// SPDX-License-Identifier: GPL-2.0-or-later
// Picking one article out of a data file into the 450-line store: the
// separators, the 78-character pieces, carriage returns, Ctrl-Z, the end of
// the data and the line and page counts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "viewer/article.h"

namespace {

struct Loaded {
  std::vector<std::string> lines;
  int pages;
};

Loaded load(const DataFolder& folder, const std::string& bytes, int debut, int fin) {
  folder.write(bytes);
  static char article[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];
  std::memset(article, 'x', sizeof article);  // the loader must clear the store itself
  int lines = -1, pages = -1;
  ChargerArticle(debut, fin, article, lines, pages);
  Loaded result{{}, pages};
  for (int i = 0; i < lines; i++) result.lines.push_back(article[i]);
  for (int i = lines; i < ARTICLE_MAX_LINES; i++) EXPECT_EQ(article[i][0], '\0') << "entry " << i;
  if (fquox2 != nullptr) {
    std::fclose(fquox2);
    fquox2 = nullptr;
  }
  return result;
}

using Lines = std::vector<std::string>;
const std::string S = "\xED";  // a separator's first byte

struct Case {
  const char* name;
  std::string bytes;
  int debut, fin;
  Lines lines;
  int pages;
};

std::string repeat(char c, int n) {
  return std::string(std::size_t(n), c);
}

TEST(ArticleLoader, Cases) {
  const Case cases[] = {
      {"empty file", "", 1, 2, {}, 0},
      {"no separator", "one\ntwo\n", 1, 2, {}, 0},
      {"text before the first separator is never shown",
       "pre\n" + S + "\na\nb\n",
       1,
       2,
       {"a\n", "b\n"},
       1},
      {"an article ends at the next separator",
       S + "1\na\n" + S + "2\nb\n" + S + "3\nc\n",
       2,
       3,
       {"b\n"},
       1},
      {"fin beyond debut + 1 still ends at the next separator",
       S + "\na\n" + S + "\nb\n" + S + "\nc\n",
       1,
       5,
       {"a\n"},
       1},
      {"fin not greater than debut gives nothing", S + "\na\n" + S + "\nb\n", 1, 1, {}, 0},
      {"fewer separators than debut", S + "\na\n", 3, 4, {}, 0},
      {"two separators in a row", S + "\n" + S + "\nb\n", 1, 2, {}, 0},
      {"last line with a line feed", S + "\nx\ny\n", 1, 2, {"x\n", "y\n"}, 1},
      {"last line without a line feed is kept", S + "\nx\ny", 1, 2, {"x\n", "y"}, 1},
      {"Ctrl-Z mid-line ends the data; the part before is kept",
       S +
           "\nx\nab\x1A"
           "cd\nmore\n" +
           S + "\nz\n",
       1,
       2,
       {"x\n", "ab"},
       1},
      {"nothing after Ctrl-Z is read", S + "\nx\n\x1A" + S + "\nz\n", 2, 3, {}, 0},
      {"a separator as the last line, with line feed", S + "\nx\n" + S + "\n", 2, 3, {}, 0},
      {"a separator as the last line, without", S + "\nx\n" + S, 2, 3, {}, 0},
      {"closing separator with line feed", S + "\nx\n" + S + "\n", 1, 2, {"x\n"}, 1},
      {"closing separator without", S + "\nx\n" + S, 1, 2, {"x\n"}, 1},
      {"77 characters and a line feed: one line",
       S + "\n" + repeat('a', 77) + "\n",
       1,
       2,
       {repeat('a', 77) + "\n"},
       1},
      {"78 characters and a line feed: two lines",
       S + "\n" + repeat('b', 78) + "\n",
       1,
       2,
       {repeat('b', 78), "\n"},
       1},
      {"100 characters: 78 and 22",
       S + "\n" + repeat('c', 100) + "\n",
       1,
       2,
       {repeat('c', 78), repeat('c', 22) + "\n"},
       1},
      {"0xED starting a continuation piece is a separator",
       S + "\n" + repeat('d', 78) + S + "rest\nnext\n",
       1,
       2,
       {repeat('d', 78)},
       1},
      {"the article after that separator",
       S + "\n" + repeat('d', 78) + S + "rest\nnext\n",
       2,
       3,
       {"next\n"},
       1},
      {"carriage returns vanish everywhere", S + "\r\nab\rcd\r\n\r\r\n", 1, 2, {"abcd\n", "\n"}, 1},
      {"an empty line is a line", S + "\n\nx\n", 1, 2, {"\n", "x\n"}, 1},
      {"a NUL ends the stored line",
       S + "\nab" + std::string(1, '\0') + "cd\nz\n",
       1,
       2,
       {"ab", "z\n"},
       1},
      {"every byte but the special ones is kept",
       S + "\n\x01\x1b[31m\x9b\x07\xff\n",
       1,
       2,
       {"\x01\x1b[31m\x9b\x07\xff\n"},
       1},
  };
  DataFolder folder;
  for (const Case& c : cases) {
    Loaded got = load(folder, c.bytes, c.debut, c.fin);
    EXPECT_EQ(got.lines, c.lines) << c.name;
    EXPECT_EQ(got.pages, c.pages) << c.name;
  }
}

TEST(ArticleLoader, LineAndPageCounts) {
  const struct {
    int lines, stored, pages;
  } cases[] = {{1, 1, 1},   {15, 15, 1},    {16, 16, 2},    {30, 30, 2},
               {31, 31, 3}, {450, 450, 30}, {451, 450, 30}, {1000, 450, 30}};
  DataFolder folder;
  for (auto c : cases) {
    Loaded got = load(folder, data_file({numbered_lines(c.lines), {"next article"}}), 1, 2);
    ASSERT_EQ(int(got.lines.size()), c.stored) << c.lines;
    EXPECT_EQ(got.pages, c.pages) << c.lines;
    EXPECT_EQ(got.lines.back(), "line " + std::to_string(c.stored) + "\n");
  }
}

// A data file of many blocks, where each filler article starts with a
// different kind of separator and holds lines of every awkward length, so
// that skipping to a late article meets each rule at many offsets,
// block boundaries among them.
// Ends with the separator of the article after the fillers.
std::string long_file(int articles) {
  const std::string separators[] = {
      S + "---\n",                    // at a line's start
      "\r" + S + "---\r\n",           // after a carriage return, which vanishes
      repeat('a', 78) + S + "---\n",  // where a long line is cut at 78
      repeat('b', 39) + "\r\r" + repeat('b', 39) + S + "\n",  // cut after 78, CRs not counted
  };
  const std::string fillers[] = {"",
                                 "x",
                                 repeat('c', 76),
                                 repeat('d', 77),
                                 repeat('e', 78),
                                 repeat('f', 79),
                                 repeat('g', 200),
                                 "text\r",
                                 "\r",
                                 "a" + S + "not a separator",
                                 repeat('h', 77) + "\r"};
  std::string bytes = "preamble\n";
  for (int n = 0; n < articles; n++) {
    bytes += separators[n % 4];
    for (int i = 0; i < 1 + n % 11; i++) bytes += fillers[(n + i) % 11] + "\n";
  }
  return bytes + S + "\n";
}

TEST(ArticleLoader, LateArticleOfALargeFile) {
  const int kFillers = 3000;  // about 400 KB: several read blocks
  const std::string target = "wanted 1\n" + repeat('w', 80) + "\nwanted 3";
  const Lines wanted = {"wanted 1\n", repeat('w', 78), "ww\n", "wanted 3"};
  const struct {
    const char* name;
    std::string bytes;
    int debut;
    Lines lines;
  } cases[] = {
      {"found past every kind of separator",
       long_file(kFillers) + target + "\n" + S + "\nnext\n",
       kFillers + 1,
       {"wanted 1\n", repeat('w', 78), "ww\n", "wanted 3\n"}},
      {"its last line without a line feed", long_file(kFillers) + target, kFillers + 1, wanted},
      {"a Ctrl-Z inside it ends it", long_file(kFillers) + target + "\x1a after\n", kFillers + 1,
       wanted},
      {"a Ctrl-Z before it hides it", "\x1a" + long_file(kFillers) + target, kFillers + 1, {}},
      {"no article past the last separator", long_file(kFillers) + target, kFillers + 2, {}},
  };
  DataFolder folder;
  for (const auto& c : cases) {
    Loaded got = load(folder, c.bytes, c.debut, c.debut + 1);
    EXPECT_EQ(got.lines, c.lines) << c.name;
  }
}

// Where a 0xED byte inside a long line is a separator: exactly where a
// piece starts, every 78 characters from the line's start, carriage returns
// not counted. The line is placed so that the byte falls just before, on
// and just after the boundary of a 64 KiB read block, with the line's
// start in the block before or further back, so what was counted in one
// block carries into the next.
TEST(ArticleLoader, SeparatorByteInsideALongLine) {
  const std::size_t kBlock = 1 << 16;
  const struct {
    const char* name;
    int characters;             // before the 0xED byte, in its line
    int return_every;           // a carriage return after every this many of them (0: none)
    long from_boundary;         // where the 0xED byte lies, from the block boundary
    bool ctrl_z_before;         // a Ctrl-Z just before the long line
    bool byte_earlier = false;  // another 0xED, at character 5 of the line: no piece starts there
  } cases[] = {
      {"at 78, before the boundary", 78, 0, -1, false},
      {"at 78, on the boundary", 78, 0, 0, false},
      {"at 78, after the boundary", 78, 0, 1, false},
      {"at 77", 77, 0, 0, false},
      {"at 79", 79, 0, 1, false},
      {"at 156, returns not counted", 156, 10, 0, false},
      {"at 155, returns not counted", 155, 10, -1, false},
      {"at 157, returns not counted", 157, 7, 1, false},
      {"after a line longer than a block", 78 * 900, 0, 3, false},
      {"after a line longer than a block, one off", 78 * 900 + 1, 0, 3, false},
      {"after a line longer than a block with returns", 78 * 900, 13, -2, false},
      {"after a return-only run", 78, 1, 0, false},
      {"hidden by a Ctrl-Z", 78, 0, 0, true},
      {"at 156, after a 0xED inside the line", 156, 0, 0, false, true},
      {"at 157, after a 0xED inside the line", 157, 0, 0, false, true},
      {"after a 0xED inside a line longer than a block", 78 * 900, 13, 1, false, true},
  };
  DataFolder folder;
  for (const auto& c : cases) {
    std::string line;
    for (int i = 0; i < c.characters; i++) {
      line += c.byte_earlier && i == 5 ? S[0] : char('a' + i % 26);
      if (c.return_every > 0 && (i + 1) % c.return_every == 0) line += '\r';
    }
    const std::string head = "pre\n" + S + "\nfirst\n", ending = "tail\nafter\n" + S + "\nlast\n";
    const std::size_t used = head.size() + (c.ctrl_z_before ? 1 : 0) + line.size() + 1;
    const std::size_t boundary = kBlock * (1 + used / kBlock);
    const std::size_t at = std::size_t(long(boundary) + c.from_boundary);
    ASSERT_LT(used, at) << c.name;
    const std::string pad = repeat('p', 77) + "\n";
    std::string bytes = head;
    while (bytes.size() + pad.size() + used - head.size() <= at) bytes += pad;
    bytes += repeat('q', int(at - (bytes.size() + used - head.size()))) + "\n";
    bytes += std::string(c.ctrl_z_before ? "\x1a" : "") + line + S + ending;
    ASSERT_EQ(static_cast<unsigned char>(bytes[at]), 0xED) << c.name;

    const bool separator = c.characters % 78 == 0 && !c.ctrl_z_before;
    Lines want;  // article 2: after the separator's piece, or the one after "after"
    if (separator) want = {"after\n"};
    if (!separator && !c.ctrl_z_before) want = {"last\n"};
    EXPECT_EQ(load(folder, bytes, 2, 3).lines, want) << c.name;
  }
}

TEST(ArticleLoader, MissingFileLoadsNothing) {
  DataFolder folder;  // holds no QUOX02.DAT
  char article[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];
  article[0][0] = 'x';
  int lines = -1, pages = -1;
  ChargerArticle(1, 2, article, lines, pages);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(article[0][0], '\0');
  EXPECT_EQ(fquox2, nullptr);
}

// QUOX02.DAT as each kind of file the loader may meet. Only a regular file,
// or a link that leads to one, is data; anything else (data that never ends
// or a FIFO that would wait for a writer) loads nothing, at once.
TEST(ArticleLoader, OnlyARegularFileIsData) {
  const std::string regular = data_file({{"a", "b"}, {"next"}});
  const struct {
    const char* name;
    std::function<void(const std::string& file)> make;
    Lines lines;
  } cases[] = {
      {"a regular file", [&](const std::string&) {}, {"a\n", "b\n"}},
      {"a link to a regular file",
       [&](const std::string& file) {
         std::filesystem::rename(file, file + ".real");
         std::filesystem::create_symlink(file + ".real", file);
       },
       {"a\n", "b\n"}},
      {"a link to a link to a regular file",
       [&](const std::string& file) {
         std::filesystem::rename(file, file + ".real");
         std::filesystem::create_symlink(file + ".real", file + ".link");
         std::filesystem::create_symlink(file + ".link", file);
       },
       {"a\n", "b\n"}},
      {"a folder",
       [](const std::string& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       },
       {}},
      {"a FIFO without a writer",
       [](const std::string& file) {
         std::filesystem::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       {}},
      {"a link to /dev/zero",
       [](const std::string& file) {
         std::filesystem::remove(file);
         std::filesystem::create_symlink("/dev/zero", file);
       },
       {}},
      {"a link to /dev/null",
       [](const std::string& file) {
         std::filesystem::remove(file);
         std::filesystem::create_symlink("/dev/null", file);
       },
       {}},
      {"a link to a folder",
       [](const std::string& file) {
         std::filesystem::remove(file);
         std::filesystem::create_symlink("/", file);
       },
       {}},
      {"a link to nothing",
       [](const std::string& file) {
         std::filesystem::remove(file);
         std::filesystem::create_symlink(file + ".gone", file);
       },
       {}},
  };
  // A loader that waits or reads forever fails here rather than hanging.
  alarm(60);
  for (const auto& c : cases) {
    DataFolder folder;
    const std::string file = folder.path() + "/QUOX02.DAT";
    folder.write(regular);
    c.make(file);
    FILE* opened = open_data_file();
    EXPECT_EQ(opened != nullptr, !c.lines.empty()) << c.name;
    if (opened != nullptr) {
      // The stream reads as an ordinary blocking one.
      EXPECT_EQ(std::fgetc(opened), 'p') << c.name;
      std::fclose(opened);
    }
    char article[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];
    article[0][0] = 'x';
    int lines = -1, pages = -1;
    ChargerArticle(1, 2, article, lines, pages);
    EXPECT_EQ(lines, int(c.lines.size())) << c.name;
    EXPECT_EQ(pages, c.lines.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(fquox2 != nullptr, !c.lines.empty()) << c.name;
    if (c.lines.empty()) {
      EXPECT_EQ(article[0][0], '\0') << c.name;
    } else {
      EXPECT_EQ(std::string(article[1]), "b\n") << c.name;
    }
    if (fquox2 != nullptr) std::fclose(fquox2);
    fquox2 = nullptr;
    for (const char* extra : {".real", ".link", ".gone"}) std::remove((file + extra).c_str());
  }
  alarm(0);
}

TEST(ArticleLoader, LeavesTheStreamOpenForTheViewer) {
  DataFolder folder;
  folder.write(data_file({{"a"}}));
  char article[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];
  int lines, pages;
  ChargerArticle(1, 2, article, lines, pages);
  ASSERT_NE(fquox2, nullptr);
  std::fclose(fquox2);
  fquox2 = nullptr;
}

}  // namespace

// Bytes this process has read so far, as the kernel counts them.
long long bytes_read() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  char name[64];
  long long value = -1, found = -1;
  while (std::fscanf(io, "%63s %lld", name, &value) == 2)
    if (std::strcmp(name, "rchar:") == 0) found = value;
  std::fclose(io);
  return found;
}

// A sparse file (as `truncate -s 4G` makes) is mostly holes: they hold no
// separator and are passed over, not read. Pieces are still counted across
// them: a separator byte right after the zeros starts a piece only when the
// zeros since the line's start are a multiple of 78.
TEST(ArticleLoader, HolesInASparseFileAreNotRead) {
  DataFolder folder;
  const off_t kSize = off_t(1) << 32;
  const off_t at_piece = 2 + off_t(78) * (kSize / 78);  // after "p\n"
  struct Sparse {
    const char* name;
    off_t separator_at;
    Lines lines;
  } cases[] = {
      {"at a piece's start", at_piece, {"text\n"}},
      {"inside a piece", at_piece + 1, {}},
  };
  for (const Sparse& c : cases) {
    folder.write("p\n");
    std::string path = folder.path() + "/QUOX02.DAT";
    std::FILE* f = std::fopen(path.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseeko(f, c.separator_at, SEEK_SET), 0);
    std::fputs("\xED-sep\ntext\n", f);
    std::fclose(f);
    int fd = open(path.c_str(), O_RDONLY);
    off_t hole = lseek(fd, 0, SEEK_HOLE);
    close(fd);
    if (hole < 0 || hole >= kSize)
      GTEST_SKIP() << "this file system does not say where its holes are";

    long long before = bytes_read();
    static char article[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];
    int lines = -1, pages = -1;
    ChargerArticle(1, 2, article, lines, pages);
    long long read = bytes_read() - before;
    if (fquox2 != nullptr) std::fclose(fquox2);
    fquox2 = nullptr;
    Lines got;
    for (int i = 0; i < lines; i++) got.push_back(article[i]);
    EXPECT_EQ(got, c.lines) << c.name;
    EXPECT_LT(read, 1 << 24) << c.name << ": " << read << " bytes read of a 4 GiB file";
  }
}
