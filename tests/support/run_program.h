// Runs a real program of the build to its end, as a user would from a shell,
// with what it prints on stdout and stderr captured.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace br::test {

struct ProgramRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

struct ProgramSetting {
  std::string dir;               // where it runs; empty: here
  std::vector<std::string> env;  // NAME=value settings added to the environment
  bool only_env = false;         // env is its whole environment
};

inline std::string ReadAll(std::FILE* f) {
  std::string text;
  char buffer[4096];
  size_t n;
  std::rewind(f);
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

// argv[0] is the program's path.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const ProgramSetting& setting = {}) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ProgramRun run;
  if (out == nullptr || err == nullptr) return run;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  auto overridden = [&](const char* e) {
    for (const std::string& mine : setting.env) {
      const std::string_view name = std::string_view(mine).substr(0, mine.find('=') + 1);
      if (std::string_view(e).substr(0, name.size()) == name) return true;
    }
    return false;
  };
  if (!setting.only_env)
    for (char** e = environ; *e != nullptr; ++e)
      if (!overridden(*e)) env.push_back(*e);
  for (const std::string& e : setting.env) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!setting.dir.empty() && chdir(setting.dir.c_str()) != 0) _exit(126);
    if (dup2(fileno(out), STDOUT_FILENO) < 0 || dup2(fileno(err), STDERR_FILENO) < 0) _exit(126);
    execve(program.c_str(), argv.data(), env.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid)
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

}  // namespace br::test
