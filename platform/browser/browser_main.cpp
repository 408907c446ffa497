// The page's entry: the reader's own main, then the last screen shown and
// the page told that the program ended, so it can offer to start again.
#include <emscripten.h>

#include "platform/console/device.h"
#include "shell/shell.h"

// clang-format off
EM_JS(void, page_exited, (int status), { Module.quox2Page.exited(status); });
// clang-format on

int main(int argc, char* argv[]) {
  int status = quox2_main(argc, argv);
  device_present();
  page_exited(status);
  return status;
}
