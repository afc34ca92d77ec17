// enosys: runs a program so that, for it and everything it starts, the system calls listed below
// answer ENOSYS ("not implemented").
//
// Why: this proot (Debian's 5.1.0) passes path-taking system calls newer than itself to the kernel
// untranslated, so the kernel would look a guest path up on the host. qemu, which runs an
// emulated console's calls through the host's C library, meets them at every access() of the
// console: the C library tries faccessat2 first. Answered ENOSYS, the C library and qemu fall
// back to the older calls (faccessat, newfstatat), which proot translates.
//
// Usage: enosys PROGRAM [ARGUMENT...]
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
#define THIS_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define THIS_ARCH AUDIT_ARCH_AARCH64
#else
#error "enosys: no audit architecture known for this processor"
#endif

#ifndef __NR_faccessat2
#define __NR_faccessat2 439
#endif

#define ANSWER_ENOSYS(nr) \
  BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 1), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS)

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: enosys PROGRAM [ARGUMENT...]\n");
    return 127;
  }
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, THIS_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      ANSWER_ENOSYS(__NR_faccessat2),
      ANSWER_ENOSYS(__NR_statx),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {(unsigned short)(sizeof filter / sizeof filter[0]), filter};
  // No new privileges: the condition for a filter without CAP_SYS_ADMIN.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    fprintf(stderr, "enosys: cannot install the filter: %s\n", strerror(errno));
    return 126;
  }
  execvp(argv[1], argv + 1);
  fprintf(stderr, "enosys: cannot run %s: %s\n", argv[1], strerror(errno));
  return 127;
}
