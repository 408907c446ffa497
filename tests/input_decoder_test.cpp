// SPDX-License-Identifier: GPL-2.0-or-later
// The input decoder: terminal bytes in, PC key codes and mouse reports out.
// Every case is fed at once, byte by byte and split in two at every byte, the
// way reads from a terminal may cut it, and must give the same events.
#include "platform/terminal/decoder/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/keys.h"

namespace {

using Events = std::vector<std::string>;

std::string hex4(unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", code & 0xFFFF);
  return text;
}

const char* button_name(int button) {
  switch (button) {
    case MOUSE_LEFT:
      return "left";
    case MOUSE_RIGHT:
      return "right";
    case MOUSE_MIDDLE:
      return "middle";
    case MOUSE_ALL:
      return "all";
  }
  return "?";
}

// A key as its code in hex ("1E61"); a mouse report as "press left 10,5".
std::string describe(const InputEvent& ev) {
  if (ev.kind == INPUT_KEY) return hex4(ev.key);
  if (ev.kind == INPUT_MODE_REPORT)
    return "mode " + std::to_string(ev.mode) + " is " + std::to_string(ev.setting);
  if (ev.kind == INPUT_DEVICE_ATTRIBUTES) return "attributes";
  const char* action = ev.action == MOUSE_PRESS        ? "press"
                       : ev.action == MOUSE_RELEASE    ? "release"
                       : ev.action == MOUSE_WHEEL_UP   ? "wheel-up"
                       : ev.action == MOUSE_WHEEL_DOWN ? "wheel-down"
                                                       : "move";
  return std::string(action) + " " + button_name(ev.button) + " " + std::to_string(ev.col) + "," +
         std::to_string(ev.row);
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c >= 0x7F) {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", c);
      out += text;
    } else {
      out += char(c);
    }
  }
  return out;
}

// Takes bytes as the terminal device does: each chunk read is appended to a
// buffer that is decoded while whole events come out; wait_out() is the
// escape wait running out, which decides what is left.
class Terminal {
 public:
  explicit Terminal(const DecoderSettings& settings) : settings_(settings) {}
  void type(std::string_view chunk) {
    pending += chunk;
    decode(false);
  }
  void wait_out() { decode(true); }
  Events events;

 private:
  void decode(bool flush) {
    while (!pending.empty()) {
      InputEvent ev;
      std::size_t used =
          decode_input(settings_, reinterpret_cast<const unsigned char*>(pending.data()),
                       pending.size(), flush, &ev);
      if (used == 0) {
        if (flush) ADD_FAILURE() << "flush left " << printable(pending) << " undecided";
        return;
      }
      if (used > pending.size()) {
        ADD_FAILURE() << "used " << used << " of " << pending.size() << " bytes";
        return;
      }
      if (ev.kind != INPUT_NONE) events.push_back(describe(ev));
      pending.erase(0, used);
    }
  }
  const DecoderSettings& settings_;
  std::string pending;
};

// The empty step: the escape wait runs out.
const std::string kWait;

// A UTF-8 terminal with no key strings of its own.
const DecoderSettings kPlain;

Events run(const std::vector<std::string_view>& steps, const DecoderSettings& settings = kPlain) {
  Terminal terminal(settings);
  for (std::string_view step : steps) {
    if (step.empty()) {
      terminal.wait_out();
    } else {
      terminal.type(step);
    }
  }
  terminal.wait_out();
  return terminal.events;
}

Events decode_all(std::string_view bytes, const DecoderSettings& settings = kPlain) {
  return run({bytes}, settings);
}

// Same events at once, one byte at a time, and in two parts split anywhere.
void expect_every_split(std::string_view bytes, const Events& expected,
                        const DecoderSettings& settings = kPlain) {
  SCOPED_TRACE(printable(bytes));
  EXPECT_EQ(decode_all(bytes, settings), expected) << "at once";
  std::vector<std::string_view> singles;
  for (std::size_t i = 0; i < bytes.size(); i++) singles.push_back(bytes.substr(i, 1));
  EXPECT_EQ(run(singles, settings), expected) << "byte by byte";
  for (std::size_t k = 1; k < bytes.size(); k++)
    EXPECT_EQ(run({bytes.substr(0, k), bytes.substr(k)}, settings), expected) << "split at " << k;
}

