// SPDX-License-Identifier: GPL-2.0-or-later
// The allow-list of quox2's output, read with the escape tokenizer the
// emulator uses: the screen writer's alone, and a whole run's beside an
// ordinary run's; and its own test.
#include "testing/output_check.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <set>

#include "testing/escapes.h"
#include "testing/pending_wrap.h"

namespace testkit {
namespace {

using Kind = EscapeToken::Kind;

const char* const kCsiFinals = "mHJKhldGrtXb@PLMABCDST";

std::string describe(std::string_view bytes, std::size_t at, const char* what) {
  std::string near;
  for (std::size_t i = at; i < bytes.size() && i < at + 12; i++) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(bytes[i]));
    near += hex;
  }
  return std::string(what) + " at byte " + std::to_string(at) + ": " + near;
}

// One of the writer's own escape sequences.
bool allowed_escape(const EscapeToken& t) {
  if (t.malformed || t.interrupted) return false;
  if (t.kind == Kind::kCsi)
    return t.intermediates.empty() && t.params.find_first_not_of("0123456789;?") == t.params.npos &&
           std::strchr(kCsiFinals, t.final) != nullptr;
  if (t.kind != Kind::kEscape) return false;
  if (t.intermediates == "(") return t.final == 'B' || t.final == '0';
  if (t.intermediates == ")") return t.final == '0';
  return t.intermediates.empty() && std::strchr("78=>M", t.final) != nullptr;
}

// A sequence that changes the terminal itself rather than what it shows:
// a mode set or reset, a window operation, anything private.
bool changes_the_terminal(const EscapeToken& t) {
  return t.kind == Kind::kCsi && (t.final == 'h' || t.final == 'l' || t.final == 't' ||
                                  (!t.params.empty() && t.params[0] == '?'));
}

// A sequence reduced to its form: each run of digits one '#', except in
// private modes, which stay as they are.
std::string form_of(const EscapeToken& t) {
  std::string_view seq = t.bytes.substr(1);
  if (t.kind == Kind::kCsi && !t.params.empty() && t.params[0] == '?') return std::string(seq);
  std::string form;
  for (char c : seq) {
    if (c >= '0' && c <= '9') {
      if (form.empty() || form.back() != '#') form += '#';
    } else {
      form += c;
    }
  }
  return form;
}

// The length of the well-formed UTF-8 character at bytes[at] (sets *ch), or 0.
std::size_t utf8_length(std::string_view bytes, std::size_t at, char32_t* ch) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  std::size_t n;
  char32_t lowest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, lowest = 0x80, *ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, lowest = 0x800, *ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, lowest = 0x10000, *ch = lead & 0x07;
  } else {
    return 0;
  }
  if (at + n > bytes.size()) return 0;
  for (std::size_t i = 1; i < n; i++) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    *ch = (*ch << 6) | (byte(at + i) & 0x3F);
  }
  bool surrogate = *ch >= 0xD800 && *ch <= 0xDFFF;
  if (*ch < lowest || *ch > 0x10FFFF || surrogate) return 0;
  return n;
}

// iswprint for the Basic Multilingual Plane, asked of the C library once a
// character in one locale: a frame repeats the same few hundred characters
// thousands of times. Forgotten when in_utf8_locale() changes the locale.
unsigned char known[0x10000];  // 0 not asked yet, 1 not printable, 2 printable

bool printable(char32_t ch) {
  if (ch > 0xFFFF) return std::iswprint(wint_t(ch));
  if (known[ch] == 0) known[ch] = std::iswprint(wint_t(ch)) ? 2 : 1;
  return known[ch] == 2;
}

// Runs `judge` with LC_CTYPE a UTF-8 locale, then gives the caller's back.
template <typename Judge>
std::string in_utf8_locale(Judge&& judge) {
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) return "no C.UTF-8 locale to judge text in";
  std::memset(known, 0, sizeof known);
  std::string judged = judge();
  std::setlocale(LC_CTYPE, saved.c_str());
  std::memset(known, 0, sizeof known);
  return judged;
}

