#include "app/Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace app {

std::unique_ptr<Trace> Trace::Open(const std::string& target, const engine::Scene& scene,
                                   std::string& error) {
  if (target == "-")
    return std::unique_ptr<Trace>(new Trace(stdout, false, "the trace (standard output)", scene));
  std::FILE* file = std::fopen(target.c_str(), "w");
  if (!file) {
    error = "cannot write the trace file " + target + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Trace>(new Trace(file, true, "the trace file " + target, scene));
}

std::unique_ptr<Trace> Trace::ToLines(std::function<void(const std::string&)> sink,
                                      const engine::Scene& scene) {
  std::unique_ptr<Trace> trace(new Trace(nullptr, false, "the page's trace", scene));
  trace->sink_ = std::move(sink);
  return trace;
}

Trace::~Trace() {
  std::string ignored;
  Finish(ignored);
}

bool Trace::Finish(std::string& error) {
  if (file_) {
    if (std::fflush(file_) != 0) NoteFailure();
    if (owned_ && std::fclose(file_) != 0) NoteFailure();
    file_ = nullptr;
  }
  error = failure_;
  return failure_.empty();
}

void Trace::NoteFailure() {
  if (failure_.empty()) failure_ = "cannot write " + name_ + ": " + std::strerror(errno);
}

void Trace::Write(const nlohmann::ordered_json& fields) {
  if ((!file_ && !sink_) || !failure_.empty()) return;
  nlohmann::ordered_json line;
  // Rounded to milliseconds; the frame number tells events of one frame apart.
  line["t"] = std::round(scene_.Time().time * 1000.0) / 1000.0;
  line["frame"] = scene_.Time().frame;
  for (const auto& [key, value] : fields.items()) line[key] = value;
  // Values from outside (a user key from the save or the server) need not be UTF-8: such bytes
  // are written as U+FFFD, as the analytics log writes them, rather than ending the run.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (sink_) {
    sink_(text);
    return;
  }
  text += "\n";
  // Lines reach a reader as they happen (a test piping the output, a tool tailing the file).
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
    NoteFailure();
}

}  // namespace app
