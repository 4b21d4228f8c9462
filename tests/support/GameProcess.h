#pragma once
// Runs a command (the game executable, mostly) and collects what it printed and how it ended.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct ProcessResult {
  int exitCode = -1;
  std::string output;  // standard output and, when the command redirects it, standard error
};

inline ProcessResult RunProcess(const std::string& cmd) {
  ProcessResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace testsupport