// What an ordinary run sent, by kind.
struct OwnOutput {
  std::set<std::string> forms;    // escape sequences, by form_of()
  std::set<std::string> strings;  // OSC, DCS and the others, whole
  std::set<char> controls;
};

OwnOutput learn(std::string_view own) {
  OwnOutput learnt;
  EscapeTokenizer tokens;
  tokens.feed(own, [&](const EscapeToken& t) {
    if (t.kind == Kind::kControl) learnt.controls.insert(t.final);
    if (t.malformed || t.interrupted) return;
    if (t.kind == Kind::kString) learnt.strings.insert(std::string(t.bytes));
    if (t.kind == Kind::kCsi || t.kind == Kind::kEscape) learnt.forms.insert(form_of(t));
  });
  return learnt;
}

// The first of `bytes` that the writer alone (`own` null) or a run beside
// `own` may not send, described; "" when there is none.
std::string first_foreign(std::string_view bytes, bool utf8, const OwnOutput* own) {
  std::string found;
  EscapeTokenizer tokens;
  tokens.feed(bytes, [&](const EscapeToken& t) {
    if (!found.empty()) return;
    std::size_t start = t.end - t.bytes.size();  // where the token began, for a message
    switch (t.kind) {
      case Kind::kControl: {
        bool writers = t.final == '\r' || t.final == '\n' || t.final == '\b';
        bool runs = own != nullptr && (t.final == '\a' || own->controls.count(t.final) > 0);
        if (t.interrupted || !(writers || runs)) found = describe(bytes, start, "control byte");
        return;
      }
      case Kind::kText:
        for (std::size_t at = start; at < t.end && found.empty();) {
          unsigned char b = static_cast<unsigned char>(bytes[at]);
          if (b < 0x80) {
            at++;
          } else if (!utf8) {
            found = describe(bytes, at, "byte beyond ASCII");
          } else {
            char32_t ch = 0;
            std::size_t n = utf8_length(bytes, at, &ch);
            if (n == 0 || at + n > t.end) {
              found = describe(bytes, at, "malformed UTF-8");
            } else if (ch <= 0x9F) {
              found = describe(bytes, at, "C1 control");
            } else if (!printable(ch)) {
              found = describe(bytes, at, "unprintable character");
            }
            at += n;
          }
        }
        return;
      default: {
        bool allowed;
        if (t.malformed || t.interrupted) {
          allowed = false;
        } else if (t.kind == Kind::kString) {
          allowed = own != nullptr && own->strings.count(std::string(t.bytes)) > 0;
        } else if (own != nullptr && own->forms.count(form_of(t)) > 0) {
          allowed = true;
        } else {
          allowed = allowed_escape(t) && !(own != nullptr && changes_the_terminal(t));
        }
        if (!allowed) {
          std::size_t at = bytes.rfind('\x1b', t.end - 1);
          found = describe(bytes, at == bytes.npos ? 0 : at,
                           own != nullptr ? "escape sequence not the program's own"
                                          : "escape sequence not the writer's own");
        }
        return;
      }
    }
  });
  if (found.empty() && tokens.pending())
    found = describe(bytes, bytes.rfind('\x1b'), "escape sequence not finished");
  return found;
}

// Bytes as C would write them, for a message about a case.
std::string visible(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += char(b);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

std::unique_ptr<PendingWrapWatch> wrap_watch;

}  // namespace

std::string first_foreign_output(std::string_view bytes, bool utf8) {
  return first_foreign(bytes, utf8, nullptr);
}

std::string first_foreign_run_output(std::string_view own, std::string_view log, bool utf8) {
  OwnOutput learnt = learn(own);
  return in_utf8_locale([&] { return first_foreign(log, utf8, &learnt); });
}

void wrap_rule_start(int cols) {
  wrap_watch = std::make_unique<PendingWrapWatch>(cols);
}

std::string wrap_rule_broken(std::string_view bytes) {
  return wrap_watch->feed(bytes);
}

