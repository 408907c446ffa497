// SPDX-License-Identifier: GPL-2.0-or-later
// quox2: a full-screen reader for issue #2 of the quoxmerindal magazine.
#include "shell/shell.h"

int main(int argc, char* argv[]) {
  return quox2_main(argc, argv);
}
