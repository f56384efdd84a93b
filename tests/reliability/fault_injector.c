/* fault_injector.c - makes chosen system calls of a program fail, for the
 * save's fault table. Loaded with LD_PRELOAD; it stands in front of the C
 * library's file calls that the save makes.
 *
 * Environment:
 *   TARVEK_FAULT_WITHIN  an absolute folder: only calls on paths below it,
 *                        and on descriptors opened from such paths, count.
 *   TARVEK_FAULTS        faults as "call:N:ERRNO[,call:N:ERRNO...]": the
 *                        Nth counted use of `call` fails with ERRNO (a name
 *                        such as EIO). A failing close() still closes.
 *   TARVEK_FAULT_LOG     a file that gets one line per counted call:
 *                        "call #N", so a test can list the calls a save makes.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

enum { kMaxDescriptors = 4096, kMaxCalls = 32 };

static const char* const kCalls[] = {"open",  "close",  "read",   "write",  "lseek",    "fstat",
                                     "stat",  "lstat",  "readlink", "fsync", "ftruncate", "fchmod",
                                     "fchown", "rename", "renameat2", "link",  "unlink",
                                     "listxattr", "getxattr", "fsetxattr", "fgetxattr", "fremovexattr"};
enum { kCallCount = sizeof kCalls / sizeof kCalls[0] };

static unsigned counts[kCallCount];
static unsigned char tracked[kMaxDescriptors];

static int callIndex(const char* name) {
    for (int i = 0; i < kCallCount; ++i)
        if (strcmp(kCalls[i], name) == 0) return i;
    return -1;
}

static int errnoNamed(const char* name) {
    static const struct {
        const char* name;
        int value;
    } known[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EPERM", EPERM},
                 {"EDQUOT", EDQUOT}, {"EINTR", EINTR},   {"EXDEV", EXDEV},   {"EBUSY", EBUSY},
                 {"EROFS", EROFS},   {"EEXIST", EEXIST}, {"ENOENT", ENOENT}, {"EFBIG", EFBIG},
                 {"ENOTSUP", ENOTSUP}};
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
        if (strcmp(known[i].name, name) == 0) return known[i].value;
    return EIO;
}

static int within(const char* path) {
    const char* folder = getenv("TARVEK_FAULT_WITHIN");
    if (folder == NULL || *folder == '\0' || path == NULL) return 0;
    return strncmp(path, folder, strlen(folder)) == 0;
}

static int isTracked(int fd) {
    return fd >= 0 && fd < kMaxDescriptors && tracked[fd];
}

static void track(int fd, int on) {
    if (fd >= 0 && fd < kMaxDescriptors) tracked[fd] = (unsigned char)on;
}

static void logCall(const char* name, unsigned number) {
    const char* log = getenv("TARVEK_FAULT_LOG");
    if (log == NULL || *log == '\0') return;
    static int (*realOpen)(const char*, int, ...);
    static ssize_t (*realWrite)(int, const void*, size_t);
    static int (*realClose)(int);
    if (!realOpen) {
        realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
        realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
        realClose = (int (*)(int))dlsym(RTLD_NEXT, "close");
    }
    char line[64];
    int length = snprintf(line, sizeof line, "%s #%u\n", name, number);
    int fd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (realWrite(fd, line, (size_t)length) < 0) { /* the log is best effort */
    }
    realClose(fd);
}

/* Counts one use of `name`; 0 to let it run, or the errno it fails with. */
static int counted(const char* name) {
    int index = callIndex(name);
    unsigned number = ++counts[index];
    logCall(name, number);
    const char* faults = getenv("TARVEK_FAULTS");
    if (faults == NULL) return 0;
    char copy[512];
    snprintf(copy, sizeof copy, "%s", faults);
    char* save = NULL;
    for (char* fault = strtok_r(copy, ",", &save); fault != NULL; fault = strtok_r(NULL, ",", &save)) {
        char call[32];
        unsigned nth = 0;
        char error[32];
        if (sscanf(fault, "%31[^:]:%u:%31s", call, &nth, error) == 3 && strcmp(call, name) == 0 && nth == number)
            return errnoNamed(error);
    }
    return 0;
}

/* The C library's own `name`, found once. */
#define REAL(name)                                  \
    static __typeof__(name)* real_##name;           \
    if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)