std::string output_check_self_test() {
  std::string misjudged;
  // The writer's output alone.
  struct Case {
    const char* bytes;
    bool utf8;
    bool allowed;
  };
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
  misjudged += in_utf8_locale([&] {
    std::string wrong;
    for (const Case& c : cases)
      if (first_foreign_output(c.bytes, c.utf8).empty() != c.allowed)
        wrong += "the writer's output: " + visible(c.bytes) + "\n";
    return wrong;
  });
  // A whole run's output: what an ordinary run sent, then more.
  const std::string own =
      "\x1b[?1049h\x1b[22;0;0t\x1b[?69$p\x1b[c\x1b[1;1Hx\x1b[0m\x1b(0q\x1b(B\x1b[?1049l";
  struct RunCase {
    const char* more;
    bool utf8;
    bool allowed;
  };
  const RunCase run_cases[] = {
      {"\x1b[5;7Habc\x1b[38;5;231m\x1b[3X", true, true},  // cursor and colours
      {"\xe2\x94\x80\xc2\xa2", true, true},               // UTF-8 text
      {"\a\a", true, true},                               // the bell, which the program rings
      {"\x1b[?69$p\x1b[c", true, true},                   // the ordinary run's own queries
      {"\x1b[23;0;0t", true, true},                       // a window operation of its form
      {"\x1b]0;t\a", true, false},                        // OSC: a title, ended by BEL
      {"\x1b]2;t\x1b\\", true, false},                    // ... and by ST
      {"\x1b]8;;http://x/\x1b\\", true, false},           // a hyperlink
      {"\x1b]52;c;eA==\a", true, false},                  // the clipboard
      {"\x1bP$q\"p\x1b\\", true, false},                  // DCS
      {"\x1b[21t", true, false},                          // the title reported
      {"\x1b[?5h", true, false},                          // reverse video
      {"\x1b[?70$p", true, false},                        // a query of another mode
      {"\x1b[4h", true, false},                           // insert mode
      {"\x1b"
       "c",
       true, false},               // full reset
      {"\x1b[!p", true, false},    // soft reset
      {"\xc2\x9b", true, false},   // C1 CSI as UTF-8
      {"\x9b", true, false},       // a raw C1 CSI
      {"x\x9dy", true, false},     // a raw C1 OSC
      {"\x0e", true, false},       // shift out
      {"\xc3\xa9", false, false},  // UTF-8 where only ASCII may go
      {"\x1b[2", true, false},     // cut short at the end
  };
  for (const RunCase& c : run_cases)
    if (first_foreign_run_output(own, own + c.more, c.utf8).empty() != c.allowed)
      misjudged += "a run's output: " + visible(c.more) + "\n";
  // The last column's rule, on a terminal 80 wide; the second frame goes on
  // from where the first left the cursor.
  const struct {
    const char *frame, *then;
    bool kept;
  } wrap_cases[] = {
      {"\x1b[3;80Hx\x1b[79Gy", "", true},
      {"\x1b[3;80Hx\ry\n", "", true},
      {"\x1b[3;79Hx\by", "", true},  // column 79: no wrap waits
      {"\x1b[3;80Hx\x1b[4;1H\b", "", true},
      {"\x1b[3;78Hxyz\x1b"
       "8\b",
       "", true},
      {"\x1b[3;80Hx\by", "", false},
      {"\x1b[3;78H\xe2\x94\x82\x1b[C\xe2\x94\x82\n\b", "", false},
      {"\x1b[3;80Hx\x1b[2D", "", false},
      {"\x1b[3;70Hx\x1b[9Cy\x1b[C", "", false},
      {"\x1b[3;80Hx\x1b[5dy\x1b[1a", "", false},
      {"\x1b[3;80Hx", "\b", false},
  };
  for (const auto& c : wrap_cases) {
    wrap_rule_start(80);
    bool kept = wrap_rule_broken(c.frame).empty() && wrap_rule_broken(c.then).empty();
    if (kept != c.kept) misjudged += "the last column: " + visible(c.frame) + "\n";
  }
  return misjudged;
}

}  // namespace testkit
