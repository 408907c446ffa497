// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal input decoder: bytes from the terminal in, PC key codes and
// mouse reports out. Every key form is a row of one table, written as the
// terminal sends it unmodified; xterm's modifier parameter, or an Esc sent
// before the key, picks the row's Shift, Ctrl or Alt code. Mouse cells are
// the terminal's, 1-based.
#include "platform/terminal/decoder/input_decoder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/glyphs.h"
#include "platform/console/keys.h"

namespace {

using namespace std::string_view_literals;

// A key as the terminal sends it, and what the PC keyboard reports for it.
// A modifier column left 0 means the PC has no such combination, so the
// plain code stands.
struct KeyRow {
  std::string_view form;
  uint16_t plain;
  uint16_t alt = 0;
  uint16_t ctrl = 0;
  uint16_t shift = 0;
};

// F1 to F10 and their Shift, Ctrl and Alt forms each run one scan code apart.
constexpr KeyRow function_key(std::string_view form, int n) {
  auto step = uint16_t((n - 1) * 0x100);
  return {form, uint16_t(KEY_F1 + step), uint16_t(KEY_ALT_F1 + step), uint16_t(KEY_CTRL_F1 + step),
          uint16_t(KEY_SHIFT_F1 + step)};
}

constexpr KeyRow kKeys[] = {
    // Control bytes: Ctrl-letters carry the letter's scan code.
    {"\0"sv, 0x0300},
    {"\x01"sv, 0x1E01},
    {"\x02"sv, 0x3002},
    {"\x03"sv, 0x2E03},
    {"\x04"sv, 0x2004},
    {"\x05"sv, 0x1205},
    {"\x06"sv, 0x2106},
    {"\x07"sv, 0x2207},
    {"\x08"sv, KEY_BACKSPACE, KEY_ALT_BACKSPACE},
    {"\x09"sv, KEY_TAB, KEY_ALT_TAB},
    {"\x0a"sv, KEY_CTRL_ENTER},
    {"\x0b"sv, 0x250B},
    {"\x0c"sv, 0x260C},
    {"\x0d"sv, KEY_ENTER, KEY_ALT_ENTER},
    {"\x0e"sv, 0x310E},
    {"\x0f"sv, 0x180F},
    {"\x10"sv, 0x1910},
    {"\x11"sv, 0x1011},
    {"\x12"sv, 0x1312},
    {"\x13"sv, 0x1F13},
    {"\x14"sv, 0x1414},
    {"\x15"sv, 0x1615},
    {"\x16"sv, 0x2F16},
    {"\x17"sv, 0x1117},
    {"\x18"sv, 0x2D18},
    {"\x19"sv, 0x1519},
    {"\x1a"sv, 0x2C1A},
    {"\x1b"sv, KEY_ESC, KEY_ALT_ESC},
    {"\x1c"sv, 0x2B1C},
    {"\x1d"sv, 0x1B1D},
    {"\x1e"sv, 0x071E},
    {"\x1f"sv, 0x0C1F},
    // Printable ASCII, with the US keyboard's scan codes. Alt ignores Shift,
    // as on the PC: Alt-! is Alt-1.
    {" "sv, KEY_SPACE, KEY_SPACE},
    {"!"sv, 0x0221, 0x7800},
    {"\""sv, 0x2822, 0x2800},
    {"#"sv, 0x0423, 0x7A00},
    {"$"sv, 0x0524, 0x7B00},
    {"%"sv, 0x0625, 0x7C00},
    {"&"sv, 0x0826, 0x7E00},
    {"'"sv, 0x2827, 0x2800},
    {"("sv, 0x0A28, 0x8000},
    {")"sv, 0x0B29, 0x8100},
    {"*"sv, 0x092A, 0x7F00},
    {"+"sv, 0x0D2B, 0x8300},
    {","sv, 0x332C, 0x3300},
    {"-"sv, 0x0C2D, 0x8200},
    {"."sv, 0x342E, 0x3400},
    {"/"sv, 0x352F, 0x3500},
    {"0"sv, 0x0B30, 0x8100},
    {"1"sv, 0x0231, 0x7800},
    {"2"sv, 0x0332, 0x7900},
    {"3"sv, 0x0433, 0x7A00},
    {"4"sv, 0x0534, 0x7B00},
    {"5"sv, 0x0635, 0x7C00},
    {"6"sv, 0x0736, 0x7D00},
    {"7"sv, 0x0837, 0x7E00},
    {"8"sv, 0x0938, 0x7F00},
    {"9"sv, 0x0A39, 0x8000},
    {":"sv, 0x273A, 0x2700},
    {";"sv, 0x273B, 0x2700},
    {"<"sv, 0x333C, 0x3300},
    {"="sv, 0x0D3D, 0x8300},
    {">"sv, 0x343E, 0x3400},
    {"?"sv, 0x353F, 0x3500},
    {"@"sv, 0x0340, 0x7900},
    {"A"sv, 0x1E41, 0x1E00},
    {"B"sv, 0x3042, 0x3000},
    {"C"sv, 0x2E43, 0x2E00},
    {"D"sv, 0x2044, 0x2000},
    {"E"sv, 0x1245, 0x1200},
    {"F"sv, 0x2146, 0x2100},
    {"G"sv, 0x2247, 0x2200},
    {"H"sv, 0x2348, 0x2300},
    {"I"sv, 0x1749, 0x1700},
    {"J"sv, 0x244A, 0x2400},
    {"K"sv, 0x254B, 0x2500},
    {"L"sv, 0x264C, 0x2600},
    {"M"sv, 0x324D, 0x3200},
    {"N"sv, 0x314E, 0x3100},
    {"O"sv, 0x184F, 0x1800},
    {"P"sv, 0x1950, 0x1900},
    {"Q"sv, 0x1051, 0x1000},
    {"R"sv, 0x1352, 0x1300},
    {"S"sv, 0x1F53, 0x1F00},
    {"T"sv, 0x1454, 0x1400},
    {"U"sv, 0x1655, 0x1600},
    {"V"sv, 0x2F56, 0x2F00},
    {"W"sv, 0x1157, 0x1100},
    {"X"sv, 0x2D58, 0x2D00},
    {"Y"sv, 0x1559, 0x1500},
    {"Z"sv, 0x2C5A, 0x2C00},
    {"["sv, 0x1A5B, 0x1A00},
    {"\\"sv, 0x2B5C, 0x2B00},
    {"]"sv, 0x1B5D, 0x1B00},
    {"^"sv, 0x075E, 0x7D00},
    {"_"sv, 0x0C5F, 0x8200},
    {"`"sv, 0x2960, 0x2900},
    {"a"sv, 0x1E61, 0x1E00},
    {"b"sv, 0x3062, 0x3000},
    {"c"sv, 0x2E63, 0x2E00},
    {"d"sv, 0x2064, 0x2000},
    {"e"sv, 0x1265, 0x1200},
    {"f"sv, 0x2166, 0x2100},
    {"g"sv, 0x2267, 0x2200},
    {"h"sv, 0x2368, 0x2300},
    {"i"sv, 0x1769, 0x1700},
    {"j"sv, 0x246A, 0x2400},
    {"k"sv, 0x256B, 0x2500},
    {"l"sv, 0x266C, 0x2600},
    {"m"sv, 0x326D, 0x3200},
    {"n"sv, 0x316E, 0x3100},
    {"o"sv, 0x186F, 0x1800},
    {"p"sv, 0x1970, 0x1900},
    {"q"sv, 0x1071, 0x1000},
    {"r"sv, 0x1372, 0x1300},
    {"s"sv, 0x1F73, 0x1F00},
    {"t"sv, 0x1474, 0x1400},
    {"u"sv, 0x1675, 0x1600},
    {"v"sv, 0x2F76, 0x2F00},
    {"w"sv, 0x1177, 0x1100},
    {"x"sv, 0x2D78, 0x2D00},
    {"y"sv, 0x1579, 0x1500},
    {"z"sv, 0x2C7A, 0x2C00},
    {"{"sv, 0x1A7B, 0x1A00},
    {"|"sv, 0x2B7C, 0x2B00},
    {"}"sv, 0x1B7D, 0x1B00},
    {"~"sv, 0x297E, 0x2900},
    {"\x7f"sv, KEY_BACKSPACE, KEY_ALT_BACKSPACE},
    // The xterm forms, with the VT220, rxvt and Linux console variants.
    {"\x1b[A"sv, KEY_UP, KEY_ALT_UP, KEY_CTRL_UP},
    {"\x1bOA"sv, KEY_UP, KEY_ALT_UP, KEY_CTRL_UP},
    {"\x1b[B"sv, KEY_DOWN, KEY_ALT_DOWN, KEY_CTRL_DOWN},
    {"\x1bOB"sv, KEY_DOWN, KEY_ALT_DOWN, KEY_CTRL_DOWN},
    {"\x1b[C"sv, KEY_RIGHT, KEY_ALT_RIGHT, KEY_CTRL_RIGHT},
    {"\x1bOC"sv, KEY_RIGHT, KEY_ALT_RIGHT, KEY_CTRL_RIGHT},
    {"\x1b[D"sv, KEY_LEFT, KEY_ALT_LEFT, KEY_CTRL_LEFT},
    {"\x1bOD"sv, KEY_LEFT, KEY_ALT_LEFT, KEY_CTRL_LEFT},
    {"\x1b[E"sv, KEY_CENTER, 0, KEY_CTRL_CENTER},
    {"\x1bOE"sv, KEY_CENTER, 0, KEY_CTRL_CENTER},
    {"\x1b[H"sv, KEY_HOME, KEY_ALT_HOME, KEY_CTRL_HOME},
    {"\x1bOH"sv, KEY_HOME, KEY_ALT_HOME, KEY_CTRL_HOME},
    {"\x1b[1~"sv, KEY_HOME, KEY_ALT_HOME, KEY_CTRL_HOME},
    {"\x1b[7~"sv, KEY_HOME, KEY_ALT_HOME, KEY_CTRL_HOME},
    {"\x1b[F"sv, KEY_END, KEY_ALT_END, KEY_CTRL_END},
    {"\x1bOF"sv, KEY_END, KEY_ALT_END, KEY_CTRL_END},
    {"\x1b[4~"sv, KEY_END, KEY_ALT_END, KEY_CTRL_END},
    {"\x1b[8~"sv, KEY_END, KEY_ALT_END, KEY_CTRL_END},
    {"\x1b[2~"sv, KEY_INS, KEY_ALT_INS, KEY_CTRL_INS},
    {"\x1b[3~"sv, KEY_DEL, KEY_ALT_DEL, KEY_CTRL_DEL},
    {"\x1b[5~"sv, KEY_PGUP, KEY_ALT_PGUP, KEY_CTRL_PGUP},
    {"\x1b[6~"sv, KEY_PGDN, KEY_ALT_PGDN, KEY_CTRL_PGDN},
    {"\x1b[Z"sv, KEY_SHIFT_TAB},
    function_key("\x1bOP"sv, 1),
    function_key("\x1bOQ"sv, 2),
    function_key("\x1bOR"sv, 3),
    function_key("\x1bOS"sv, 4),
    // xterm sends these only with a modifier: CSI 1;2P is Shift-F1.
    function_key("\x1b[P"sv, 1),
    function_key("\x1b[Q"sv, 2),
    function_key("\x1b[R"sv, 3),
    function_key("\x1b[S"sv, 4),
    function_key("\x1b[11~"sv, 1),
    function_key("\x1b[12~"sv, 2),
    function_key("\x1b[13~"sv, 3),
    function_key("\x1b[14~"sv, 4),
    function_key("\x1b[15~"sv, 5),
    function_key("\x1b[17~"sv, 6),
    function_key("\x1b[18~"sv, 7),
    function_key("\x1b[19~"sv, 8),
    function_key("\x1b[20~"sv, 9),
    function_key("\x1b[21~"sv, 10),
    {"\x1b[23~"sv, KEY_F11, KEY_ALT_F11, KEY_CTRL_F11, KEY_SHIFT_F11},
    {"\x1b[24~"sv, KEY_F12, KEY_ALT_F12, KEY_CTRL_F12, KEY_SHIFT_F12},
    // The Linux console's F1 to F5.
    function_key("\x1b[[A"sv, 1),
    function_key("\x1b[[B"sv, 2),
    function_key("\x1b[[C"sv, 3),
    function_key("\x1b[[D"sv, 4),
    function_key("\x1b[[E"sv, 5),
};

// xterm's modifier parameter is 1 + the sum of these.
enum { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4, MOD_META = 8 };
const long kMaxModifier = 16;

const unsigned char kEsc = 0x1B;
// Longer escape sequences are garbage; dropping them also keeps parsing bounded.
const std::size_t kMaxSequence = 64;
// How far an unfinished sequence is waited for before it is decided; the
// part past it is read afresh.
const std::size_t kMaxWait = 1024;
const long kMaxNumber = 1000000;  // larger parameters are clamped here
const long kMaxMouseCell = 10000;
const std::size_t kX10Report = 6;  // Esc [ M and three bytes

// xterm's mouse button field.
const long kMouseButtonBits = 3, kMouseNoButton = 3;
const long kMouseMotion = 32, kMouseWheel = 64, kMouseExtraButtons = 128;
const int kPcButton[3] = {MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT};

// What one call decided. `used` 0: need more bytes. A key keeps its row,
// when it has one, so an Esc before it can turn it into its Alt form.
struct Decoded {
  std::size_t used;
  InputEvent event;
  const KeyRow* row;
  int mods;
};

std::string_view text_of(const unsigned char* bytes, std::size_t len) {
  return {reinterpret_cast<const char*>(bytes), len};
}

// The row of each one-byte form (the first, as the search below finds it):
// every byte typed is looked up, so those go by table.
constexpr auto kSingleByteRows = [] {
  std::array<const KeyRow*, 256> rows{};
  for (const KeyRow& row : kKeys) {
    auto byte = static_cast<unsigned char>(row.form[0]);
    if (row.form.size() == 1 && rows[byte] == nullptr) rows[byte] = &row;
  }
  return rows;
}();

// The rows in the order of their forms, the first of equal forms first, for
// the sequences.
const auto kRowsByForm = [] {
  std::array<const KeyRow*, std::size(kKeys)> rows;
  for (std::size_t i = 0; i < rows.size(); i++) rows[i] = &kKeys[i];
  std::sort(rows.begin(), rows.end(), [](const KeyRow* a, const KeyRow* b) {
    return a->form < b->form || (a->form == b->form && a < b);
  });
  return rows;
}();

const KeyRow* row_for_form(std::string_view form) {
  if (form.size() == 1) return kSingleByteRows[static_cast<unsigned char>(form[0])];
  auto found = std::lower_bound(
      kRowsByForm.begin(), kRowsByForm.end(), form,
      [](const KeyRow* row, std::string_view wanted) { return row->form < wanted; });
  return found != kRowsByForm.end() && (*found)->form == form ? *found : nullptr;
}

const KeyRow* row_for_code(uint16_t code) {
  for (const KeyRow& row : kKeys)
    if (row.plain == code) return &row;
  return nullptr;
}

uint16_t code_with(const KeyRow& row, int mods) {
  if ((mods & (MOD_ALT | MOD_META)) && row.alt) return row.alt;
  if ((mods & MOD_CTRL) && row.ctrl) return row.ctrl;
  if ((mods & MOD_SHIFT) && row.shift) return row.shift;
  return row.plain;
}

Decoded need_more() {
  return {0, InputEvent{}, nullptr, 0};
}

Decoded dropped(std::size_t used) {
  return {used, InputEvent{}, nullptr, 0};
}

Decoded key_code(uint16_t code, const KeyRow* row, int mods, std::size_t used) {
  InputEvent ev{};
  ev.kind = INPUT_KEY;
  ev.key = code;
  return {used, ev, row, mods};
}

Decoded key(const KeyRow& row, int mods, std::size_t used) {
  return key_code(code_with(row, mods), &row, mods, used);
}

int mouse_cell(long n) {
  return int(std::clamp(n, 1L, kMaxMouseCell));
}

// `button` is xterm's field: the low bits name the button, higher bits mark
// motion, the wheel (0 up, 1 down; 2 and 3 sideways, not used) and the
// extra buttons.
Decoded mouse_report(long button, bool release, long col, long row, std::size_t used) {
  if (button >= kMouseExtraButtons) return dropped(used);
  long low = button & kMouseButtonBits;
  InputEvent ev{};
  ev.kind = INPUT_MOUSE;
  if (button & kMouseWheel) {
    // A notch is one report; a release or motion form of it means nothing.
    if (release || (button & kMouseMotion) || low > 1) return dropped(used);
    ev.action = low == 0 ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN;
    ev.button = MOUSE_ALL;
    ev.col = mouse_cell(col);
    ev.row = mouse_cell(row);
    return {used, ev, nullptr, 0};
  }
  ev.button = low == kMouseNoButton ? MOUSE_ALL : kPcButton[low];
  ev.action = (button & kMouseMotion) ? MOUSE_MOVE : release ? MOUSE_RELEASE : MOUSE_PRESS;
  if (ev.action == MOUSE_PRESS && ev.button == MOUSE_ALL) return dropped(used);
  ev.col = mouse_cell(col);
  ev.row = mouse_cell(row);
  return {used, ev, nullptr, 0};
}

// Splits "12;3" into at most `max` numbers, an empty field being 0. Returns
// how many, or -1 when the text holds anything else or more fields.
int parse_numbers(std::string_view text, long* out, int max) {
  if (text.empty()) return 0;
  int count = 1;
  out[0] = 0;
  for (char c : text) {
    if (c == ';') {
      if (count == max) return -1;
      out[count++] = 0;
    } else if (c >= '0' && c <= '9') {
      out[count - 1] = std::min(out[count - 1] * 10 + (c - '0'), kMaxNumber);
    } else {
      return -1;
    }
  }
  return count;
}

// --- escape sequences ---------------------------------------------------------

// Esc [ M and three bytes, each 32 more than its value.
Decoded decode_x10_mouse(const unsigned char* bytes, std::size_t len, bool flush) {
  if (len < kX10Report) return flush ? dropped(len) : need_more();
  for (std::size_t i = 3; i < kX10Report; i++)
    if (bytes[i] < 32) return dropped(kX10Report);
  long button = bytes[3] - 32;
  bool release = (button & kMouseButtonBits) == kMouseNoButton;
  return mouse_report(button, release, bytes[4] - 32, bytes[5] - 32, kX10Report);
}

// Esc [ ? mode ; setting $ y: how the terminal has a private mode.
Decoded decode_mode_report(std::string_view fields, std::size_t used) {
  long n[2] = {0, 0};
  if (parse_numbers(fields, n, 2) != 2) return dropped(used);
  InputEvent ev{};
  ev.kind = INPUT_MODE_REPORT;
  ev.mode = int(n[0]);
  ev.setting = int(n[1]);
  return {used, ev, nullptr, 0};
}

// Esc [ < button ; col ; row, then M for a press or motion, m for a release.
Decoded decode_sgr_mouse(std::string_view fields, char final, std::size_t used) {
  long n[3];
  if (parse_numbers(fields, n, 3) != 3) return dropped(used);
  return mouse_report(n[0], final == 'm', n[1], n[2], used);
}

// The Linux console's F1 to F5: Esc [ [ and a letter.
Decoded decode_linux_key(const unsigned char* bytes, std::size_t len, bool flush) {
  const std::size_t kLength = 4;
  if (len < kLength) return flush ? dropped(len) : need_more();
  if (bytes[3] < 0x40 || bytes[3] > 0x7E) return dropped(kLength - 1);
  const KeyRow* row = row_for_form(text_of(bytes, kLength));
  return row ? key(*row, 0, kLength) : dropped(kLength);
}

// CSI number ; modifier ~, CSI 1 ; modifier letter, SS3 modifier letter.
Decoded decode_key_sequence(bool csi, std::string_view params, char final, std::size_t used) {
  long n[2] = {0, 0};
  int count = parse_numbers(params, n, 2);
  if (count < 0) return dropped(used);
  std::string form = csi ? "\x1b[" : "\x1bO";
  long modifier = 1;
  if (final == '~') {
    form += std::to_string(n[0]);  // no number, or SS3: no row has the form
    if (count == 2) modifier = n[1];
  } else if (count == 2) {
    if (n[0] > 1) return dropped(used);
    modifier = n[1];
  } else if (count == 1) {
    if (csi && n[0] > 1) return dropped(used);
    if (!csi) modifier = n[0];
  }
  form += final;
  if (modifier > kMaxModifier) return dropped(used);
  const KeyRow* row = row_for_form(form);
  if (row == nullptr) return dropped(used);
  return key(*row, modifier > 1 ? int(modifier - 1) : 0, used);
}

bool is_final(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

// Esc [ or Esc O at bytes[0..1]. Returns nothing when what follows is no
// sequence, so the Esc is Alt and the bracket or O a key. A sequence
// broken off by a byte that cannot be in one is dropped up to that byte.
std::optional<Decoded> decode_sequence(const unsigned char* bytes, std::size_t len, bool flush) {
  bool csi = bytes[1] == '[';
  unsigned char lowest = csi ? 0x20 : 0x30;  // SS3 takes no intermediate bytes
  std::size_t i = 2;
  while (i < len && i < kMaxWait && bytes[i] >= lowest && bytes[i] <= 0x3F) i++;
  // Far longer than any sequence: decide now, whatever follows, so the
  // outcome never depends on how the bytes were split between reads.
  if (i >= kMaxWait) return dropped(i);
  if (i == len && !flush) return need_more();
  if (i == len || !is_final(bytes[i])) {
    if (i == 2) return std::nullopt;
    return dropped(i);
  }
  std::size_t used = i + 1;
  if (used > kMaxSequence) return dropped(used);
  std::string_view params = text_of(bytes + 2, i - 2);
  char final = char(bytes[i]);
  if (csi && params.empty() && final == 'M') return decode_x10_mouse(bytes, len, flush);
  if (csi && params.empty() && final == '[') return decode_linux_key(bytes, len, flush);
  if (csi && params.starts_with('<') && (final == 'M' || final == 'm'))
    return decode_sgr_mouse(params.substr(1), final, used);
  if (csi && final == 'y' && params.starts_with('?') && params.ends_with('$'))
    return decode_mode_report(params.substr(1, params.size() - 2), used);
  if (csi && final == 'c' && params.starts_with('?')) {  // Esc [ ? 1 ; 2 c
    InputEvent ev{};
    ev.kind = INPUT_DEVICE_ATTRIBUTES;
    return Decoded{used, ev, nullptr, 0};
  }
  return decode_key_sequence(csi, params, final, used);
}

// --- bytes --------------------------------------------------------------------

// The longest terminfo key string the bytes start with. A proper prefix of
// one waits for the rest, unless the wait is over.
std::optional<Decoded> decode_key_string(const DecoderSettings& settings,
                                         const unsigned char* bytes, std::size_t len, bool flush) {
  const DecoderKeyString* best = nullptr;
  for (const DecoderKeyString& s : settings.key_strings) {
    // The quick tests: most strings differ in their first or second byte.
    if (s.bytes[0] != char(bytes[0])) continue;
    if (len > 1 && s.bytes.size() > 1 && s.bytes[1] != char(bytes[1])) continue;
    bool longer = s.bytes.size() > len;
    if (text_of(bytes, std::min(len, s.bytes.size())) != std::string_view(s.bytes).substr(0, len))
      continue;
    if (longer && !flush) return need_more();
    if (!longer && (best == nullptr || s.bytes.size() > best->bytes.size())) best = &s;
  }
  if (best == nullptr) return std::nullopt;
  return key_code(best->code, row_for_code(best->code), 0, best->bytes.size());
}

// A character beyond ASCII becomes its code page 437 byte, scan code 0.
Decoded decode_text(const DecoderSettings& settings, const unsigned char* bytes, std::size_t len,
                    bool flush) {
  char32_t ch = bytes[0];  // Latin-1 is Unicode's first 256
  std::size_t used = 1;
  if (settings.utf8) {
    int n = utf8_decode(bytes, len, &ch);
    if (n == 0) return flush ? dropped(len) : need_more();
    if (n < 0) return dropped(1);
    used = std::size_t(n);
  }
  int glyph = cp437_from_unicode(ch);
  if (glyph < 0) return dropped(used);
  return key_code(uint16_t(glyph), nullptr, 0, used);
}

Decoded decode_one(const DecoderSettings& settings, const unsigned char* bytes, std::size_t len,
                   bool flush, bool after_esc);

bool is_answer(const InputEvent& ev) {
  return ev.kind == INPUT_MODE_REPORT || ev.kind == INPUT_DEVICE_ATTRIBUTES;
}

// Terminals send Alt as an Esc just before the key, or before the key's
// sequence: the Esc's byte joins the event and the key takes its Alt code.
// The terminal's answers are never typed, so an Esc just before one is the
// Esc key, pressed as they came.
Decoded with_alt(Decoded d) {
  if (d.used == 0) return d;
  if (is_answer(d.event)) return key(*row_for_form("\x1b"sv), 0, 1);
  d.used++;
  if (d.event.kind == INPUT_KEY && d.row != nullptr) {
    d.mods |= MOD_ALT;
    d.event.key = code_with(*d.row, d.mods);
  }
  return d;
}

// bytes[0] is Esc. `after_esc`: an Esc came just before this one, so this
// one can start a sequence but not be a second Alt.
Decoded decode_escape(const DecoderSettings& settings, const unsigned char* bytes, std::size_t len,
                      bool flush, bool after_esc) {
  const KeyRow& esc = *row_for_form("\x1b"sv);
  if (len == 1) return flush ? key(esc, 0, 1) : need_more();
  if (bytes[1] == '[' || bytes[1] == 'O')
    if (std::optional<Decoded> d = decode_sequence(bytes, len, flush)) return *d;
  // Alt has no meaning for a character beyond ASCII: Esc, then the character.
  if (after_esc || bytes[1] >= 0x80) return key(esc, 0, 1);
  return with_alt(decode_one(settings, bytes + 1, len - 1, flush, true));
}

Decoded decode_one(const DecoderSettings& settings, const unsigned char* bytes, std::size_t len,
                   bool flush, bool after_esc) {
  if (std::optional<Decoded> d = decode_key_string(settings, bytes, len, flush)) return *d;
  if (bytes[0] == kEsc) return decode_escape(settings, bytes, len, flush, after_esc);
  if (bytes[0] < 0x80) return key(*row_for_form(text_of(bytes, 1)), 0, 1);
  return decode_text(settings, bytes, len, flush);
}

}  // namespace

std::size_t decode_input(const DecoderSettings& settings, const unsigned char* bytes,
                         std::size_t len, bool flush, InputEvent* ev) {
  *ev = InputEvent{};
  if (len == 0) return 0;
  Decoded d = decode_one(settings, bytes, len, flush, false);
  *ev = d.event;
  return d.used;
}

void decoder_add_key_string(DecoderSettings& settings, const char* sequence, uint16_t code) {
  if (sequence == nullptr || *sequence == '\0') return;
  for (DecoderKeyString& s : settings.key_strings) {
    if (s.bytes == sequence) {
      s.code = code;
      return;
    }
  }
  settings.key_strings.push_back({sequence, code});
}