std::size_t decode(std::string_view bytes, bool flush, InputEvent* ev,
                   const DecoderSettings& settings = kPlain) {
  return decode_input(settings, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      flush, ev);
}

// Each proper prefix of a sequence must wait for the rest.
void expect_prefixes_wait(std::string_view bytes, const DecoderSettings& settings = kPlain) {
  for (std::size_t k = 1; k < bytes.size(); k++) {
    InputEvent ev;
    EXPECT_EQ(decode(bytes.substr(0, k), false, &ev, settings), 0u)
        << printable(bytes.substr(0, k)) << " of " << printable(bytes);
  }
}

// The decoder keeps nothing between calls: its settings come with each one.
class InputDecoderTest : public ::testing::Test {};

// --- typed characters ----------------------------------------------------------

struct CharKey {
  char ch;
  uint16_t plain, alt;  // alt: sent as Esc and the character
};

std::vector<CharKey> printable_keys() {
  std::vector<CharKey> keys = {
      {'1', 0x0231, 0x7800}, {'2', 0x0332, 0x7900}, {'3', 0x0433, 0x7A00},  {'4', 0x0534, 0x7B00},
      {'5', 0x0635, 0x7C00}, {'6', 0x0736, 0x7D00}, {'7', 0x0837, 0x7E00},  {'8', 0x0938, 0x7F00},
      {'9', 0x0A39, 0x8000}, {'0', 0x0B30, 0x8100}, {'!', 0x0221, 0x7800},  {'@', 0x0340, 0x7900},
      {'#', 0x0423, 0x7A00}, {'$', 0x0524, 0x7B00}, {'%', 0x0625, 0x7C00},  {'^', 0x075E, 0x7D00},
      {'&', 0x0826, 0x7E00}, {'*', 0x092A, 0x7F00}, {'(', 0x0A28, 0x8000},  {')', 0x0B29, 0x8100},
      {'-', 0x0C2D, 0x8200}, {'_', 0x0C5F, 0x8200}, {'=', 0x0D3D, 0x8300},  {'+', 0x0D2B, 0x8300},
      {'[', 0x1A5B, 0x1A00}, {'{', 0x1A7B, 0x1A00}, {']', 0x1B5D, 0x1B00},  {'}', 0x1B7D, 0x1B00},
      {';', 0x273B, 0x2700}, {':', 0x273A, 0x2700}, {'\'', 0x2827, 0x2800}, {'"', 0x2822, 0x2800},
      {'`', 0x2960, 0x2900}, {'~', 0x297E, 0x2900}, {'\\', 0x2B5C, 0x2B00}, {'|', 0x2B7C, 0x2B00},
      {',', 0x332C, 0x3300}, {'<', 0x333C, 0x3300}, {'.', 0x342E, 0x3400},  {'>', 0x343E, 0x3400},
      {'/', 0x352F, 0x3500}, {'?', 0x353F, 0x3500}, {' ', 0x3920, 0x3920},
  };
  // The letter rows of the keyboard, by the scan code of their first key.
  const struct {
    const char* letters;
    int scan;
  } rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  for (const auto& row : rows) {
    for (int i = 0; row.letters[i]; i++) {
      char lower = row.letters[i], upper = char(lower - 'a' + 'A');
      auto scan = uint16_t((row.scan + i) << 8);
      keys.push_back({lower, uint16_t(scan | lower), scan});
      keys.push_back({upper, uint16_t(scan | upper), scan});
    }
  }
  return keys;
}

TEST_F(InputDecoderTest, EveryPrintableCharacterAndItsAltForm) {
  std::vector<CharKey> keys = printable_keys();
  std::string seen;
  for (const CharKey& k : keys)
    if (seen.find(k.ch) == std::string::npos) seen += k.ch;
  ASSERT_EQ(seen.size(), 95u) << "every printable ASCII character, once";
  ASSERT_EQ(keys.size(), 95u);
  for (const CharKey& k : keys) {
    expect_every_split(std::string(1, k.ch), {hex4(k.plain)});
    expect_every_split(std::string("\x1b") + k.ch, {hex4(k.alt)});
  }
}

