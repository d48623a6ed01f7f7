// FormText: the syntax of a form text: its tokens and the tree of objects, properties and
// values that the reader works from. Parsing checks the syntax only; whether a class or a
// property exists is the reader's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "classlib/FormReader.h"

namespace classlib::formtext {

struct PropertyNode {
  std::string name;
  TFormValue value;
  int line = 0;
};

struct ObjectNode {
  std::string name;
  std::string class_name;
  int line = 0;
  std::vector<PropertyNode> properties;
  std::vector<ObjectNode> children;
};

// "line N: ", the start of every message about a place in the text.
std::string LineText(int line);

// Parses a whole form text: one object with everything nested in it. Throws EReadError,
// with the line, for a syntax error.
ObjectNode Parse(std::string_view text);

}  // namespace classlib::formtext
