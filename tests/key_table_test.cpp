// SPDX-License-Identifier: GPL-2.0-or-later
// The key table the page's key map is written from, against the terminal's
// input decoder: a key and its modifiers give the same PC key code in the
// page as in a terminal.
#include "platform/browser/key_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/terminal/decoder/input_decoder.h"

namespace {

// The modifier held with a key; table_code() turns it into the matching field of a PcKey.
enum Column { PLAIN, SHIFT, CTRL, ALT };

// Returns a pointer into the table itself, or null when no row has that code. Of two rows with one
// code it would find only the first, which NamesEachKeyOnce rules out.
const PcKey* row_of(const char* code) {
  for (const PcKey& key : pc_key_table)
    if (std::strcmp(key.code, code) == 0) return &key;
  return nullptr;
}

uint16_t table_code(const PcKey& key, Column column) {
  switch (column) {
    case PLAIN:
      return key.plain;
    case SHIFT:
      return key.shift;
    case CTRL:
      return key.ctrl;
    case ALT:
      return key.alt;
  }
  return 0;
}

// The bytes must decode as exactly one key: a wrong length fails the running test but does not
// stop it. An event of another kind gives 0.
uint16_t terminal_code(const std::string& bytes) {
  DecoderSettings settings;
  InputEvent ev{};
  std::size_t used = decode_input(settings, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), true, &ev);
  EXPECT_EQ(used, bytes.size()) << "one key in " << bytes.size() << " bytes";
  return ev.kind == INPUT_KEY ? ev.key : 0;
}

struct Case {
  const char* code;
  Column column;
  const char* bytes;  // what xterm sends for it
};

// In the CSI sequences the modifier parameter is 1 plus Shift 1, Alt 2 or Ctrl 4, so Ctrl+F5 is
// 15;5. Digit2 splits its literal because \x1b2 would be read as one hex escape.
const Case kCases[] = {
    {"Escape", PLAIN, "\x1b"},
    {"Enter", PLAIN, "\r"},
    {"Tab", PLAIN, "\t"},
    {"Tab", SHIFT, "\x1b[Z"},
    {"Backspace", PLAIN, "\x7f"},
    {"KeyA", PLAIN, "a"},
    {"KeyA", SHIFT, "A"},
    {"KeyA", CTRL, "\x01"},
    {"KeyX", ALT, "\x1bx"},
    {"Digit2", ALT,
     "\x1b"
     "2"},
    {"Space", PLAIN, " "},
    {"Slash", SHIFT, "?"},
    {"F1", PLAIN, "\x1bOP"},
    {"F1", SHIFT, "\x1b[1;2P"},
    {"F1", CTRL, "\x1b[1;5P"},
    {"F1", ALT, "\x1b[1;3P"},
    {"F5", PLAIN, "\x1b[15~"},
    {"F5", CTRL, "\x1b[15;5~"},
    {"F10", SHIFT, "\x1b[21;2~"},
    {"F11", PLAIN, "\x1b[23~"},
    {"F12", ALT, "\x1b[24;3~"},
    {"ArrowUp", PLAIN, "\x1b[A"},
    {"ArrowUp", CTRL, "\x1b[1;5A"},
    {"ArrowLeft", ALT, "\x1b[1;3D"},
    {"Home", PLAIN, "\x1b[H"},
    {"Home", CTRL, "\x1b[1;5H"},
    {"End", ALT, "\x1b[1;3F"},
    {"PageUp", CTRL, "\x1b[5;5~"},
    {"PageDown", ALT, "\x1b[6;3~"},
    {"Insert", PLAIN, "\x1b[2~"},
    {"Delete", CTRL, "\x1b[3;5~"},
};

TEST(KeyTable, GivesTheCodesTheTerminalGives) {
  for (const Case& c : kCases) {
    const PcKey* key = row_of(c.code);
    // Ends the test on a missing row, since the next step dereferences key.
    ASSERT_NE(key, nullptr) << c.code;
    EXPECT_EQ(table_code(*key, c.column), terminal_code(c.bytes))
        << c.code << " column " << int(c.column);
  }
}

TEST(KeyTable, NamesEachKeyOnce) {
  std::set<std::string> seen;
  // insert() gives false in second for a code already seen.
  for (const PcKey& key : pc_key_table) EXPECT_TRUE(seen.insert(key.code).second) << key.code;
}

}  // namespace