TEST_F(InputDecoderTest, ControlBytesAndTheirAltForms) {
  struct Case {
    char byte;
    uint16_t plain, alt;
  };
  std::vector<Case> cases = {
      {'\x0d', 0x1C0D, 0x1C00}, {'\x0a', 0x1C0A, 0x1C0A}, {'\x09', 0x0F09, 0xA500},
      {'\x08', 0x0E08, 0x0E00}, {'\x7f', 0x0E08, 0x0E00}, {'\x00', 0x0300, 0x0300},
      {'\x1c', 0x2B1C, 0x2B1C}, {'\x1d', 0x1B1D, 0x1B1D}, {'\x1e', 0x071E, 0x071E},
      {'\x1f', 0x0C1F, 0x0C1F},
  };
  // Ctrl-letters other than the four above keep the letter's scan code.
  const std::string letters = "abcdefgklnopqrstuvwxyz";
  const uint16_t scans[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x25, 0x26, 0x31, 0x18,
                            0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (std::size_t i = 0; i < letters.size(); i++) {
    char byte = char(letters[i] - 'a' + 1);
    auto code = uint16_t(scans[i] << 8 | uint8_t(byte));
    cases.push_back({byte, code, code});
  }
  ASSERT_EQ(cases.size(), 32u);
  for (const Case& c : cases) {
    expect_every_split(std::string(1, c.byte), {hex4(c.plain)});
    expect_every_split(std::string("\x1b") + c.byte, {hex4(c.alt)});
  }
}

// --- special keys -------------------------------------------------------------

TEST_F(InputDecoderTest, EveryFormOfTheSpecialKeys) {
  const struct {
    const char* bytes;
    uint16_t code;
  } cases[] = {
      {"\x1b[A", 0x4800},   {"\x1bOA", 0x4800},   {"\x1b[B", 0x5000},   {"\x1bOB", 0x5000},
      {"\x1b[C", 0x4D00},   {"\x1bOC", 0x4D00},   {"\x1b[D", 0x4B00},   {"\x1bOD", 0x4B00},
      {"\x1b[H", 0x4700},   {"\x1bOH", 0x4700},   {"\x1b[1~", 0x4700},  {"\x1b[7~", 0x4700},
      {"\x1b[F", 0x4F00},   {"\x1bOF", 0x4F00},   {"\x1b[4~", 0x4F00},  {"\x1b[8~", 0x4F00},
      {"\x1b[2~", 0x5200},  {"\x1b[3~", 0x5300},  {"\x1b[5~", 0x4900},  {"\x1b[6~", 0x5100},
      {"\x1bOP", 0x3B00},   {"\x1bOQ", 0x3C00},   {"\x1bOR", 0x3D00},   {"\x1bOS", 0x3E00},
      {"\x1b[11~", 0x3B00}, {"\x1b[12~", 0x3C00}, {"\x1b[13~", 0x3D00}, {"\x1b[14~", 0x3E00},
      {"\x1b[15~", 0x3F00}, {"\x1b[17~", 0x4000}, {"\x1b[18~", 0x4100}, {"\x1b[19~", 0x4200},
      {"\x1b[20~", 0x4300}, {"\x1b[21~", 0x4400}, {"\x1b[23~", 0x8500}, {"\x1b[24~", 0x8600},
      {"\x1b[[A", 0x3B00},  {"\x1b[[B", 0x3C00},  {"\x1b[[C", 0x3D00},  {"\x1b[[D", 0x3E00},
      {"\x1b[[E", 0x3F00},  {"\x1b[Z", 0x0F00},   {"\x1b[E", 0x4C00},   {"\x1bOE", 0x4C00},
      {"\x1b[1A", 0x4800},  {"\x1bO2P", 0x5400},  {"\x1bO5A", 0x8D00},  {"\x1b[005~", 0x4900},
  };
  for (const auto& c : cases) {
    expect_every_split(c.bytes, {hex4(c.code)});
    expect_prefixes_wait(c.bytes);
  }
}

TEST_F(InputDecoderTest, ModifierParametersAndEscPickTheShiftCtrlAndAltCodes) {
  // `form` is what follows CSI unmodified: a final letter, or a number and ~.
  const struct {
    const char* form;
    uint16_t plain, shift, ctrl, alt;
  } keys[] = {
      {"A", 0x4800, 0x4800, 0x8D00, 0x9800},   {"B", 0x5000, 0x5000, 0x9100, 0xA000},
      {"C", 0x4D00, 0x4D00, 0x7400, 0x9D00},   {"D", 0x4B00, 0x4B00, 0x7300, 0x9B00},
      {"H", 0x4700, 0x4700, 0x7700, 0x9700},   {"F", 0x4F00, 0x4F00, 0x7500, 0x9F00},
      {"1~", 0x4700, 0x4700, 0x7700, 0x9700},  {"4~", 0x4F00, 0x4F00, 0x7500, 0x9F00},
      {"2~", 0x5200, 0x5200, 0x9200, 0xA200},  {"3~", 0x5300, 0x5300, 0x9300, 0xA300},
      {"5~", 0x4900, 0x4900, 0x8400, 0x9900},  {"6~", 0x5100, 0x5100, 0x7600, 0xA100},
      {"P", 0x3B00, 0x5400, 0x5E00, 0x6800},   {"Q", 0x3C00, 0x5500, 0x5F00, 0x6900},
      {"R", 0x3D00, 0x5600, 0x6000, 0x6A00},   {"S", 0x3E00, 0x5700, 0x6100, 0x6B00},
      {"11~", 0x3B00, 0x5400, 0x5E00, 0x6800}, {"15~", 0x3F00, 0x5800, 0x6200, 0x6C00},
      {"17~", 0x4000, 0x5900, 0x6300, 0x6D00}, {"18~", 0x4100, 0x5A00, 0x6400, 0x6E00},
      {"19~", 0x4200, 0x5B00, 0x6500, 0x6F00}, {"20~", 0x4300, 0x5C00, 0x6600, 0x7000},
      {"21~", 0x4400, 0x5D00, 0x6700, 0x7100}, {"23~", 0x8500, 0x8700, 0x8900, 0x8B00},
      {"24~", 0x8600, 0x8800, 0x8A00, 0x8C00},
  };
  // xterm's parameter: 1 + shift 1, alt 2, ctrl 4, meta 8. Alt wins over
  // Ctrl, Ctrl over Shift.
  enum Column { PLAIN, SHIFT, CTRL, ALT };
  const struct {
    int parameter;
    Column column;
  } modifiers[] = {{1, PLAIN}, {2, SHIFT}, {3, ALT}, {4, ALT}, {5, CTRL},
                   {6, CTRL},  {7, ALT},   {8, ALT}, {9, ALT}, {13, ALT}};
  for (const auto& k : keys) {
    std::string form = k.form;
    const uint16_t codes[] = {k.plain, k.shift, k.ctrl, k.alt};
    bool tilde = form.back() == '~';
    std::string number = tilde ? form.substr(0, form.size() - 1) : "1";
    std::string final = tilde ? "~" : form;
    for (const auto& m : modifiers) {
      std::string bytes = "\x1b[" + number + ";" + std::to_string(m.parameter) + final;
      expect_every_split(bytes, {hex4(codes[m.column])});
      expect_prefixes_wait(bytes);
    }
    // Esc before a key is Alt, as terminals send Alt, on top of any modifier.
    expect_every_split("\x1b\x1b[" + form, {hex4(k.alt)});
    expect_every_split("\x1b\x1b[" + number + ";5" + final, {hex4(k.alt)});
  }
}

// --- Esc and time ---------------------------------------------------------------

TEST_F(InputDecoderTest, LoneEscWaitsUntilTheWaitRunsOut) {
  InputEvent ev;
  EXPECT_EQ(decode("\x1b", false, &ev), 0u);
  ASSERT_EQ(decode("\x1b", true, &ev), 1u);
  EXPECT_EQ(ev.kind, INPUT_KEY);
  EXPECT_EQ(hex4(ev.key), hex4(KEY_ESC));
  EXPECT_EQ(decode("", true, &ev), 0u);
}

TEST_F(InputDecoderTest, EscThenAKeyIsAltUnlessTheWaitRanOutBetween) {
  const struct {
    std::vector<std::string_view> steps;  // kWait: the escape wait runs out
    Events expected;
  } cases[] = {
      {{"\x1b", kWait}, {"011B"}},
      {{"\x1b", kWait, "x"}, {"011B", "2D78"}},
      {{"\x1b", "x"}, {"2D00"}},
      {{"\x1b", "X"}, {"2D00"}},
      {{"\x1b", "2"}, {"7900"}},
      {{"\x1b", kWait, "[A"}, {"011B", "1A5B", "1E41"}},
      {{"\x1b", "[A"}, {"4800"}},
      {{"\x1b", "\x1b", kWait}, {"0100"}},
      {{"\x1b", kWait, "\x1b", kWait}, {"011B", "011B"}},
      {{"\x1b\x1b", "x"}, {"0100", "2D78"}},
      {{"\x1b\x1b\x1b", kWait}, {"0100", "011B"}},
      {{"\x1b[", kWait}, {"1A00"}},
      {{"\x1bO", kWait}, {"1800"}},
      {{"\x1bO", " "}, {"1800", "3920"}},
      {{"\x1b[", kWait, "A"}, {"1A00", "1E41"}},
      {{"\x1b[", "\r"}, {"1A00", "1C0D"}},
      {{"\x1b\x1bOP"}, {"6800"}},
      {{"\x1b", "\r"}, {"1C00"}},
      {{"\x1b", " "}, {"3920"}},
      {{"\x1b", "\xc3\xa9"}, {"011B", "0082"}},  // no Alt for a character beyond ASCII
  };
  for (const auto& c : cases) {
    std::string trace;
    for (std::string_view step : c.steps) trace += step.empty() ? "<wait>" : printable(step);
    SCOPED_TRACE(trace);
    EXPECT_EQ(run(c.steps), c.expected);
  }
}

// --- mouse ----------------------------------------------------------------------

TEST_F(InputDecoderTest, MouseReportsSgrAndX10) {
  const struct {
    std::string bytes;
    Events expected;
  } cases[] = {
      // SGR: button ; column ; row, M for press or motion, m for release
      {"\x1b[<0;10;5M", {"press left 10,5"}},
      {"\x1b[<1;3;4M", {"press middle 3,4"}},
      {"\x1b[<2;80;25M", {"press right 80,25"}},
      {"\x1b[<0;10;5m", {"release left 10,5"}},
      {"\x1b[<1;3;4m", {"release middle 3,4"}},
      {"\x1b[<2;1;1m", {"release right 1,1"}},
      {"\x1b[<32;11;5M", {"move left 11,5"}},
      {"\x1b[<33;11;6M", {"move middle 11,6"}},
      {"\x1b[<34;12;6M", {"move right 12,6"}},
      {"\x1b[<35;12;7M", {"move all 12,7"}},
      {"\x1b[<4;5;6M", {"press left 5,6"}},  // shift, meta and ctrl do not matter
      {"\x1b[<8;5;6M", {"press left 5,6"}},
      {"\x1b[<30;5;6M", {"press right 5,6"}},
      {"\x1b[<48;5;6M", {"move left 5,6"}},
      {"\x1b[<64;5;6M", {"wheel-up all 5,6"}},  // wheel: a notch is one report
      {"\x1b[<65;5;6M", {"wheel-down all 5,6"}},
      {"\x1b[<68;5;6M", {"wheel-up all 5,6"}},  // with shift
      {"\x1b[<64;5;6m", {}},                    // no such thing as its release
      {"\x1b[<66;5;6M", {}},                    // sideways
      {"\x1b[<67;5;6M", {}},
      {"\x1b[<96;5;6M", {}},   // wheel with motion
      {"\x1b[<128;5;6M", {}},  // extra buttons
      {"\x1b[<130;5;6m", {}},
      {"\x1b[<3;5;6M", {}},  // a press of no button
      {"\x1b[<0;0;0M", {"press left 1,1"}},
      {"\x1b[<0;10001;250M", {"press left 10000,250"}},
      {"\x1b[<0;99999999999999999999;7M", {"press left 10000,7"}},
      {"\x1b[<0;7;99999999999999999999m", {"release left 7,10000"}},
      {"\x1b[<0;99999999999999999999;99999999999999999999M", {"press left 10000,10000"}},
      {"\x1b[<99999999999999999999;1;1M", {}},
      // 2^64 + 5 and 2^64: a number that wrapped would come out small
      {"\x1b[<0;18446744073709551621;7M", {"press left 10000,7"}},
      {"\x1b[<18446744073709551616;1;1M", {}},
      // X10: button, column and row as bytes 32 above their values
      {"\x1b[M *%", {"press left 10,5"}},
      {"\x1b[M!*%", {"press middle 10,5"}},
      {"\x1b[M\"*%", {"press right 10,5"}},
      {"\x1b[M#*%", {"release all 10,5"}},
      {"\x1b[M@+%", {"move left 11,5"}},
      {"\x1b[MB+%", {"move right 11,5"}},
      {"\x1b[MC+&", {"move all 11,6"}},
      {"\x1b[M0*%", {"press left 10,5"}},    // ctrl
      {"\x1b[M`*%", {"wheel-up all 10,5"}},  // wheel
      {"\x1b[Ma*%", {"wheel-down all 10,5"}},
      {"\x1b[Mb*%", {}},     // sideways
      {"\x1b[M\xa0*%", {}},  // extra buttons
      {"\x1b[M  !", {"press left 1,1"}},
      {"\x1b[M \xff\xff", {"press left 223,223"}},
      // after an Esc, as an Alt prefix
      {"\x1b\x1b[<0;10;5M", {"press left 10,5"}},
  };
  for (const auto& c : cases) {
    expect_every_split(c.bytes, c.expected);
    expect_prefixes_wait(c.bytes);
  }
}

// The terminal's answers about a mode and about itself are reports, never
// keys, however they are split; malformed ones are dropped whole.
TEST_F(InputDecoderTest, ModeReportsAreNoKeys) {
  const struct {
    std::string bytes;
    Events expected;
  } cases[] = {
      {"\x1b[?69;2$y", {"mode 69 is 2"}},
      {"\x1b[?69;1$y", {"mode 69 is 1"}},
      {"\x1b[?69;0$y", {"mode 69 is 0"}},
      {"\x1b[?2004;4$y", {"mode 2004 is 4"}},
      {"\x1b[?69$y", {}},      // no setting
      {"\x1b[?69;2;3$y", {}},  // one number too many
      {"\x1b[69;2$y", {}},     // not a private mode
      {"\x1b[?69;2y", {}},     // no $
      // An Esc before an answer is the Esc key: answers are never typed.
      {"\x1b\x1b[?69;2$y", {"011B", "mode 69 is 2"}},
      {"\x1b\x1b[?69;2$y\x1b[?64;1;2c", {"011B", "mode 69 is 2", "attributes"}},
      {"\x1b[?69;2$y\x1b\x1b[?64;1;2c", {"mode 69 is 2", "011B", "attributes"}},
      {"\x1b\x1b\x1b[?1;2c", {"0100", "attributes"}},
      // The device attributes that close the questions: xterm's, the Linux
      // console's, a VT220's.
      {"\x1b[?1;2c", {"attributes"}},
      {"\x1b[?6c", {"attributes"}},
      {"\x1b[?62;1;6;22c", {"attributes"}},
  };
  for (const auto& c : cases) expect_every_split(c.bytes, c.expected);
  expect_every_split("x\x1b[?69;2$yy", {"2D78", "mode 69 is 2", "1579"});
}

TEST_F(InputDecoderTest, ClickAndDragInOneRead) {
  expect_every_split("\x1b[<0;3;4M\x1b[<32;4;4M\x1b[<32;5;5M\x1b[<0;5;5m",
                     {"press left 3,4", "move left 4,4", "move left 5,5", "release left 5,5"});
  expect_every_split("\x1b[M *%\x1b[M@+%\x1b[M#+%",
                     {"press left 10,5", "move left 11,5", "release all 11,5"});
}

// --- garbage ---------------------------------------------------------------------

TEST_F(InputDecoderTest, GarbageIsDroppedWholeAndTheNextKeyDecodes) {
  const std::string padded_ctrl_up = "\x1b[" + std::string(70, '0') + "1;5A";
  const struct {
    std::string bytes;
    Events expected;  // before the "x" that follows
  } cases[] = {
      {"\x1b[99~", {}},
      {"\x1b[200~", {}},
      {"\x1b[>0;95;0c", {}},  // the secondary attributes: never asked for
      {"\x1b[1;5X", {}},
      {"\x1b[I", {}},
      {"\x1b[2A", {}},
      {"\x1b[2;5A", {}},
      {"\x1b[;5~", {}},
      {"\x1bO5~", {}},
      {"\x1b[1;2;3A", {}},
      {"\x1b[1;99A", {}},
      {"\x1b[1;99999999999999999999A", {}},
      {"\x1b[99999999999999999999~", {}},
      {"\x1b[1;18446744073709551621A", {}},
      {"\x1b[18446744073709551618~", {}},
      {"\x1b[1:5A", {}},
      {"\x1b[ q", {}},
      {padded_ctrl_up, {}},  // longer than any sequence may be
      {"\x1b[<0;" + std::string(60, '0') + "5;5M", {}},
      {"\x1b[" + std::string(300, ';') + "A", {}},
      {"\x1bOz", {}},
      {"\x1bO~", {}},
      {"\x1b[[Z", {}},
      {"\x1b[[\r", {"1C0D"}},
      {"\x1b[<0;5M", {}},
      {"\x1b[<0;5;5;5M", {}},
      {"\x1b[<0;5;5x", {}},
      {"\x1b\x1b[99~", {}},
      {"\x1b[12\r", {"1C0D"}},  // broken off by a byte no sequence holds
      {"\x1b[<0;5;5\x1b[A", {"4800"}},
      {"\x1bO5\x7f", {"0E08"}},
      {"\x1b[M\x01*%", {}},  // X10 with a control byte: all six dropped
      {"\x1b[M *\x1f", {}},
      {"\x1b[M *\x1b", {}},
      {"\xff", {}},
      {"\x80", {}},
      {"\xc0\xaf", {}},
      {"\xed\xa0\x80", {}},
      {"\xf4\x90\x80\x80", {}},
      {"\xc3(", {"0A28"}},
      {"\xe2\x82\xac", {}},  // the euro sign: not in code page 437
      {"\xf0\x9f\x98\x80", {}},
  };
  for (const auto& c : cases) {
    Events expected = c.expected;
    expected.push_back("2D78");
    expect_every_split(c.bytes + "x", expected);
  }
}

TEST_F(InputDecoderTest, UnfinishedInputIsDroppedWhenTheWaitRunsOut) {
  const char* cases[] = {"\x1b[1", "\x1b[<0;5;5", "\x1b[M",   "\x1b[M *",  "\x1b[[",
                         "\x1bO5", "\xc3",        "\xe2\x96", "\x1b\x1b[1"};
  for (const char* bytes : cases) {
    expect_every_split(bytes, {});
    InputEvent ev;
    EXPECT_EQ(decode(bytes, true, &ev), std::strlen(bytes)) << printable(bytes);
    EXPECT_EQ(ev.kind, INPUT_NONE) << printable(bytes);
    Events after = run({bytes, kWait, "x"});
    EXPECT_EQ(after, Events{"2D78"}) << printable(bytes);
  }
}

// --- characters beyond ASCII ---------------------------------------------------------

TEST_F(InputDecoderTest, CharactersBecomeCodePage437Bytes) {
  const struct {
    bool utf8;
    std::string bytes;
    Events expected;
  } cases[] = {
      {true, "\xc3\xa9", {"0082"}},      // é
      {true, "\xc3\x87", {"0080"}},      // Ç
      {true, "\xc3\x9f", {"00E1"}},      // ß
      {true, "\xe2\x96\x91", {"00B0"}},  // ░
      {true, "\xe2\x95\x94", {"00C9"}},  // ╔
      {true, "\xce\xb1", {"00E0"}},      // α
      {true, "\xc2\xa0", {"00FF"}},      // no-break space
      {true, "\xe2\x98\xba", {"0001"}},  // ☺
      {true, "\xc3\xa9\xc3\xa8", {"0082", "008A"}},
      {false, "\xe9", {"0082"}},
      {false, "\xc7\xfc", {"0080", "0081"}},
      {false, "\xa4", {}},  // ¤: not in code page 437
      {false, "\xc3\xa9", {}},
      {false, "\x9b", {}},
      {false, "\x1b[A", {"4800"}},
      {false, "\x1b\xe9", {"011B", "0082"}},
  };
  for (const auto& c : cases) {
    DecoderSettings settings;
    settings.utf8 = c.utf8;
    SCOPED_TRACE(c.utf8 ? "UTF-8" : "Latin-1");
    expect_every_split(c.bytes, c.expected, settings);
  }
  // A character code page 437 lacks goes whole, not byte by byte.
  for (const char* bytes : {"\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc2\xa4"}) {
    InputEvent ev;
    EXPECT_EQ(decode(bytes, false, &ev), std::strlen(bytes)) << printable(bytes);
    EXPECT_EQ(ev.kind, INPUT_NONE) << printable(bytes);
  }
}

// --- terminfo key strings ---------------------------------------------------------

TEST_F(InputDecoderTest, TerminfoKeyStringsComeFirstLongestMatch) {
  struct Registered {
    const char* bytes;
    uint16_t code;
  };
  const struct {
    std::vector<Registered> strings;
    std::string bytes;
    Events expected;
  } cases[] = {
      {{{"\x1b[[A", KEY_F1}}, "\x1b[[A", {"3B00"}},
      {{{"\x1b[A", KEY_PGUP}}, "\x1b[A\x1bOA", {"4900", "4800"}},
      {{{"\x7f", KEY_DEL}}, "\x7f\x08", {"5300", "0E08"}},
      {{{"\x7f", KEY_DEL}}, "\x1b\x7f", {"A300"}},  // Alt and the key the string names
      {{{"\x1b[[A", KEY_F1}}, "\x1b\x1b[[A", {"6800"}},
      {{{"\x1b[2", KEY_INS}, {"\x1b[23~", KEY_F1}}, "\x1b[23~", {"3B00"}},
      {{{"\x1b[23~", KEY_F1}, {"\x1b[2", KEY_INS}}, "\x1b[23~", {"3B00"}},
      {{{"\x1b[2", KEY_INS}, {"\x1b[23~", KEY_F1}}, "\x1b[2x", {"5200", "2D78"}},
      {{{"\x1b[2", KEY_INS}, {"\x1b[23~", KEY_F1}}, "\x1b[2", {"5200"}},
      {{{"\x1b[2", KEY_INS}, {"\x1b[23~", KEY_F1}}, "\x1b[24~", {"5200", "0534", "297E"}},
      {{{"\x1bOk", 0x4E2B}}, "\x1bOk", {"4E2B"}},  // not a key the decoder knows itself
      {{{"\x7f", KEY_DEL}, {"\x7f", KEY_INS}}, "\x7f", {"5200"}},  // the later one replaces
  };
  for (const auto& c : cases) {
    DecoderSettings settings;
    for (const Registered& r : c.strings) decoder_add_key_string(settings, r.bytes, r.code);
    expect_every_split(c.bytes, c.expected, settings);
  }
  EXPECT_EQ(decode_all("\x1b[A\x7f\x1bOk"), (Events{"4800", "0E08"}));
}

TEST_F(InputDecoderTest, AProperPrefixOfAKeyStringWaits) {
  DecoderSettings settings;
  decoder_add_key_string(settings, "\x1b[[A", KEY_F1);
  decoder_add_key_string(settings, "\x1bOk", 0x4E2B);
  expect_prefixes_wait("\x1b[[A", settings);
  expect_prefixes_wait("\x1bOk", settings);
  InputEvent ev;
  EXPECT_EQ(decode("\x1bO", true, &ev, settings), 2u);
  EXPECT_EQ(hex4(ev.key), "1800");
}

// --- any input --------------------------------------------------------------------

// Random mixes of sequence pieces, with and without key strings registered:
// however the reads cut them, the events are the same, and the wait decides
// whatever is left.
TEST_F(InputDecoderTest, AnyInputGivesTheSameEventsHoweverItIsSplit) {
  const std::string_view pieces[] = {"\x1b",
                                     "[",
                                     "O",
                                     "<",
                                     "M",
                                     "m",
                                     "0",
                                     "1",
                                     "5",
                                     ";",
                                     "~",
                                     "A",
                                     "P",
                                     "3",
                                     " ",
                                     "#",
                                     "\x7f",
                                     "\x01",
                                     "\xc3",
                                     "\xa9",
                                     "x",
                                     "\r",
                                     "\xe2\x96\x91",
                                     "\xff",
                                     "\x1b[",
                                     "\x1b[<",
                                     "\x1bO"};
  std::mt19937 random(1);
  DecoderSettings settings;
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 1) {
      decoder_add_key_string(settings, "\x1b[[A", KEY_F1);
      decoder_add_key_string(settings, "\x7f", KEY_DEL);
      decoder_add_key_string(settings, "\x1b[1", KEY_HOME);
    }
    for (int n = 0; n < 400; n++) {
      std::string bytes;
      int count = 1 + int(random() % 10);
      for (int i = 0; i < count; i++) bytes += pieces[random() % std::size(pieces)];
      expect_every_split(bytes, decode_all(bytes, settings), settings);
    }
  }
}

}  // namespace
