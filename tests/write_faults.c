/* Rewrites of the real program made to fail, for the tests that judge what
 * a page says when a file cannot be written.  Preloaded into the program
 * (LD_PRELOAD, tests/kal_write_faults.hpp): the file that the environment
 * variable KAL_WRITE_FAULTS names lists names, one a line; creating a
 * rewrite's temporary file whose name begins with a listed name and holds
 * ".tmp" after it ("Towary.dat" makes "dat/Towary.dat.c7.tmp4711" fail,
 * "sess" every session file's) fails with EIO, as a disk that cannot take
 * the file would.  The list is read at every such creation, so that a test
 * changes it between two requests.  Nothing else changes. */
#define _GNU_SOURCE
#undef _FORTIFY_SOURCE /* the wrappers below are the functions themselves */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Whether the creation of path is to fail. */
static int listed(const char* path) {
  const char* control = getenv("KAL_WRITE_FAULTS");
  if (!control || !*control || !path) return 0;
  const char* slash = strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  if (!strstr(base, ".tmp")) return 0;
  char list[8192];
  const int fd = (int)syscall(SYS_openat, AT_FDCWD, control, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, list, sizeof list - 1);
  close(fd);
  if (n <= 0) return 0;
  list[n] = 0;
  for (char* line = strtok(list, "\r\n"); line; line = strtok(NULL, "\r\n")) {
    const size_t len = strlen(line);
    if (len > 0 && strncmp(base, line, len) == 0 && strstr(base + len, ".tmp")) return 1;
  }
  return 0;
}

/* The mode of a call that creates, from its variable arguments. */
#define MODE_OF(flags, last, mode)                 \
  do {                                             \
    if ((flags) & (O_CREAT | O_TMPFILE)) {         \
      va_list ap;                                  \
      va_start(ap, last);                          \
      (mode) = va_arg(ap, int);                    \
      va_end(ap);                                  \
    }                                              \
  } while (0)

#define OPEN_LIKE(name)                                                   \
  int name(const char* path, int flags, ...) {                            \
    int mode = 0;                                                         \
    MODE_OF(flags, flags, mode);                                          \
    if ((flags & O_CREAT) && listed(path)) {                              \
      errno = EIO;                                                        \
      return -1;                                                          \
    }                                                                     \
    static int (*next)(const char*, int, ...);                            \
    if (!next) next = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #name); \
    return next(path, flags, mode);                                       \
  }

#define OPENAT_LIKE(name)                                                      \
  int name(int dir, const char* path, int flags, ...) {                        \
    int mode = 0;                                                              \
    MODE_OF(flags, flags, mode);                                               \
    if ((flags & O_CREAT) && listed(path)) {                                   \
      errno = EIO;                                                             \
      return -1;                                                               \
    }                                                                          \
    static int (*next)(int, const char*, int, ...);                            \
    if (!next) next = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, #name); \
    return next(dir, path, flags, mode);                                       \
  }

OPEN_LIKE(open)
OPEN_LIKE(open64)
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)
