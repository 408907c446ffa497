// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry: the option, the help text, the data-file test, the
// banner and the closing screen. First through build/quox2 itself with its
// output in a pipe, then through quox2_main on the scripted device.
#include "shell/shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/console/console_model.h"
#include "platform/console/keys.h"
#include "screens/images.h"
#include "tests/fixtures.h"
#include "tests/scripted_device.h"

namespace {

// The two streams are kept apart so a test can tell which one a message went to. The status is
// waitpid's raw value, to be read through WIFEXITED and WEXITSTATUS, not compared with an exit
// code directly.
struct ProgramRun {
  std::string out, err;
  int status;
};

// Runs build/quox2 with `args` in the current folder, standard input and
// output not terminals.
ProgramRun run_program(const std::vector<std::string>& args) {
  int out_pipe[2], err_pipe[2];
  EXPECT_EQ(pipe(out_pipe), 0);
  EXPECT_EQ(pipe(err_pipe), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    std::vector<char*> argv{const_cast<char*>(QUOX2_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QUOX2_BINARY, argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, and 127 fails the tests that expect 0 or 1.
    _exit(127);
  }
  // The parent must drop its own write ends: while one stays open, read never reports the end of
  // that pipe and the loop below hangs.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramRun run;
  char buffer[4096];
  for (int fd : {out_pipe[0], err_pipe[0]}) {
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      (fd == out_pipe[0] ? run.out : run.err).append(buffer, n);
    close(fd);
  }
  // Waiting comes after the reading, since a child blocked on a full pipe would never exit.
  waitpid(pid, &run.status, 0);
  return run;
}

// The text starts with a line end and has none after its last line; the comparison is exact, so
// both matter.
std::string help_text() {
  return std::string("\n") + TITLE_LINE + "\n" + CREDITS_LINE +
         "\n\nUsage: QUOX2 [{/?}, {-?}] [{/ascii}, {/ansi}]"
         "\n\ncommand-line arguments:"
         "\n -?, /?  : command line help, list of current options available."
         "\n /ansi   : screen, ansi type."
         "\n /ascii  : screen, ascii type, default."
         "\n\nplease refer to quoxmerindal magazine documentation for detailed instructions.";
}

TEST(Program, TitleLine) {
  EXPECT_NE(std::strstr(TITLE_LINE, "quoxmerindal magazine"), nullptr);
  EXPECT_NE(std::strstr(TITLE_LINE, "full-screen magazine v1.62+"), nullptr);
  EXPECT_LE(std::strlen(TITLE_LINE), 79u);
}

TEST(Program, HelpText) {
  DataFolder folder;  // no data file: help needs none
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/?"}, {"-?"}, {"/?", "/ansi"}, {"-?", "more", "words"}}) {
    ProgramRun run = run_program(args);
    EXPECT_EQ(run.out, help_text()) << args[0];
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
  }
}

TEST(Program, MissingDataFile) {
  DataFolder folder;
  // In the last case /? comes second and is not taken as a request for help: the run goes on to
  // the data file and fails there.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"/ansi"}, {"/ansi", "/?"}}) {
    ProgramRun run = run_program(args);
    EXPECT_EQ(run.out, "error! enable to open QUOX02.DAT.");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1);
  }
}

TEST(Program, WithoutATerminalItSaysSoAfterTheBanner) {
  DataFolder folder;
  folder.write(data_file({{"a"}}));
  ProgramRun run = run_program({});
  EXPECT_EQ(run.out,
            std::string(TITLE_LINE) + "\n" + CREDITS_LINE + "\n\n");  // no adapter, no mouse
  EXPECT_NE(run.err.find("not a terminal"), std::string::npos) << run.err;
  // No escape sequence may reach standard error when there is no terminal.
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err.back(), '\n');
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1);
}

// --- on the scripted device ----------------------------------------------------

class Session : public ::testing::Test {
 protected:
  // Tests with a table of cases call this again for each one, so keys, log and screen left by one
  // case do not leak into the next.
  void SetUp() override {
    routines_start_afresh();
    folder.write(data_file({{"a"}}));
  }
  int run(std::vector<std::string> args) {
    std::vector<std::string> words{"quox2"};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers are taken only once `words` is complete, as a growing vector would move its
    // strings. The closing null is not counted in argc.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return quox2_main(int(words.size()), argv.data());
  }
  DataFolder folder;
};

