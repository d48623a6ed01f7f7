// The form text's lexer and parser.
#include "FormText.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "classlib/SysUtils.h"

namespace classlib::formtext {

// Turns a form text into a tree of ObjectNode values in one pass with one token of lookahead.
// Parse builds a Parser, whose constructor already fetches the first token; from then on token_ is
// the token to be judged next, and Advance replaces it from the lexer. The grammar methods consume
// what they accept and call each other for nested objects and lists. The Lexer owns the position
// and the line count, and the line a token starts on travels with it into nodes and messages.
// Lexical and syntax errors alike end the parse as an EReadError.
std::string LineText(int line) { return "line " + std::to_string(line) + ": "; }

namespace {

// --- Tokens

enum class TokenKind { kEnd, kIdentifier, kInteger, kString, kBinary, kSymbol };

// Only the member that belongs to kind is filled, the others keep their defaults; a default Token
// therefore reads as the end of the text.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // identifier, string, or the symbol
  std::int64_t integer = 0;
  std::vector<std::uint8_t> bytes;
  int line = 1;
};

// Plain ASCII ranges, so a byte above 127 is no letter and is accepted only inside a quoted run.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::kEnd:
      return "the end of the text";
    case TokenKind::kIdentifier:
      return "'" + token.text + "'";
    case TokenKind::kInteger:
      return "the number " + std::to_string(token.integer);
    case TokenKind::kString:
      return "a string";
    case TokenKind::kBinary:
      return "binary data";
    case TokenKind::kSymbol:
      return "'" + token.text + "'";
  }
  return "?";
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // The first character after the blanks decides the kind, and each reader leaves pos_ just behind
  // its token. At the end pos_ stays put, so further calls keep returning kEnd.
  Token Next() {
    SkipBlanks();
    Token token;
    // Taken before the token is read because binary data may span lines: the token keeps the line
    // of its '{', while Fail reports the line reached so far.
    token.line = line_;
    if (pos_ >= text_.size()) return token;
    char c = text_[pos_];
    if (IsLetter(c)) {
      token.kind = TokenKind::kIdentifier;
      token.text = ReadDottedName();
    } else if (IsDigit(c) || c == '$') {
      token.kind = TokenKind::kInteger;
      token.integer = ReadNumber();
    } else if (c == '\'' || c == '#') {
      token.kind = TokenKind::kString;
      token.text = ReadString();
    } else if (c == '{') {
      token.kind = TokenKind::kBinary;
      token.bytes = ReadBinary();
    } else if (std::string_view("=:[](),+-<>").find(c) != std::string_view::npos) {
      token.kind = TokenKind::kSymbol;
      token.text = std::string(1, c);
      ++pos_;
    } else {
      // Without the cast a byte above 127 would turn negative where char is signed; byte 200 is
      // reported as #200.
      unsigned code = static_cast<unsigned char>(c);
      Fail(code > 32 && code < 127 ? "unexpected character '" + std::string(1, c) + "'"
                                   : "unexpected character #" + std::to_string(code));
    }
    return token;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(LineText(line_) + message);
  }

  bool At(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  std::string ReadName() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]))) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::string ReadDottedName() {
    std::string name = ReadName();
    // A dot joins the name only if a letter follows: Font.Name is one token, but in "Font." the
    // dot stays behind and the following call of Next rejects it.
    while (At('.') && pos_ + 1 < text_.size() && IsLetter(text_[pos_ + 1])) {
      ++pos_;
      name += '.' + ReadName();
    }
    return name;
  }

  std::int64_t ReadNumber() {
    int base = 10;
    if (At('$')) {
      base = 16;
      ++pos_;
    }
    std::size_t start = pos_;
    std::int64_t value = 0;
    for (int digit;
         pos_ < text_.size() && (digit = HexDigit(text_[pos_])) >= 0 && (base == 16 || digit < 10);
         ++pos_) {
      // Tested before multiplying, since signed overflow is undefined. With base 10 and value
      // 922337203685477580, a digit 7 still passes and gives the int64 maximum, while a digit 8
      // fails.
      if (value > (std::numeric_limits<std::int64_t>::max() - digit) / base) {
        Fail("number too large");
      }
      value = value * base + digit;
    }
    if (pos_ == start) Fail("digits expected after '$'");
    // Without this check 12ab would split into the number 12 and the name ab.
    if (pos_ < text_.size() && (IsLetter(text_[pos_]) || text_[pos_] == '.')) {
      Fail("malformed number");
    }
    return value;
  }

  // Quoted runs ('it''s') and character codes (#13, #$0D), written next to each other.
  std::string ReadString() {
    std::string value;
    // Pieces that touch form one string: 'a'#13'b' has three characters. A blank ends the token,
    // so joining across blanks or lines needs the '+' that ParseValue handles.
    while (At('\'') || At('#')) {
      if (At('#')) {
        ++pos_;
        if (!At('$') && !(pos_ < text_.size() && IsDigit(text_[pos_]))) {
          Fail("character code expected after '#'");
        }
        std::int64_t code = ReadNumber();
        if (code > 255) Fail("character code #" + std::to_string(code) + " is above 255");
        value += static_cast<char>(static_cast<unsigned char>(code));
        continue;
      }
      ++pos_;
      while (true) {
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
          Fail("unterminated string");
        }
        char c = text_[pos_++];
        if (c != '\'') {
          // A quote followed directly by another stands for one quote character; otherwise it
          // closes the run. An empty pair of quotes thus gives an empty string.
          value += c;
        } else if (At('\'')) {
          value += '\'';
          ++pos_;
        } else {
          break;
        }
      }
    }
    return value;
  }

  std::vector<std::uint8_t> ReadBinary() {
    ++pos_;  // {
    std::vector<std::uint8_t> bytes;
    // Holds the first digit of a byte until its partner arrives, with -1 for none pending. Blanks
    // may even separate the two digits; {0A} gives 10, and {0A1} fails because the 1 is left
    // waiting.
    int high = -1;
    while (true) {
      SkipBlanks();
      if (pos_ >= text_.size()) Fail("unterminated binary data: '}' expected");
      char c = text_[pos_++];
      if (c == '}') break;
      int digit = HexDigit(c);
      if (digit < 0) Fail("hexadecimal digit expected in binary data");
      if (high < 0) {
        high = digit;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
        high = -1;
      }
    }
    if (high >= 0) Fail("odd number of hexadecimal digits in binary data");
    return bytes;
  }

  // A view, not a copy: the caller's text must stay alive until parsing ends.
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

  ObjectNode ParseForm() {
    if (token_.kind == TokenKind::kEnd) Fail("the text is empty: 'object' expected");
    ObjectNode root = ParseObject();
    // ParseObject stops behind the matching 'end', so a second root object is rejected here too.
    if (token_.kind != TokenKind::kEnd) Fail("text after the form's 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(LineText(token_.line) + message);
  }
  void Advance() { token_ = lexer_.Next(); }
  // Keywords have no token kind of their own; they are identifiers, so the order of the tests in
  // ParseObject decides what a word means.
  bool IsKeyword(std::string_view word) const {
    return token_.kind == TokenKind::kIdentifier && CompareText(token_.text, word) == 0;
  }
  bool IsSymbol(char symbol) const {
    return token_.kind == TokenKind::kSymbol && token_.text[0] == symbol;
  }
  void ExpectSymbol(char symbol) {
    if (!IsSymbol(symbol)) {
      Fail("'" + std::string(1, symbol) + "' expected but " + Describe(token_) + " found");
    }
    Advance();
  }
  // Refuses dotted names, which the lexer delivers as one identifier and which the grammar accepts
  // only as property names.
  std::string ExpectName(const char* what) {
    if (token_.kind != TokenKind::kIdentifier || token_.text.find('.') != std::string::npos) {
      Fail(std::string(what) + " expected but " + Describe(token_) + " found");
    }
    std::string name = token_.text;
    Advance();
    return name;
  }

  // Expects token_ on 'object' and returns with it behind the matching 'end'. Nested objects
  // recurse, so an 'end' closes the innermost open object.
  ObjectNode ParseObject() {
    if (IsKeyword("inherited") || IsKeyword("inline")) {
      Fail("inherited form texts are not supported");
    }
    if (!IsKeyword("object")) Fail("'object' expected but " + Describe(token_) + " found");
    ObjectNode node;
    node.line = token_.line;
    Advance();
    node.name = ExpectName("a component name");
    ExpectSymbol(':');
    node.class_name = ExpectName("a class name");
    while (true) {
      if (IsKeyword("end")) {
        Advance();
        return node;
      }
      // The two unsupported words also go to ParseObject, which gives them their own message
      // instead of one about a missing '='.
      if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
        node.children.push_back(ParseObject());
      } else if (token_.kind == TokenKind::kIdentifier) {
        PropertyNode property;
        property.line = token_.line;
        property.name = token_.text;
        Advance();
        ExpectSymbol('=');
        property.value = ParseValue();
        node.properties.push_back(std::move(property));
      } else if (token_.kind == TokenKind::kEnd) {
        Fail("'end' of " + node.name + " (line " + std::to_string(node.line) + ") expected");
      } else {
        Fail("a property, 'object' or 'end' expected but " + Describe(token_) + " found");
      }
    }
  }

  TFormValue ParseValue() {
    TFormValue value;
    value.line = token_.line;
    if (IsSymbol('-') || IsSymbol('+')) {
      bool negative = IsSymbol('-');
      Advance();
      if (token_.kind != TokenKind::kInteger) Fail("a number expected after the sign");
      value.kind = TFormValue::Kind::kInteger;
      // The lexer delivers 0 up to the int64 maximum, so the negation cannot overflow; the lowest
      // int64 value cannot be written.
      value.integer = negative ? -token_.integer : token_.integer;
      Advance();
    } else if (token_.kind == TokenKind::kInteger) {
      value.kind = TFormValue::Kind::kInteger;
      value.integer = token_.integer;
      Advance();
    } else if (token_.kind == TokenKind::kString) {
      value.kind = TFormValue::Kind::kString;
      value.text = token_.text;
      Advance();
      while (IsSymbol('+')) {
        Advance();
        if (token_.kind != TokenKind::kString) Fail("a string expected after '+'");
        value.text += token_.text;
        Advance();
      }
    } else if (token_.kind == TokenKind::kBinary) {
      value.kind = TFormValue::Kind::kBinary;
      value.bytes = std::move(token_.bytes);
      Advance();
    } else if (IsSymbol('[')) {
      value.kind = TFormValue::Kind::kSet;
      Advance();
      while (!IsSymbol(']')) {
        // Demanded before every element but the first, so [] is an empty set and [a,] fails for
        // want of a name.
        if (!value.names.empty()) ExpectSymbol(',');
        value.names.push_back(ExpectName("a set element"));
      }
      Advance();
    } else if (IsSymbol('(')) {
      value.kind = TFormValue::Kind::kList;
      Advance();
      // Items stand side by side without commas: (1 -2) holds two numbers, ('a' 'b') two strings
      // and ('a' + 'b') one.
      while (!IsSymbol(')')) {
        if (token_.kind == TokenKind::kEnd) Fail("')' expected to close the list");
        value.items.push_back(ParseValue());
      }
      Advance();
    } else if (IsSymbol('<')) {
      Fail("collections ('<' ... '>') are not supported");
    } else if (token_.kind == TokenKind::kIdentifier &&
               token_.text.find('.') == std::string::npos) {
      value.kind = TFormValue::Kind::kIdentifier;
      value.text = token_.text;
      Advance();
      // The word is special only when a string follows, which shows only once it has been
      // consumed; otherwise it stays an ordinary identifier value.
      if (CompareText(value.text, "resource") == 0 && token_.kind == TokenKind::kString) {
        value.kind = TFormValue::Kind::kResource;
        value.text = token_.text;
        Advance();
      }
    } else {
      Fail("a value expected but " + Describe(token_) + " found");
    }
    return value;
  }

  Lexer lexer_;
  Token token_;
};

}  // namespace

ObjectNode Parse(std::string_view text) { return Parser(text).ParseForm(); }

}  // namespace classlib::formtext