#define FAIL_IF_CHOSEN(name)            \
    do {                                \
        int injected = counted(name);   \
        if (injected != 0) {            \
            errno = injected;           \
            return -1;                  \
        }                               \
    } while (0)

int open(const char* path, int flags, ...) {
    REAL(open);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    if (!within(path)) return real_open(path, flags, mode);
    FAIL_IF_CHOSEN("open");
    int fd = real_open(path, flags, mode);
    track(fd, 1);
    return fd;
}

int close(int fd) {
    REAL(close);
    if (!isTracked(fd)) return real_close(fd);
    track(fd, 0);
    int injected = counted("close");
    int result = real_close(fd);
    if (injected != 0) {
        errno = injected;
        return -1;
    }
    return result;
}

ssize_t read(int fd, void* buffer, size_t size) {
    REAL(read);
    if (isTracked(fd)) FAIL_IF_CHOSEN("read");
    return real_read(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    REAL(write);
    if (isTracked(fd)) FAIL_IF_CHOSEN("write");
    return real_write(fd, buffer, size);
}

off_t lseek(int fd, off_t offset, int whence) {
    REAL(lseek);
    if (isTracked(fd)) FAIL_IF_CHOSEN("lseek");
    return real_lseek(fd, offset, whence);
}

int fstat(int fd, struct stat* info) {
    REAL(fstat);
    if (isTracked(fd)) FAIL_IF_CHOSEN("fstat");
    return real_fstat(fd, info);
}

int stat(const char* path, struct stat* info) {
    REAL(stat);
    if (within(path)) FAIL_IF_CHOSEN("stat");
    return real_stat(path, info);
}

int lstat(const char* path, struct stat* info) {
    REAL(lstat);
    if (within(path)) FAIL_IF_CHOSEN("lstat");
    return real_lstat(path, info);
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
    REAL(readlink);
    if (within(path)) FAIL_IF_CHOSEN("readlink");
    return real_readlink(path, buffer, size);
}

int fsync(int fd) {
    REAL(fsync);
    if (isTracked(fd)) FAIL_IF_CHOSEN("fsync");
    return real_fsync(fd);
}

int ftruncate(int fd, off_t length) {
    REAL(ftruncate);
    if (isTracked(fd)) FAIL_IF_CHOSEN("ftruncate");
    return real_ftruncate(fd, length);
}

int fchmod(int fd, mode_t mode) {
    REAL(fchmod);
    if (isTracked(fd)) FAIL_IF_CHOSEN("fchmod");
    return real_fchmod(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    REAL(fchown);
    if (isTracked(fd)) FAIL_IF_CHOSEN("fchown");
    return real_fchown(fd, owner, group);
}

int rename(const char* from, const char* to) {
    REAL(rename);
    if (within(from) || within(to)) FAIL_IF_CHOSEN("rename");
    return real_rename(from, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    REAL(renameat2);
    if (within(from) || within(to)) FAIL_IF_CHOSEN("renameat2");
    return real_renameat2(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
    REAL(link);
    if (within(from) || within(to)) FAIL_IF_CHOSEN("link");
    return real_link(from, to);
}

int unlink(const char* path) {
    REAL(unlink);
    if (within(path)) FAIL_IF_CHOSEN("unlink");
    return real_unlink(path);
}

ssize_t listxattr(const char* path, char* list, size_t size) {
    REAL(listxattr);
    if (within(path)) FAIL_IF_CHOSEN("listxattr");
    return real_listxattr(path, list, size);
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
    REAL(getxattr);
    if (within(path)) FAIL_IF_CHOSEN("getxattr");
    return real_getxattr(path, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    REAL(fsetxattr);
    if (isTracked(fd)) FAIL_IF_CHOSEN("fsetxattr");
    return real_fsetxattr(fd, name, value, size, flags);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    REAL(fgetxattr);
    if (isTracked(fd)) FAIL_IF_CHOSEN("fgetxattr");
    return real_fgetxattr(fd, name, value, size);
}

int fremovexattr(int fd, const char* name) {
    REAL(fremovexattr);
    if (isTracked(fd)) FAIL_IF_CHOSEN("fremovexattr");
    return real_fremovexattr(fd, name);
}
