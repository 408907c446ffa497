// SPDX-License-Identifier: GPL-2.0-or-later
// The two programs as the benchmark drives them: how each starts, reaches
// the article's top, and shows the article after a number of steps. Every
// check reads the terminal emulator's cells, so a step that did not scroll
// is never counted.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/driver.h"
#include "bench/terminal.h"

namespace bench {

struct StartFigures {
  double first_output_ms = 0;  // spawn -> last byte of the first screen (quox2: its banner)
  double ready_ms = 0;         // spawn -> last byte of the screen one reads from
};

class Reader {
 public:
  virtual ~Reader() = default;
  virtual std::string name() const = 0;
  virtual StartOptions options() const = 0;
  virtual bool ready(const Terminal& s) const = 0;
  // From spawn to ready, timed.
  virtual StartFigures start_up(Driver& d) const = 0;
  // From ready to the article's first screen; not timed.
  virtual void open_article(Driver& d) const = 0;
  // The keys that do the same in one go, when nothing needs checking between them.
  virtual std::string open_keys(Driver& d) const = 0;
  // The keys that close the article again, back to ready (none: it stays).
  virtual std::string close_keys() const { return ""; }
  virtual void back_to_top(Driver& d) const = 0;
  // Where page steps start from (quox2's first page down moves one line).
  virtual void to_page_start(Driver&) const {}
  virtual bool shows_after_line_steps(const Terminal& s, int steps) const = 0;
  virtual bool shows_after_page_steps(const Terminal& s, int steps) const = 0;
};

// quox2 in a folder holding a QUOX02.DAT, reading menu entry `entry`,
// whose article has `lines` (as the viewer holds them: at most 450).
class Quox2Reader : public Reader {
 public:
  Quox2Reader(std::string binary, std::string dir, int entry, std::vector<std::string> lines);
  std::string name() const override { return "quox2"; }
  StartOptions options() const override;
  bool ready(const Terminal& s) const override { return in_menu(s); }
  StartFigures start_up(Driver& d) const override;
  void open_article(Driver& d) const override;
  std::string open_keys(Driver& d) const override;
  std::string close_keys() const override { return "\x1b"; }
  void back_to_top(Driver& d) const override;
  void to_page_start(Driver& d) const override;
  bool shows_after_line_steps(const Terminal& s, int steps) const override;
  bool shows_after_page_steps(const Terminal& s, int steps) const override;

  // Enter in the menu, with the entry highlighted: timed to the viewer's
  // first screen of the article.
  Response enter_article(Driver& d, int timeout_ms) const;
  void highlight_entry(Driver& d) const;
  void back_to_menu(Driver& d) const;

  static bool in_menu(const Terminal& s);
  // The row (17-23) of the menu's highlight, or 0 when none shows.
  static int highlighted_row(const Terminal& s);
  // The menu list's first row and the rows the list shows when it is there.
  static const int kListTop = 17;
  static bool shows_list(const Terminal& s);
  // The bottom line the viewer's status row says, or -1.
  static int bottom_line(const Terminal& s);
  // The viewer's down arrow, where a held button scrolls.
  static const int kDownArrowCol = 79, kDownArrowRow = 23;
  // The window's rows end with line `bottom` (from 1) and the status row says so.
  bool shows_bottom_line(const Terminal& s, int bottom) const;

 private:
  std::string binary_, dir_;
  int entry_;
  std::vector<std::string> lines_;
};

// Another reader in other surroundings: all it does is the inner one's,
// but for what a subclass changes.
class WrappedReader : public Reader {
 public:
  explicit WrappedReader(const Reader& inner) : inner_(inner) {}
  std::string name() const override { return inner_.name(); }
  StartOptions options() const override { return inner_.options(); }
  bool ready(const Terminal& s) const override { return inner_.ready(s); }
  StartFigures start_up(Driver& d) const override { return inner_.start_up(d); }
  void open_article(Driver& d) const override { inner_.open_article(d); }
  std::string open_keys(Driver& d) const override { return inner_.open_keys(d); }
  void back_to_top(Driver& d) const override { inner_.back_to_top(d); }
  void to_page_start(Driver& d) const override { inner_.to_page_start(d); }
  bool shows_after_line_steps(const Terminal& s, int steps) const override {
    return inner_.shows_after_line_steps(s, steps);
  }
  bool shows_after_page_steps(const Terminal& s, int steps) const override {
    return inner_.shows_after_page_steps(s, steps);
  }

