// What the end-to-end test files share to state their cases: a case prints
// by its name in failure messages, and a shell script can be the program
// run. Included into each file's own unnamed namespace of e2e.
#pragma once

#include <ostream>
#include <string>

#include "tests/e2e/vterm_session.h"

namespace e2e {
namespace {

template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

inline StartOptions shell(const std::string& script) {
  StartOptions o;
  o.argv = {"/bin/sh", "-c", script, "sh"};
  return o;
}

}  // namespace
}  // namespace e2e
