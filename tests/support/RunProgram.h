// Runs the real popfield binary with arguments and an environment, and collects its exit code,
// standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace testsupport {

// Runs a program through the shell: arguments are quoted into one command line, both output
// streams go to files in a temporary directory, and these are read back before it is removed.
struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // No escape works inside single quotes, so a quote closes the string, adds \' and reopens it:
  // it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `env` entries are "NAME=value", set for this run only.
inline ProgramResult RunPopfield(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env = {}) {
  TempDir io;
  std::string command;
  // Left unquoted, since the shell would take a quoted NAME=value for the command name.
  for (const std::string& e : env) command += e + " ";
  command += ShellQuote(POPFIELD_BINARY);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  // With /dev/null as input, a program that reads stdin gets end of file instead of waiting.
  command += " >" + ShellQuote((io / "out").string()) + " 2>" + ShellQuote((io / "err").string()) +
             " </dev/null";
  const int status = std::system(command.c_str());
  ProgramResult result;
  // WEXITSTATUS has a meaning only after a normal exit.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadWholeFile(io / "out");
  result.err = ReadWholeFile(io / "err");
  return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
