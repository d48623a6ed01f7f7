/*
 * Writes events as one JSON object per line or as text through renderers looked up by the event's
 * type, flushing after each. The first write failure is remembered for ReportWriteFailure.
 */
#include "qzhost/output/Output.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace qzhost {

// Strings lose their JSON quotes and null becomes empty; anything else prints as JSON.
std::string PlainText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

std::string MenuPathText(const Json& path) {
  std::string text;
  for (const Json& word : path) {
    if (!text.empty()) text += " > ";
    text += PlainText(word);
  }
  return text.empty() ? "(menu bar)" : text;
}

void Output::Emit(const Json& object) {
  if (json_) {
    out_ << object.dump() << '\n';
    Flush();
    return;
  }
  Render(object);
  Flush();
}

void Output::EmitStreamed(const std::function<void(std::ostream&, bool json)>& write) {
  write(out_, json_);
  Flush();
}

void Output::Error(std::string_view message) {
  if (json_) {
    // Converted to UTF-8 first, since JSON text must be valid Unicode; the text branch writes the
    // bytes unchanged.
    out_ << Json{{"type", "error"}, {"message", AnsiToUtf8(message)}}.dump() << '\n';
    Flush();
  } else {
    // Pushes out pending output first, so the error lands after it when both streams share a
    // terminal.
    Flush();
    err_ << "qzhost: " << message << '\n';
    err_.flush();
  }
}

void Output::Echo(std::string_view line) {
  if (json_) return;
  const std::size_t first = line.find_first_not_of(" \t");
  // Blank lines and # comments are echoed without the prompt.
  const bool command = first != std::string_view::npos && line[first] != '#';
  out_ << (command ? "qzhost> " : "") << line << '\n';
  Flush();
}

void Output::Done(std::string_view command, bool ok) {
  if (!json_) return;
  out_ << Json{{"type", "done"}, {"command", AnsiToUtf8(command)}, {"ok", ok}}.dump() << '\n';
  Flush();
}

void Output::Flush() {
  // Cleared so that a stale errno is not taken for this flush's cause. A non-empty writeFailure_
  // also serves as the flag that keeps the first reason.
  errno = 0;
  out_.flush();
  if (out_.good() || !writeFailure_.empty()) return;
  writeFailure_ = errno != 0 ? std::strerror(errno) : "the system refused it";
}

void Output::ReportWriteFailure() {
  err_ << "qzhost: cannot write the output: " << writeFailure_ << '\n';
  err_.flush();
}

void Output::AddRenderer(std::string type, TextRenderer render, Stream stream) {
  renderers_[std::move(type)] = Renderer{render, stream};
}

void Output::Render(const Json& object) {
  const auto found = renderers_.find(object.value("type", ""));
  if (found == renderers_.end()) {
    out_ << object.dump() << '\n';
    return;
  }
  if (found->second.stream == Stream::kErr) {
    Flush();
    found->second.render(err_, object);
    err_.flush();
    return;
  }
  found->second.render(out_, object);
}

}  // namespace qzhost
