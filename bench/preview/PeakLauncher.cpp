// Runs a command and writes its peak resident set, in KiB, to file descriptor 3.
// Usage: pelund_peak_launcher PROGRAM [ARGUMENT...]
// Why: a process forked from the large benchmark inherits its resident set, and Linux keeps that
// as the child's peak across exec, with vfork and posix_spawn too; forked from this small
// program instead, the command's peak is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(3);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) < 0) return 126;
  if (dprintf(3, "%ld\n", usage.ru_maxrss) < 0) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