 protected:
  const Reader& inner_;
};

// Another reader run inside a tmux session, itself in the pseudo-terminal:
// the emulator sees what tmux sends on its outer side. The server, on a
// socket of its own, is configured from nothing (-f /dev/null) with the
// settings below and killed when the reader goes.
class TmuxReader : public WrappedReader {
 public:
  TmuxReader(std::string tmux, std::string socket, const Reader& inner);
  ~TmuxReader() override;
  TmuxReader(const TmuxReader&) = delete;
  TmuxReader& operator=(const TmuxReader&) = delete;
  StartOptions options() const override;
  StartFigures start_up(Driver& d) const override;
  // The program in tmux's window, and the server; once started.
  pid_t pane_pid() const;
  pid_t server_pid() const;

 private:
  pid_t asked(const std::string& format) const;
  std::string tmux_, socket_;
};

// Another reader in a terminal of another kind: another TERM, and a
// terminal that answers no question (DECRQM for the margins) or answers.
class OtherTerminalReader : public WrappedReader {
 public:
  OtherTerminalReader(const Reader& inner, std::string term, bool answers)
      : WrappedReader(inner), term_(std::move(term)), answers_(answers) {}
  StartOptions options() const override {
    StartOptions o = inner_.options();
    o.env["TERM"] = term_;
    o.answers = answers_;
    return o;
  }

 private:
  std::string term_;
  bool answers_;
};

// A second copy of a reader, run beside the first: whatever separates the
// two is the measurement's own spread.
class TwinReader : public WrappedReader {
 public:
  explicit TwinReader(const Reader& inner) : WrappedReader(inner) {}
  std::string name() const override { return "twin"; }
};

// less on a text file of `lines`, in the 24 rows above its prompt.
class LessReader : public Reader {
 public:
  LessReader(std::string binary, std::string file, std::vector<std::string> lines);
  std::string name() const override { return "less"; }
  StartOptions options() const override;
  bool ready(const Terminal& s) const override { return shows_top_line(s, 0); }
  StartFigures start_up(Driver& d) const override;
  void open_article(Driver&) const override {}
  std::string open_keys(Driver&) const override { return ""; }
  void back_to_top(Driver& d) const override;
  bool shows_after_line_steps(const Terminal& s, int steps) const override;
  bool shows_after_page_steps(const Terminal& s, int steps) const override;

  bool shows_top_line(const Terminal& s, int top) const;

 private:
  std::string binary_, file_;
  std::vector<std::string> lines_;
};

// The floor (bench/floor.cpp): reads each Down key and writes a response
// of `bytes` bytes in one write, and nothing else.
class FloorReader : public Reader {
 public:
  FloorReader(std::string binary, int bytes) : binary_(std::move(binary)), bytes_(bytes) {}
  std::string name() const override { return "floor"; }
  StartOptions options() const override;
  bool ready(const Terminal& s) const override { return s.row_text(1) == "ready"; }
  StartFigures start_up(Driver& d) const override;
  void open_article(Driver&) const override {}
  std::string open_keys(Driver&) const override { return ""; }
  // It only counts Down keys: there is no top to go back to.
  void back_to_top(Driver&) const override {}
  bool shows_after_line_steps(const Terminal& s, int steps) const override;
  bool shows_after_page_steps(const Terminal&, int) const override { return false; }

 private:
  std::string binary_;
  int bytes_;
};

}  // namespace bench
