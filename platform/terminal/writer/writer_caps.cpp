// SPDX-License-Identifier: GPL-2.0-or-later
// Capability formatting: terminfo's parameter strings with their numbers.
// The simple ANSI forms are formatted here without allocating; anything
// else goes to terminfo's own interpreter (term.h only lends tiparm, which
// formats a string and touches no terminal).
#include <term.h>

#include "platform/terminal/writer/writer_internal.h"

namespace screen_writer {

void append_number(Seq& out, int n) {
  char digits[12];
  int length = 0;
  unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
  do {
    digits[length++] = char('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (n < 0) out.add('-');
  while (length > 0) out.add(digits[--length]);
}

// The parameter strings of ANSI terminals are literal bytes, %i and %pN%d:
// those are made ready here (the cursor moves once per terminal, as they
// are written for nearly every cell) and formatted without terminfo;
// anything else is left to terminfo's own interpreter.
MoveCode move_code(const std::string& format) {
  MoveCode code;
  int length = 0;
  for (std::size_t i = 0; i < format.size(); i++) {
    if (length >= int(sizeof code.code)) return MoveCode{};
    if (format[i] == '\x01' || format[i] == '\x02') return MoveCode{};
    if (format[i] != '%') {
      code.code[length++] = format[i];
      code.literal++;
    } else if (format.compare(i, 2, "%i") == 0) {
      code.add = 1;
      i += 1;
    } else if (format.compare(i, 5, "%p1%d") == 0 || format.compare(i, 5, "%p2%d") == 0) {
      bool first = format[i + 2] == '1';
      code.code[length++] = first ? '\x01' : '\x02';
      code.uses[first ? 0 : 1]++;
      i += 4;
    } else {
      return MoveCode{};
    }
  }
  code.length = format.empty() ? -1 : length;
  return code;
}

Seq formatted(const MoveCode& code, int a, int b) {
  Seq out;
  for (int i = 0; i < code.length; i++) {
    char byte = code.code[i];
    if (byte == '\x01' || byte == '\x02') {
      append_number(out, (byte == '\x01' ? a : b) + code.add);
    } else {
      out.add(byte);
    }
  }
  return out;
}

int number_length(int n) {
  int length = n < 0 ? 2 : 1;
  for (unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n); u >= 10; u /= 10) length++;
  return length;
}

int formatted_length(const MoveCode& code, int a, int b) {
  return code.literal + code.uses[0] * number_length(a + code.add) +
         code.uses[1] * number_length(b + code.add);
}

Seq with_seq(const std::string& format, int a, int b) {
  Seq out;
  if (format.empty()) return out;
  MoveCode code = move_code(format);
  if (code.length >= 0) return formatted(code, a, b);
  const char* s = tiparm(format.c_str(), a, b);
  if (s != nullptr) out.add(s, std::strlen(s));
  return out;
}

// The same for a string made ready by move_code.
Seq with_code(const MoveCode& code, const std::string& format, int a, int b) {
  return code.length >= 0 ? formatted(code, a, b) : with_seq(format, a, b);
}

std::string with(const std::string& format, int a, int b) {
  Seq s = with_seq(format, a, b);
  if (!s.overflow) return std::string(s.data, std::size_t(s.length));
  const char* t = tiparm(format.c_str(), a, b);  // long, but the terminal's own
  return t ? t : "";
}

}  // namespace screen_writer