TEST_F(Session, OptionChoosesTheMode) {
  // Case does not matter but the slash does, and only the first word counts: "/x" before "/ansi"
  // leaves ascii. "ansi " has a trailing blank, making both names five characters.
  const struct {
    std::vector<std::string> args;
    const char* mode;
  } cases[] = {{{}, "ascii"},        {{"/ansi"}, "ansi "},       {{"/ANSI"}, "ansi "},
               {{"/AnSi"}, "ansi "}, {{"/ascii"}, "ascii"},      {{"ansi"}, "ascii"},
               {{"-ansi"}, "ascii"}, {{"/ansi", "/?"}, "ansi "}, {{"/x", "/ansi"}, "ascii"}};
  for (const auto& c : cases) {
    SetUp();
    // The key has to be queued before the run, which plays through to its end inside this one
    // call.
    script_key(KEY_ALT_X);
    EXPECT_EQ(run(c.args), 0);
    EXPECT_STREQ(mode, c.mode) << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST_F(Session, BannerPauseMenuAndClosingScreen) {
  script_set_adapter(9);
  script_set_mouse_present(true);
  script_key(KEY_ALT_X, 800);
  EXPECT_EQ(run({}), 0);
  // The log holds the banner and the closing text in one string. The mouse line has no line end,
  // so the closing title follows it directly.
  EXPECT_EQ(script_log().plain_output,
            std::string(TITLE_LINE) + "\n" + CREDITS_LINE + "\n\n" +
                "vga graphic card detected.\nmicrosoft or compatable mouse detected." + TITLE_LINE +
                "\ncontinuing the fine tradition.");
  ASSERT_FALSE(script_log().delays.empty());
  EXPECT_EQ(script_log().delays[0], 700u);
  EXPECT_EQ(script_log().plain_clears, 1);  // the closing screen is cleared first
  EXPECT_EQ(rtrim(screen_text(1)), TITLE_LINE);
  EXPECT_EQ(rtrim(screen_text(2)), "continuing the fine tradition.");
  EXPECT_EQ(screen_colours(2, 1, 1), "07");
  // The closing sentence has 30 characters from column 1, which leaves the cursor in column 31.
  EXPECT_EQ(console.cursor_x, 31);
  EXPECT_EQ(console.cursor_y, 2);
  EXPECT_EQ(console.cursor_type, _NORMALCURSOR);
  EXPECT_FALSE(script_log().in_screen);
}

TEST_F(Session, NoAdapterNoMouse) {
  const struct {
    int adapter;
    bool mouse;
    const char* tail;
  } cases[] = {{7, false, "hercules monochrome graphic card detected.\n"},
               {-2, false, ""},
               {-2, true, "microsoft or compatable mouse detected."}};
  for (const auto& c : cases) {
    SetUp();
    script_set_adapter(c.adapter);
    script_set_mouse_present(c.mouse);
    script_key(KEY_ALT_X);
    run({});
    std::string banner = std::string(TITLE_LINE) + "\n" + CREDITS_LINE + "\n\n" + c.tail;
    // One character more than the banner is compared: it must be the closing title's first, so
    // anything printed after the expected tail fails the case.
    EXPECT_EQ(script_log().plain_output.substr(0, banner.size() + 1), banner + TITLE_LINE[0]);
  }
}

TEST_F(Session, TheMenuShowsTheMouseFoundAtStartUp) {
  script_set_mouse_present(false);
  script_key(KEY_ESC);
  try {
    run({});
  } catch (ScriptEnded&) {
  }
  EXPECT_EQ(screen_text(25, 24, 26), "no ");
}

TEST_F(Session, NoTerminalEndsWithoutTheMenu) {
  script_set_screen_available(false);
  EXPECT_EQ(run({}), 1);
  // A normal run clears once for the closing screen, so zero shows that this screen was not
  // reached either.
  EXPECT_EQ(script_log().plain_clears, 0);
}

}  // namespace
