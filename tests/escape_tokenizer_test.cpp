// SPDX-License-Identifier: GPL-2.0-or-later
// The escape tokenizer the emulator and the output checks read with: each
// form comes out whole with its parts, and the same however the bytes are cut.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/escapes.h"

namespace {

using testkit::EscapeToken;
using testkit::EscapeTokenizer;
using Kind = EscapeToken::Kind;

// Each token as text: kind, then its parts; text runs joined, as cutting splits them.
std::vector<std::string> tokens_of(const std::vector<std::string>& pieces, bool* pending) {
  // One tokenizer takes all the pieces, so a sequence begun in one piece can end in the next; a
  // new one per piece would lose what the cut left open.
  EscapeTokenizer tokenizer;
  std::vector<std::string> out;
  for (const std::string& piece : pieces)
    tokenizer.feed(piece, [&](const EscapeToken& t) {
      // Indexed by the kind's number, so these names must stand in the order of the Kind
      // enumerators.
      static const char* const kNames[] = {"text", "control", "csi", "esc", "string"};
      std::string text = std::string(kNames[int(t.kind)]) + ":" + std::string(t.bytes);
      // A final of 0 means the sequence never got its last byte; it shows as an empty "f=", as for
      // a CSI cut off by another escape.
      if (t.kind == Kind::kCsi || t.kind == Kind::kEscape)
        text += " p=" + std::string(t.params) + " i=" + std::string(t.intermediates) +
                " f=" + (t.final != 0 ? std::string(1, t.final) : "");
      if (t.malformed) text += " malformed";
      if (t.interrupted) text += " interrupted";
      // Text cut in two arrives as two tokens: "ab" cut after "a" would give "text:a" and
      // "text:b". Adding the second's bytes to the first gives "text:ab" again, so one expected
      // list serves every cut.
      if (t.kind == Kind::kText && !out.empty() && out.back().rfind("text:", 0) == 0)
        out.back() += t.bytes;
      else
        out.push_back(text);
    });
  *pending = tokenizer.pending();
  return out;
}

// pending tells whether a sequence is still unfinished after the last byte.
struct TokenCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> tokens;
  bool pending;
};

// GoogleTest finds this by argument type and names a failing case with it, rather than dumping its
// raw bytes.
void PrintTo(const TokenCase& c, std::ostream* os) {
  *os << c.name;
}

class Tokenizer : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokenizer, GivesTheFormsWholeHoweverTheBytesAreCut) {
  const TokenCase& c = GetParam();
  bool pending = false;
  EXPECT_EQ(tokens_of({c.bytes}, &pending), c.tokens);
  EXPECT_EQ(pending, c.pending);
  // Both pieces are non-empty: the six bytes of "repeat" are cut at 1 to 5. Each call overwrites
  // pending, so it is checked anew after every cut.
  for (size_t cut = 1; cut < c.bytes.size(); cut++) {
    EXPECT_EQ(tokens_of({c.bytes.substr(0, cut), c.bytes.substr(cut)}, &pending), c.tokens)
        << "cut at " << cut;
    EXPECT_EQ(pending, c.pending) << "cut at " << cut;
  }
}

// Some literals are split because a hex escape takes every hex digit after it: "\x7f" followed
// directly by c would read as one number. A control inside a CSI is expected first, and the CSI's
// bytes then come without it. An unfinished sequence gives no token and shows only in pending.
INSTANTIATE_TEST_SUITE_P(
    Escapes, Tokenizer,
    testing::Values(TokenCase{"text_and_controls",
                              "ab\r\n\x7f"
                              "c",
                              {"text:ab", "control:\r", "control:\n", "control:\x7f", "text:c"},
                              false},
                    TokenCase{
                        "csi_parts", "\x1b[?25;1 q", {"csi:\x1b[?25;1 q p=?25;1 i=  f=q"}, false},
                    TokenCase{"repeat", "x\x1b[79b", {"text:x", "csi:\x1b[79b p=79 i= f=b"}, false},
                    TokenCase{"charset_and_cursor_save",
                              "\x1b(B\x1b"
                              "7",
                              {"esc:\x1b(B p= i=( f=B",
                               "esc:\x1b"
                               "7 p= i= f=7"},
                              false},
                    TokenCase{"osc_to_bel_and_st",
                              "\x1b]0;t\a\x1bP1$r\x1b\\",
                              {"string:\x1b]0;t\a", "string:\x1bP1$r\x1b\\"},
                              false},
                    TokenCase{"control_inside_csi",
                              "\x1b[3\r1m",
                              {"control:\r", "csi:\x1b[31m p=31 i= f=m interrupted"},
                              false},
                    TokenCase{"parameter_after_intermediate",
                              "\x1b[1 2m",
                              {"csi:\x1b[1 2m p=1 i= 2 f=m malformed"},
                              false},
                    TokenCase{"escape_cuts_a_csi_off",
                              "\x1b[3\x1b[m",
                              {"csi:\x1b[3 p=3 i= f= malformed", "csi:\x1b[m p= i= f=m"},
                              false},
                    TokenCase{"utf8_is_text", "\xe2\x94\x80\xc3", {"text:\xe2\x94\x80\xc3"}, false},
                    TokenCase{"unfinished", "a\x1b[31", {"text:a"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The BEL goes with the string it ends, while CR and LF stay. The unfinished CSI at the end leaves
// nothing behind either.
TEST(StripEscapes, LeavesTextAndControlsOnly) {
  EXPECT_EQ(testkit::strip_escapes("\x1b[1mA\x1b]0;t\a\r\nB\x1b(B\x1b[4"), "A\r\nB");
}

}  // namespace
