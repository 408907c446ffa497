// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/readers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "testing/shell_quote.h"

namespace bench {
namespace {

// Drives text viewers in a terminal session and decides from the screen contents when each has
// finished starting, scrolling or returning to its top. The readers send keys through the driver
// together with a predicate, and the predicates compare the screen row by row with the lines the
// article or file should show. Expected positions are computed from the number of steps taken, so
// a step count means something only from the starting position its reader assumes. The tmux reader
// wraps another reader's command in a server of its own.
const std::string kEnter = "\r", kEsc = "\x1b";

// quox2's screen: the text window, its status fields and the menu list.
const int kTextTop = 9, kTextRows = 15, kTextRight = 77;
const int kStatusRow = 25, kLineField = 28, kLinesField = 35;
const int kListBottom = 23, kListLeft = 2, kListRight = 76;
// less: the rows above its prompt.
const int kLessRows = 24;

// Pads to three places, as the status fields are read three cells at a time: 7 becomes "  7" and
// 120 stays "120".
std::string field(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", value);
  return text;
}

double ms_since(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

// Goes by colour in column 5 and returns the first bright white row, or 0 when there is none.
int Quox2Reader::highlighted_row(const Terminal& s) {
  for (int row = kListTop; row <= kListBottom; ++row)
    if (int fg = s.screen().looks_ansi(s.cell(5, row).fg);
        fg == 15 || (fg == 7 && s.cell(5, row).bold))  // bright as bold on eight colours
      return row;
  return 0;
}

// One blank row is enough for false, so a half-drawn list does not pass, nor does one too short to
// fill the window.
bool Quox2Reader::shows_list(const Terminal& s) {
  for (int row = kListTop; row <= kListBottom; ++row)
    if (cells_text(s, row, kListLeft, kListRight).empty()) return false;
  return true;
}

// Gives -1 for a blank field or one with anything but digits after the leading spaces. That check
// comes before stoi, which would throw on text without a number.
int Quox2Reader::bottom_line(const Terminal& s) {
  std::string text = cells_text(s, kStatusRow, kLineField, kLineField + 2);
  size_t digits = text.find_first_not_of(' ');
  if (digits == std::string::npos ||
      text.find_first_not_of("0123456789", digits) != std::string::npos)
    return -1;
  return std::stoi(text.substr(digits));
}

// --- quox2 ----------------------------------------------------------------

Quox2Reader::Quox2Reader(std::string binary, std::string dir, int entry,
                         std::vector<std::string> lines)
    : binary_(std::move(binary)), dir_(std::move(dir)), entry_(entry), lines_(std::move(lines)) {}

StartOptions Quox2Reader::options() const {
  StartOptions o;
  o.argv = {binary_};
  o.cwd = dir_;
  o.env["ESCDELAY"] = std::nullopt;
  return o;
}

bool Quox2Reader::in_menu(const Terminal& s) {
  std::string status = s.row_text(kStatusRow);
  return status.find("mouse: yes") != std::string::npos ||
         status.find("mouse: no") != std::string::npos;
}

StartFigures Quox2Reader::start_up(Driver& d) const {
  d.await([&] { return in_menu(d.session()); }, "quox2's menu");
  const Terminal& s = d.session();
  // The banner's last line: the mouse report, or the adapter's without a mouse.
  size_t end = std::string::npos;
  for (const char* last : {"mouse detected.", "graphic card detected."}) {
    size_t at = s.log().find(last);
    if (at != std::string::npos) {
      // Points at the phrase's last character, so the arrival time is that of the whole phrase:
      // "mouse detected." has 15 characters, and found at 100 it gives 114.
      end = at + std::char_traits<char>::length(last) - 1;
      break;
    }
  }
  if (end == std::string::npos) throw std::runtime_error("quox2 wrote no banner:\n" + s.log());
  StartFigures f;
  f.first_output_ms = ms_since(s.started_at(), s.arrival(end));
  // Uses the arrival of the latest output instead of the current time, which keeps the delay of
  // noticing the menu out of the figure.
  f.ready_ms = ms_since(s.started_at(), s.chunks().back().at);
  return f;
}

void Quox2Reader::highlight_entry(Driver& d) const {
  std::string keys;
  for (int i = 0; i < entry_; ++i) keys += d.down_key();
  // Entries count from 0 and the highlight is taken to start on the first one. Past the last
  // visible row the list scrolls under the highlight, so the expected row stays at kListBottom.
  int row = std::min(kListTop + entry_, kListBottom);
  d.respond(
      keys, [&] { return highlighted_row(d.session()) == row; }, "the menu's highlight");
}

Response Quox2Reader::enter_article(Driver& d, int timeout_ms) const {
  int bottom = std::min<int>(kTextRows, int(lines_.size()));
  return d.respond(
      kEnter, [&] { return shows_bottom_line(d.session(), bottom); },
      "the viewer's first screen of entry " + std::to_string(entry_), timeout_ms);
}

void Quox2Reader::open_article(Driver& d) const {
  highlight_entry(d);
  enter_article(d, 5000);
}

// Returns the keystrokes of open_article as one string without sending them, so the caller has to
// do the sending and the waiting.
std::string Quox2Reader::open_keys(Driver& d) const {
  std::string keys;
  for (int i = 0; i < entry_; ++i) keys += d.down_key();
  return keys + kEnter;
}

void Quox2Reader::back_to_menu(Driver& d) const {
  d.respond(
      kEsc, [&] { return in_menu(d.session()); }, "the menu after Esc");
}

// Leaves the article and enters it again. No down keys are sent, so this relies on the menu still
// highlighting the same entry.
void Quox2Reader::back_to_top(Driver& d) const {
  back_to_menu(d);
  enter_article(d, 5000);
}

// The first page down moves the bottom line by just one, from 15 to 16; shows_after_page_steps
// counts its steps from there. The article needs at least 16 lines for this to be reached.
void Quox2Reader::to_page_start(Driver& d) const {
  d.respond(
      Driver::page_down_key(), [&] { return shows_bottom_line(d.session(), 16); },
      "the first page down");
}

// True when both status fields and all text rows match a window ending at line bottom, counted
// from 1. With bottom 16 the window starts at index 1 and shows lines_[1] to lines_[15]; with
// bottom 7 it starts at 0 and the last eight rows must be blank. For an empty article the line
// field is not compared.
bool Quox2Reader::shows_bottom_line(const Terminal& s, int bottom) const {
  int count = int(lines_.size());
  if (cells_text(s, kStatusRow, kLinesField, kLinesField + 2) != field(count)) return false;
  if (count > 0 && cells_text(s, kStatusRow, kLineField, kLineField + 2) != field(bottom))
    return false;
  int first = std::max(0, bottom - kTextRows);
  for (int i = 0; i < kTextRows; ++i) {
    std::string want = first + i < bottom ? rtrim(lines_[size_t(first + i)]) : "";
    if (cells_text(s, kTextTop + i, 1, kTextRight) != want) return false;
  }
  return true;
}

bool Quox2Reader::shows_after_line_steps(const Terminal& s, int steps) const {
  return shows_bottom_line(s, std::min<int>(kTextRows + steps, int(lines_.size())));
}

// Steps count from the position to_page_start leaves: two steps expect 16 + 30 = 46, or 40 in an
// article of 40 lines.
bool Quox2Reader::shows_after_page_steps(const Terminal& s, int steps) const {
  return shows_bottom_line(s, std::min<int>(16 + kTextRows * steps, int(lines_.size())));
}

// --- inside tmux ----------------------------------------------------------------

TmuxReader::TmuxReader(std::string tmux, std::string socket, const Reader& inner)
    : WrappedReader(inner), tmux_(std::move(tmux)), socket_(std::move(socket)) {}

TmuxReader::~TmuxReader() {
  // The client's end leaves the session running on the server: it goes too.
  std::string kill = testkit::shell_quoted(tmux_) + " -L " + testkit::shell_quoted(socket_) +
                     " kill-server >/dev/null 2>&1";
  // The result makes no difference: the socket file is removed below whether or not a server was
  // there to kill.
  if (std::system(kill.c_str()) != 0) {
  }
  // tmux leaves its socket behind: /tmp/tmux-UID/NAME, or under TMUX_TMPDIR.
  const char* dir = std::getenv("TMUX_TMPDIR");
  // An empty TMUX_TMPDIR counts as unset and falls back to /tmp.
  std::string path =
      std::string(dir && *dir ? dir : "/tmp") + "/tmux-" + std::to_string(getuid()) + "/" + socket_;
  unlink(path.c_str());
}

// Starts from the inner reader's options, so its directory and environment carry over and only
// argv is replaced. The ";" arguments separate tmux commands within one call; the settings come
// before new-session so that the pane is created with them already in force.
StartOptions TmuxReader::options() const {
  StartOptions inner = inner_.options(), o = inner;
  std::string command;
  // tmux hands a single command argument to a shell, so the words are joined with quotes around
  // each: less and "a b" become 'less' 'a b'.
  for (const std::string& arg : inner.argv) command += (command.empty() ? "'" : " '") + arg + "'";
  // The status line off, so the program has all 25 rows as outside tmux.
  o.argv = {tmux_,
            "-L",
            socket_,
            "-f",
            "/dev/null",
            "start-server",
            ";",
            "set",
            "-g",
            "default-terminal",
            "tmux-256color",
            ";",
            "set",
            "-sg",
            "escape-time",
            "10",
            ";",
            "set",
            "-g",
            "status",
            "off",
            ";",
            "new-session",
            "-x",
            "80",
            "-y",
            "25",
            command};
  return o;
}

// Asks the running server through a second, short-lived client on the same socket, so the session
// must already be up. A failed popen and output that is not a number both leave -1, which ends in
// the exception.
pid_t TmuxReader::asked(const std::string& format) const {
  std::string command =
      "'" + tmux_ + "' -L '" + socket_ + "' display-message -p '" + format + "' 2>/dev/null";
  long pid = -1;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%ld", &pid) != 1) pid = -1;
    pclose(p);
  }
  if (pid <= 0) throw std::runtime_error("tmux did not say " + format);
  return pid_t(pid);
}

pid_t TmuxReader::pane_pid() const {
  return asked("#{pane_pid}");
}

pid_t TmuxReader::server_pid() const {
  return asked("#{pid}");
}

StartFigures TmuxReader::start_up(Driver& d) const {
  d.await([&] { return ready(d.session()); }, name() + " inside tmux", 20000);
  const Terminal& s = d.session();
  StartFigures f;
  // No separate first output is picked out here: both figures are the arrival of the latest output
  // once the inner program's screen is ready.
  f.first_output_ms = f.ready_ms = ms_since(s.started_at(), s.chunks().back().at);
  return f;
}

// --- less -----------------------------------------------------------------

LessReader::LessReader(std::string binary, std::string file, std::vector<std::string> lines)
    : binary_(std::move(binary)), file_(std::move(file)), lines_(std::move(lines)) {}

StartOptions LessReader::options() const {
  StartOptions o;
  o.argv = {binary_, file_};
  // Plain less, as a user without settings of their own runs it.
  for (const char* name : {"LESS", "LESSOPEN", "LESSCLOSE", "LESSKEY", "LESSKEYIN", "LESSCHARSET",
                           "LESSSECURE", "LESSHISTFILE", "LESSUTFCHARDEF", "LESSBINFMT"})
    o.env[name] = std::nullopt;
  return o;
}

StartFigures LessReader::start_up(Driver& d) const {
  d.await([&] { return ready(d.session()); }, "less's first screen");
  const Terminal& s = d.session();
  StartFigures f;
  f.first_output_ms = f.ready_ms = ms_since(s.started_at(), s.chunks().back().at);
  return f;
}

void LessReader::back_to_top(Driver& d) const {
  d.respond(
      "g", [&] { return shows_top_line(d.session(), 0); }, "less back at the top");
}

// Here top is an index from 0, while screen rows count from 1. Rows past the end of the file must
// show less's "~": a file of 10 lines at top 0 needs it on rows 11 to 24.
bool LessReader::shows_top_line(const Terminal& s, int top) const {
  for (int row = 0; row < kLessRows; ++row) {
    size_t line = size_t(top + row);
    std::string want = line < lines_.size() ? rtrim(lines_[line]) : "~";
    if (s.row_text(row + 1) != want) return false;
  }
  return true;
}

bool LessReader::shows_after_line_steps(const Terminal& s, int steps) const {
  return shows_top_line(s, steps);
}

// A page is the full window without overlap, so two steps from the top put lines_[48] on the first
// row.
bool LessReader::shows_after_page_steps(const Terminal& s, int steps) const {
  return shows_top_line(s, kLessRows * steps);
}

// --- the floor ------------------------------------------------------------

StartOptions FloorReader::options() const {
  StartOptions o;
  o.argv = {binary_, std::to_string(bytes_)};
  return o;
}

// Just waits for the program to be ready; no times are taken, so the figures come back with their
// initial values.
StartFigures FloorReader::start_up(Driver& d) const {
  d.await([&] { return ready(d.session()); }, "the floor's first row");
  return {};
}

// The program reports its own step count on the first row, so after three steps that row must read
// exactly "step 3".
bool FloorReader::shows_after_line_steps(const Terminal& s, int steps) const {
  return s.row_text(1) == "step " + std::to_string(steps);
}

}  // namespace bench
