// SPDX-License-Identifier: GPL-2.0-or-later
// What the routines ask of the system besides the screen: the data file and
// memory for one use. The same in every port: the page has a file system of
// its own (the bundled issue, or the one chosen) under the same calls.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/console/console.h"

// Non-blocking, so that opening a FIFO does not wait for a writer; the kind
// is then told from the descriptor itself, so it cannot change between the
// look and the open.
FILE* console_open_file(const char* name) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "r");
  if (file == nullptr) close(fd);
  return file;
}

// A hole in a sparse file reads as zeros the kernel has to hand over one
// by one: where the file system knows its holes, they are stepped over.
uint64_t console_skip_hole(FILE* file) {
#ifndef SEEK_DATA
  (void)file;
  return 0;  // holes are not known here (the page's own file system)
#else
  int fd = fileno(file);
  off_t here = ftello(file);
  struct stat st;
  if (here < 0 || fstat(fd, &st) != 0) return 0;
  off_t data = lseek(fd, here, SEEK_DATA);
  if (data < 0 && errno == ENXIO) data = st.st_size;  // a hole to the end
  if (data <= here || fseeko(file, data, SEEK_SET) != 0) {
    fseeko(file, here, SEEK_SET);
    return 0;
  }
  return uint64_t(data - here);
#endif
}

void* console_map(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void console_unmap(void* memory, std::size_t bytes) {
  if (memory != nullptr) munmap(memory, bytes);
}

bool console_is_file(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool console_same_file(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
