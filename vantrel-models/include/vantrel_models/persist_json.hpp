#pragma once
// The JSON facility of the project file: a parsed value tree with exact failure
// positions, and a pretty writer whose layout and number text are fixed so that a
// saved project always has the same bytes.

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_models::persist {

// ---------------------------------------------------------------- parsed values

class Value;

struct Member;

// One node of a parsed document. Nodes are small and point into the arena of the
// Document that owns them; they are valid as long as that Document lives.
class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, UInt, NegInt, Float, String, Array, Object };

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  // An integer written without fraction or exponent that fits 64 bits.
  bool is_int() const { return kind_ == Kind::UInt || kind_ == Kind::NegInt; }
  bool is_number() const { return is_int() || kind_ == Kind::Float; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  bool as_bool() const { return u_.b; }
  uint64_t as_uint() const { return u_.u; }       // Kind::UInt
  int64_t as_negint() const { return u_.i; }      // Kind::NegInt (always below zero)
  double as_double() const;                       // any number, nearest double
  std::string_view as_string() const { return {u_.s, size_}; }

  // Arrays: elements in file order.
  size_t size() const { return size_; }
  const Value* begin() const { return u_.items; }
  const Value* end() const { return u_.items + (kind_ == Kind::Array ? size_ : 0); }
  const Value& operator[](size_t i) const { return u_.items[i]; }

  // Objects: entries in ascending byte order of their keys, one per key (the
  // last of repeated keys).
  const Member* members_begin() const { return u_.members; }
  const Member* members_end() const;
  const Value* find(std::string_view key) const;

  static Value null() { return Value(); }
  static Value boolean(bool b) { Value v; v.kind_ = Kind::Bool; v.u_.b = b; return v; }
  static Value uint(uint64_t u) { Value v; v.kind_ = Kind::UInt; v.u_.u = u; return v; }
  static Value negint(int64_t i) { Value v; v.kind_ = Kind::NegInt; v.u_.i = i; return v; }
  static Value floating(double d) { Value v; v.kind_ = Kind::Float; v.u_.d = d; return v; }
  // The text, items or members must outlive the value (they live in a Document).
  static Value string(const char* s, uint32_t n) { Value v; v.kind_ = Kind::String; v.u_.s = s; v.size_ = n; return v; }
  static Value array(const Value* items, uint32_t n) { Value v; v.kind_ = Kind::Array; v.u_.items = items; v.size_ = n; return v; }
  static Value object(const Member* m, uint32_t n) { Value v; v.kind_ = Kind::Object; v.u_.members = m; v.size_ = n; return v; }

 private:
  Kind kind_ = Kind::Null;
  uint32_t size_ = 0;
  union {
    bool b;
    uint64_t u;
    int64_t i;
    double d;
    const char* s;
    const Value* items;
    const Member* members;
  } u_{};
};

struct Member {
  std::string_view key;
  Value value;
};

inline const Member* Value::members_end() const { return u_.members + (kind_ == Kind::Object ? size_ : 0); }

struct ParseResult {
  bool ok = false;
  std::string error;  // "<message> at line L column C" when !ok
};

// A parsed text: the root value and the memory of every node below it. A Document
// may also hold values built after parsing (the legacy layout is rewritten in place).
class Document {
 public:
  Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  Value root;

  // Storage for values made after parsing; lives as long as the document.
  Member* alloc_members(size_t n);
  Value* alloc_values(size_t n);
  const char* store(std::string_view text);
  Value* copy_values(const Value* src, size_t n);
  Member* copy_members(const Member* src, size_t n);

 private:
  friend class Parser;
  friend ParseResult parse(std::string text, Document& out);
  std::unique_ptr<std::string> text_;
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
};

// Arrays and objects nest at most this deep; one more level is refused.
inline constexpr int kMaxNesting = 127;

// Parses exactly one JSON value surrounded only by space, tab, line feed and
// carriage return. The text is copied into the document (strings without escapes
// point into that copy). The text must already be valid UTF-8.
ParseResult parse(std::string text, Document& out);

// The kind of a value as named in reading failures: "null", "boolean `true`",
// "integer `5`", "floating point `2.5`", "string \"x\"", "sequence", "map".
std::string describe(const Value& v);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// ---------------------------------------------------------------- writing

// Appends the shortest decimal text that reads back as the same 32-bit float:
// 1 -> "1.0", 0.1 -> "0.1", 1e13 -> "1e+13", 1.5e-7 -> "1.5e-7". Not-finite
// values give "null".
void append_f32(std::string& out, float f);
std::string json_float_text(float f);
// The same rules for a 64-bit float (used in messages about what was read).
void append_f64(std::string& out, double d);

// Appends a JSON string literal: quote, backslash and the short control escapes
// are escaped, other control characters as \u00XX, everything else unchanged.
void append_json_string(std::string& out, std::string_view s);

// The pretty writer: two-space indentation, every object entry and every array
// element on its own line, "{}" and "[]" for empty containers.
class Writer {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Starts an object entry; the value written next belongs to it.
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void uint(uint64_t u);
  void sint(int64_t i);
  // A not-finite float is written as null.
  void f32(float f);
  void string(std::string_view s);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }
  void reserve(size_t n) { out_.reserve(n); }

 private:
  void before_value();
  void newline_indent(size_t depth);

  std::string out_;
  // One entry per open container: whether it holds no entry yet.
  std::vector<bool> empty_;
  bool after_key_ = false;
};

}  // namespace vantrel_models::persist
