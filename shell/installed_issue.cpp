// SPDX-License-Identifier: GPL-2.0-or-later
// Where `make install` put the bundled issue, fixed when the program is
// built: the reader names it when QUOX02.DAT is not in the current folder.
#include "shell/shell.h"

#ifndef QUOX2_INSTALLED_ISSUE_DIR
#define QUOX2_INSTALLED_ISSUE_DIR ""
#endif

const char* installed_issue_folder() {
  return QUOX2_INSTALLED_ISSUE_DIR;
}
