// What the end-to-end test files share to state their cases: a case prints
// by its name in failure messages, and a shell script can be the program
// run. Included into each file's own unnamed namespace of e2e.
#pragma once

#include <sys/stat.h>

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

// What a terminal shows of a run that finds no QUOX02.DAT: the message, the
// line end that gives the prompt its own line, and where an installed issue
// is, when `installed_dir` (the reader's own) holds one.
inline std::string missing_file_output(
    const std::string& installed_dir = QUOX2_INSTALLED_ISSUE_DIR) {
  std::string out = "error! enable to open QUOX02.DAT.\r\n";
  struct stat there;
  if (stat((installed_dir + "/QUOX02.DAT").c_str(), &there) == 0 && S_ISREG(there.st_mode))
    out += "quox2: the installed issue is in " + installed_dir + "; to read it: cd " +
           installed_dir + " && quox2\r\n";
  return out;
}

inline StartOptions shell(const std::string& script) {
  StartOptions o;
  o.argv = {"/bin/sh", "-c", script, "sh"};
  return o;
}

}  // namespace
}  // namespace e2e
