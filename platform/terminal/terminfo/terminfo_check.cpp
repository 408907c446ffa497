// SPDX-License-Identifier: GPL-2.0-or-later
// The terminfo parameter language, walked once from left to right. Both
// branches of a conditional are walked as if both ran, so the stack counted
// here is never smaller than the one the interpreter itself assumes when it
// decides how many arguments to read.
#include "platform/terminal/terminfo/terminfo.h"

namespace {

const int kStackSize = 20;    // the interpreter's own stack
const int kMostDigits = 3;    // in a width or a precision
const int kMostConstant = 9;  // digits of a %{nn}: it stays within an int

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool terminfo_params_safe(const std::string& cap, int params) {
  if (params < 1 || params > 9) return false;
  int depth = 0;         // values on the stack
  int nesting = 0;       // open %? ... %;
  bool divisor = false;  // the value on top is a constant of at least 1
  std::size_t n = cap.size();
  for (std::size_t i = 0; i < n; i++) {
    char c = cap[i];
    if (c == '\0') return false;  // the interpreter would stop there
    if (c != '%') continue;
    if (++i >= n) return false;
    c = cap[i];
    bool top_is_divisor = false;

    // %[[:]flags][width[.precision]][doxXc]
    std::size_t start = i;
    bool colon = false;
    if (c == ':') {
      colon = true;
      c = ++i < n ? cap[i] : '\0';
    }
    while (c == '#' || c == ' ' || (colon && c == '-')) c = ++i < n ? cap[i] : '\0';
    int digits = 0;
    while (is_digit(c) && ++digits <= kMostDigits) c = ++i < n ? cap[i] : '\0';
    if (digits > kMostDigits) return false;
    if (c == '.') {
      c = ++i < n ? cap[i] : '\0';
      digits = 0;
      while (is_digit(c) && ++digits <= kMostDigits) c = ++i < n ? cap[i] : '\0';
      if (digits > kMostDigits) return false;
    }
    bool formatted = i != start;
    if (i >= n) return false;

    switch (c) {
      case 'd':
      case 'o':
      case 'x':
      case 'X':
      case 'c':
        if (depth < 1) return false;
        depth--;
        break;
      default:
        if (formatted) return false;  // flags or a width before anything else
        switch (c) {
          case '%':
            break;
          case 'p':
            if (i + 1 >= n || cap[i + 1] < '1' || cap[i + 1] > '0' + params) return false;
            i++;
            depth++;
            break;
          case 'P':
            if (i + 1 >= n || !is_letter(cap[i + 1]) || depth < 1) return false;
            i++;
            depth--;
            break;
          case 'g':
            if (i + 1 >= n || !is_letter(cap[i + 1])) return false;
            i++;
            depth++;
            break;
          case '\'':
            // One character and the closing quote; a character code is at least 1.
            if (i + 2 >= n || cap[i + 1] == '\0' || cap[i + 2] != '\'') return false;
            i += 2;
            depth++;
            top_is_divisor = true;
            break;
          case '{': {
            std::size_t first = i + 1, end = first;
            while (end < n && is_digit(cap[end])) end++;
            if (end == first || end - first > kMostConstant || end >= n || cap[end] != '}')
              return false;
            for (std::size_t d = first; d < end; d++) top_is_divisor |= cap[d] != '0';
            i = end;
            depth++;
            break;
          }
          case '/':
          case 'm':
            // Only by a positive constant: a value of -1 would trap on the
            // smallest int, and the interpreter's guard is for 0 alone.
            if (!divisor || depth < 2) return false;
            depth--;
            break;
          case '+':
          case '-':
          case '*':
          case '&':
          case '|':
          case '^':
          case '=':
          case '<':
          case '>':
          case 'A':
          case 'O':
            if (depth < 2) return false;
            depth--;
            break;
          case '!':
          case '~':
            if (depth < 1) return false;
            break;
          case 'i':
            break;
          case '?':
            nesting++;
            break;
          case 't':
            if (nesting == 0 || depth < 1) return false;
            depth--;
            break;
          case 'e':
            if (nesting == 0) return false;
            break;
          case ';':
            if (nesting == 0) return false;
            nesting--;
            break;
          default:  // %s and %l among them: a parameter read as a string
            return false;
        }
    }
    if (depth > kStackSize) return false;
    divisor = top_is_divisor;
  }
  return nesting == 0;
}
