// Output: everything the host prints, as JSON lines or as text for a person.
//
// Every result and event is built once as a JSON object with a "type" field (texts already
// passed through AnsiToUtf8) and handed to Emit. In JSON mode Emit writes it as one line on
// standard output; in text mode it writes the object's text form, which the part that makes
// objects of that type registers beside the code that makes them (AddRenderer); an object of
// a type without one is written as its JSON. Errors go to
// standard error in text mode and to standard output as {"type":"error"} in JSON mode. Each
// call flushes, so a program driving the host over a pipe sees every line at once. A result
// too large to build first (the menu tree) is written by the command itself through
// EmitStreamed, as the same line or lines.
//
// Borrows the two streams; owns the table of text forms.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "qzhost/output/AnsiText.h"

namespace qzhost {

using Json = nlohmann::ordered_json;

// An 8-bit IDE text as a JSON string.
inline Json JsonText(std::string_view text) { return Json(AnsiToUtf8(text)); }

// For the text renderers: a JSON value as a person reads it (a string as it is, null as
// nothing, anything else as JSON), and a menu path as "&File > &Big" ("(menu bar)" when empty).
std::string PlainText(const Json& value);
std::string MenuPathText(const Json& path);

// Writes an object's text form for a person.
using TextRenderer = void (*)(std::ostream& out, const Json& object);

class Output {
 public:
  // Where an object's text form goes: with the results, or with the errors (a failure that is
  // also an event, such as an add-in that cannot be loaded).
  enum class Stream { kOut, kErr };

  Output(bool json, std::ostream& out, std::ostream& err) : json_(json), out_(out), err_(err) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The text form of the objects of type; replaces one given before.
  void AddRenderer(std::string type, TextRenderer render, Stream stream = Stream::kOut);

  bool json() const { return json_; }
  // A command's result or an event.
  void Emit(const Json& object);
  // A result too large to build first: write(stream, json()) writes it, in JSON mode as one
  // whole line.
  void EmitStreamed(const std::function<void(std::ostream&, bool json)>& write);
  // A failed command, a bad line or a warning the user must see.
  void Error(std::string_view message);
  // A line of the input as it is run, for a reader who follows a script (--echo): in text mode
  // a command after the prompt, a comment or a blank line as it stands; nothing in JSON mode.
  void Echo(std::string_view line);
  // The end of a command: {"type":"done"} in JSON mode, nothing in text mode.
  void Done(std::string_view command, bool ok);
  // A write to the results stream failed (a full disk, a closed pipe): what the system said,
  // or empty while every write has succeeded.
  const std::string& writeFailure() const { return writeFailure_; }
  // Says so on the error stream, in both modes (the results stream is what failed).
  void ReportWriteFailure();

 private:
  struct Renderer {
    TextRenderer render;
    Stream stream;
  };
  void Render(const Json& object);
  // Flushes the results stream and notes the first failure.
  void Flush();
  bool json_;
  std::ostream& out_;
  std::ostream& err_;
  std::unordered_map<std::string, Renderer> renderers_;
  std::string writeFailure_;
};

}  // namespace qzhost
