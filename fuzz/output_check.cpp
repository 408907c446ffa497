// The allow-list of the screen writer's output, and its own test.
#include "fuzz/output_check.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "fuzz/check.h"

namespace {

const char kEsc = '\x1b';
// Judges the writer's output token by token and returns the first complaint as text, or an empty
// string when everything is allowed. The tokenizer passes each token to a callback, which checks
// control bytes and text itself and leaves escape sequences to allowed_escape; utf8_length decodes
// one character at a time so that its code point can be judged. A sequence still open after the
// last byte is a complaint too. Whether a character counts as printable depends on LC_CTYPE, so
// the caller's locale matters, and the self-test sets its own.
const char* const kCsiFinals = "mHJKhldGrtXb@PLMABCDST";

bool csi_parameter(char c) {
  return (c >= '0' && c <= '9') || c == ';' || c == '?';
}

std::string describe(const std::string& bytes, std::size_t at, const char* what) {
  std::string near;
  for (std::size_t i = at; i < bytes.size() && i < at + 12; i++) {
    // Two hex digits, a space and the NUL fit in five bytes; the cast to unsigned char keeps 0x9B
    // from being sign-extended to FFFFFF9B.
    char hex[5];
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(bytes[i]));
    near += hex;
  }
  return std::string(what) + " at byte " + std::to_string(at) + ": " + near;
}

// The length of the escape sequence at bytes[at], or 0 when it is not allowed.
std::size_t escape_length(const std::string& bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) return 0;
  char kind = bytes[at + 1];
  if (kind == '[') {
    std::size_t i = at + 2;
    while (i < bytes.size() && csi_parameter(bytes[i])) i++;
    if (i == bytes.size() || bytes[i] == '\0' || !std::strchr(kCsiFinals, bytes[i])) return 0;
    return i + 1 - at;
  }
  if (at + 2 < bytes.size()) {
    char set = bytes[at + 2];
    if (kind == '(' && (set == 'B' || set == '0')) return 3;
    if (kind == ')' && set == '0') return 3;
  }
  if (kind == '7' || kind == '8' || kind == '=' || kind == '>' || kind == 'M') return 2;
  return 0;
}

// The length of the well-formed UTF-8 character at bytes[at] (sets *ch), or 0.
std::size_t utf8_length(const std::string& bytes, std::size_t at, char32_t* ch) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  std::size_t n;
  char32_t lowest;
  // C0 and C1 could only start overlong ASCII, and F5 upwards would exceed 10FFFF, so neither is
  // accepted as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, lowest = 0x80, *ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, lowest = 0x800, *ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, lowest = 0x10000, *ch = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which reads n - 1 bytes beyond the lead.
  if (at + n > bytes.size()) return 0;
  // Each continuation byte adds six bits: E2 94 80 gives 2, then 0x94, then 0x2500.
  for (std::size_t i = 1; i < n; i++) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    *ch = (*ch << 6) | (byte(at + i) & 0x3F);
  }
  bool surrogate = *ch >= 0xD800 && *ch <= 0xDFFF;
  // The lowest value catches overlong forms: E0 80 80 decodes to 0, below 0x800.
  if (*ch < lowest || *ch > 0x10FFFF || surrogate) return 0;
  return n;
}

}  // namespace

std::string first_foreign_output(const std::string& bytes, bool utf8) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[at]);
    if (b == kEsc) {
      std::size_t n = escape_length(bytes, at);
      if (n == 0) return describe(bytes, at, "escape sequence not the writer's own");
      at += n;
    } else if (b == '\r' || b == '\n' || b == '\b') {
      at++;
    } else if (b < 0x20 || b == 0x7F) {
      return describe(bytes, at, "control byte");
    } else if (b < 0x80) {
      at++;
    } else if (!utf8) {
      return describe(bytes, at, "byte beyond ASCII");
    } else {
      char32_t ch = 0;
      std::size_t n = utf8_length(bytes, at, &ch);
      if (n == 0) return describe(bytes, at, "malformed UTF-8");
      if (ch <= 0x9F) return describe(bytes, at, "C1 control");
      if (!std::iswprint(wint_t(ch))) return describe(bytes, at, "unprintable character");
      at += n;
    }
  }
  return "";
}

void output_check_self_test() {
  struct Case {
    const char* bytes;
    bool utf8;
    bool allowed;
  };
  // A hex escape swallows all hex digits after it, so \x1b followed by 7, 8, c or D is split into
  // two literals.
  const Case cases[] = {
      {"plain text\r\n\b", false, true},
      {"\x1b[?1049h\x1b[22;0;0t\x1b[1;1H\x1b[2J\x1b(B\x1b[m\x1b[38;5;15m\x1b[K", false, true},
      {"x\x1b[79b\x1b[5X\x1b[3@\x1b[2P\x1b)0\x1b(0q\x1b(B\x1b"
       "7\x1b"
       "8\x1b=\x1b>\x1bM",
       false, true},
      {"\xe2\x94\x80\xe2\x98\xba\xc2\xa0", true, true},  // box line, smiley, no-break space
      {"\x1b]0;title\x07", true, false},                 // OSC
      {"\x1bP1$r\x1b\\", true, false},                   // DCS
      {"\x1b[1 q", true, false},                         // CSI with an intermediate byte
      {"\x1b[>c", true, false},                          // CSI parameter outside the list
      {"\x1b[31", true, false},                          // unfinished CSI
      {"\x1b", true, false},
      {"\x1b"
       "c",
       true, false},  // full reset
      {"\x1b(A", true, false},
      {"\x1b"
       "D",
       true, false},  // index: never sent, so not allowed
      {"\x07", true, false},
      {"\t", true, false},
      {"\x0e", true, false},
      {"\x7f", true, false},
      {"\x9b"
       "31m",
       true, false},  // a raw C1 CSI
      {"\xc2\x9b"
       "31m",
       true, false},                  // C1 CSI as UTF-8
      {"\xc0\x80", true, false},      // overlong
      {"\xe2\x94", true, false},      // cut short
      {"\xed\xa0\x80", true, false},  // surrogate
      {"\xe2\x80\xa8", true, false},  // line separator
      {"\xc3\xa9", false, false},     // UTF-8 where only ASCII may go
  };
  // Printable means printable in a UTF-8 locale, whichever one the caller runs in.
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  // The old locale name was copied to a string because a later setlocale call may overwrite the
  // buffer it returned.
  FUZZ_CHECK(std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr);
  for (const Case& c : cases) {
    bool allowed = first_foreign_output(c.bytes, c.utf8).empty();
    if (allowed != c.allowed) std::fprintf(stderr, "misjudged: %s\n", c.bytes);
    FUZZ_CHECK(allowed == c.allowed);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}
