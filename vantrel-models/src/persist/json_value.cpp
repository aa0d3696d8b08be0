// Parsing JSON text into a compact value tree. Our own reader rather than a
// general-purpose library: project files need exact failure positions, a fixed
// nesting limit, refusal of anything before the value (a byte-order mark
// included), integers kept apart from other numbers, and a tree small enough that
// a project of a hundred thousand clips parses quickly.

#include "vantrel_models/persist_json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vantrel_models::persist {

// Integers beyond 2^53 may be rounded. Kinds that are not numbers give 0.0, which looks like a
// real zero, so check the kind first, as read_f32 does.
double Value::as_double() const {
  switch (kind_) {
    case Kind::UInt: return static_cast<double>(u_.u);
    case Kind::NegInt: return static_cast<double>(u_.i);
    case Kind::Float: return u_.d;
    default: return 0.0;
  }
}

// Binary search, which works only because parse_object leaves members in ascending byte order with
// no repeats; an object built by other means must keep that order. Null means no such key or not
// an object, whereas a key whose value is JSON null still gives a pointer.
const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  const Member* b = u_.members;
  const Member* e = b + size_;
  auto it = std::lower_bound(b, e, key, [](const Member& m, std::string_view k) { return m.key < k; });
  if (it != e && it->key == key) return &it->value;
  return nullptr;
}

// Both the text and the arena sit behind pointers so that their addresses survive a move of the
// Document. Strings in the tree point into the text, and a short std::string held directly would
// carry its characters along when moved, leaving those pointers dangling.
Document::Document() : text_(std::make_unique<std::string>()), arena_(std::make_unique<std::pmr::monotonic_buffer_resource>()) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

// Arena memory is given back only as a whole, and no destructor is run for single nodes, so Member
// and Value must not own resources. The entries are constructed here so the caller can assign to
// them; zero entries give null.
Member* Document::alloc_members(size_t n) {
  if (n == 0) return nullptr;
  void* p = arena_->allocate(n * sizeof(Member), alignof(Member));
  Member* m = static_cast<Member*>(p);
  for (size_t i = 0; i < n; ++i) new (m + i) Member{};
  return m;
}

Value* Document::alloc_values(size_t n) {
  if (n == 0) return nullptr;
  void* p = arena_->allocate(n * sizeof(Value), alignof(Value));
  Value* v = static_cast<Value*>(p);
  for (size_t i = 0; i < n; ++i) new (v + i) Value{};
  return v;
}

Value* Document::copy_values(const Value* src, size_t n) {
  if (n == 0) return nullptr;
  void* p = arena_->allocate(n * sizeof(Value), alignof(Value));
  Value* out = static_cast<Value*>(p);
  // The arena hands out raw memory with no objects in it yet, so elements are constructed by
  // copying rather than assigned.
  std::uninitialized_copy_n(src, n, out);
  return out;
}

Member* Document::copy_members(const Member* src, size_t n) {
  if (n == 0) return nullptr;
  void* p = arena_->allocate(n * sizeof(Member), alignof(Member));
  Member* out = static_cast<Member*>(p);
  std::uninitialized_copy_n(src, n, out);
  return out;
}

// The copy has no terminating zero; the length must be kept beside the pointer, as parse_string
// does.
const char* Document::store(std::string_view text) {
  if (text.empty()) return "";
  char* p = static_cast<char*>(arena_->allocate(text.size(), 1));
  std::memcpy(p, text.data(), text.size());
  return p;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* e = s + bytes.size();
  while (s < e) {
    // Eight ASCII bytes at a time: project files are mostly ASCII.
    if (e - s >= 8) {
      uint64_t w;
      // Copied through memcpy because s may not be aligned for a 64-bit load. If any byte has its
      // high bit set, the code below takes one character and then the block test is tried again.
      std::memcpy(&w, s, 8);
      if ((w & 0x8080808080808080ull) == 0) { s += 8; continue; }
    }
    unsigned char c = *s;
    if (c < 0x80) { ++s; continue; }
    int n;
    uint32_t cp;
    // Lead bytes C0 and C1 could only begin overlong forms, so two-byte sequences start at C2 and
    // need no later range check. n counts the bytes that follow the lead.
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    // The sequence needs n + 1 bytes, so a character cut off at the end is refused before its
    // continuation bytes are read.
    if (e - s <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((s[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Refuses three-byte overlong forms and surrogates: ED A0 80 decodes to D800 and fails.
    if (n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    // Lead F4 can still pass the Unicode limit: F4 90 80 80 decodes to 110000 hex and is refused.
    if (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    s += n + 1;
  }
  return true;
}

// Recursive descent over the text held by the Document. Each parse function starts at its first
// character, leaves p_ just past what it took, and returns false on failure; callers return at
// once, so the first error stands and nothing is unwound.
class Parser {
 public:
  Parser(Document& doc) : doc_(doc) {
    beg_ = p_ = doc.text_->data();
    end_ = beg_ + doc.text_->size();
  }

  ParseResult run() {
    ParseResult r;
    // Lengths and counts are stored in 32 bits. Each element takes at least one byte of text, so
    // this one check keeps every later cast to uint32_t from truncating.
    if (doc_.text_->size() >= UINT32_MAX) {
      r.error = "input too large at line 1 column 1";
      return r;
    }
    Value root;
    if (!parse_value(root)) {
      r.error = error_text();
      return r;
    }
    skip_ws();
    if (p_ != end_) {
      fail("trailing characters", p_);
      r.error = error_text();
      return r;
    }
    // The root is set only once the whole text has been accepted, so a failed parse leaves no
    // partial tree reachable from it.
    doc_.root = root;
    r.ok = true;
    return r;
  }

 private:
  Document& doc_;
  const char* beg_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  const char* err_msg_ = nullptr;
  const char* err_at_ = nullptr;
  // Stacks shared by all nesting levels. A container notes the size on entry, pushes its children
  // above that mark, copies them to the arena as one contiguous run and cuts the stack back. In
  // [1,[2,3],4] the inner array works from mark 1, and the outer one ends with three entries.
  std::vector<Value> values_;
  std::vector<Member> members_;
  std::string scratch_;

  // Stores only the pointers, so msg must outlive the parser; the callers pass literals. The false
  // result lets them write return fail(...).
  bool fail(const char* msg, const char* at) {
    err_msg_ = msg;
    err_at_ = at;
    return false;
  }

  std::string error_text() const {
    size_t line = 1;
    const char* line_start = beg_;
    for (const char* q = beg_; q < err_at_; ++q) {
      if (*q == '\n') { ++line; line_start = q + 1; }
    }
    size_t column = static_cast<size_t>(err_at_ - line_start) + 1;
    std::string s = err_msg_;
    s += " at line ";
    s += std::to_string(line);
    s += " column ";
    s += std::to_string(column);
    return s;
  }

  void skip_ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool parse_value(Value& out) {
    skip_ws();
    if (p_ == end_) return fail("EOF while parsing a value", p_);
    switch (*p_) {
      case '{': return parse_object(out);
      case '[': return parse_array(out);
      case '"': return parse_string(out);
      case 't': if (!literal("true")) return false; out = Value::boolean(true); return true;
      case 'f': if (!literal("false")) return false; out = Value::boolean(false); return true;
      case 'n': if (!literal("null")) return false; out = Value::null(); return true;
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return parse_number(out);
        return fail("expected value", p_);
    }
  }

  // Checks just the letters of the word. For "truex" it succeeds, and the x is then refused by
  // whoever reads on after the value.
  bool literal(const char* word) {
    for (const char* w = word; *w; ++w, ++p_) {
      if (p_ == end_) return fail("EOF while parsing a value", p_);
      if (*p_ != *w) return fail("expected ident", p_);
    }
    return true;
  }

  // Bounds the recursion, and with it the use of the call stack. Every successful exit from a
  // container must lower depth_ again, the early return for an empty one included, or siblings
  // such as [[],[]] would count as nested. A failure ends the parse, so depth_ is not restored
  // then.
  bool enter(const char* at) {
    if (++depth_ > kMaxNesting) return fail("recursion limit exceeded", at);
    return true;
  }

  bool parse_array(Value& out) {
    if (!enter(p_)) return false;
    ++p_;
    skip_ws();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      --depth_;
      out = Value::array(nullptr, 0);
      return true;
    }
    size_t base = values_.size();
    for (;;) {
      // Parsed into a local first, because a nested array pushes to values_ too and may reallocate
      // it.
      Value item;
      if (!parse_value(item)) return false;
      values_.push_back(item);
      skip_ws();
      if (p_ == end_) return fail("EOF while parsing a list", p_);
      if (*p_ == ',') {
        ++p_;
        skip_ws();
        // Tested here so that "[1,]" is reported as a trailing comma and not as a missing value.
        if (p_ < end_ && *p_ == ']') return fail("trailing comma", p_);
        continue;
      }
      if (*p_ == ']') { ++p_; break; }
      return fail("expected `,` or `]`", p_);
    }
    size_t n = values_.size() - base;
    Value* items = doc_.copy_values(values_.data() + base, n);
    values_.resize(base);
    --depth_;
    out = Value::array(items, static_cast<uint32_t>(n));
    return true;
  }

  bool parse_object(Value& out) {
    if (!enter(p_)) return false;
    ++p_;
    skip_ws();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      --depth_;
      out = Value::object(nullptr, 0);
      return true;
    }
    size_t base = members_.size();
    for (;;) {
      skip_ws();
      if (p_ == end_) return fail("EOF while parsing an object", p_);
      if (*p_ != '"') return fail("key must be a string", p_);
      Value key;
      if (!parse_string(key)) return false;
      skip_ws();
      if (p_ == end_) return fail("EOF while parsing an object", p_);
      if (*p_ != ':') return fail("expected `:`", p_);
      ++p_;
      Value v;
      if (!parse_value(v)) return false;
      // The member is pushed only after its value is complete: nested objects use the same stack
      // and must have cut it back to their own mark first. The key is a view into the text or the
      // arena, both of which outlive this function.
      members_.push_back(Member{key.as_string(), v});
      skip_ws();
      if (p_ == end_) return fail("EOF while parsing an object", p_);
      if (*p_ == ',') {
        ++p_;
        skip_ws();
        if (p_ < end_ && *p_ == '}') return fail("trailing comma", p_);
        continue;
      }
      if (*p_ == '}') { ++p_; break; }
      return fail("expected `,` or `}`", p_);
    }
    // Taken after the loop, since any push may have moved the storage and invalidated earlier
    // iterators.
    auto first = members_.begin() + static_cast<ptrdiff_t>(base);
    // Entries are held in ascending byte order of their keys; of a repeated key
    // the last value stands.
    bool sorted = true;
    // The comparison is strict, so a repeated key also counts as unsorted and takes the path that
    // removes duplicates. Keys already in order skip the sort.
    for (auto it = first; it + 1 < members_.end(); ++it) {
      if (!(it->key < (it + 1)->key)) { sorted = false; break; }
    }
    if (!sorted) {
      // Stability keeps equal keys in file order, and the loop below then drops all but the last
      // of each run. {"b":1,"a":2,"b":3} sorts to a:2, b:1, b:3 and ends as a:2, b:3.
      std::stable_sort(first, members_.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
      auto w = first;
      for (auto r = first; r != members_.end(); ++r) {
        if (r + 1 != members_.end() && (r + 1)->key == r->key) continue;
        *w++ = *r;
      }
      members_.erase(w, members_.end());
    }
    size_t n = members_.size() - base;
    Member* m = doc_.copy_members(members_.data() + base, n);
    members_.resize(base);
    --depth_;
    out = Value::object(m, static_cast<uint32_t>(n));
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Takes exactly four digits, most significant first, so 00e9 gives E9 hex. A bad digit is
  // reported at its own position.
  bool read_hex4(uint32_t& cp) {
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_) return fail("EOF while parsing a string", p_);
      int h = hex(*p_);
      if (h < 0) return fail("invalid escape", p_);
      cp = (cp << 4) | static_cast<uint32_t>(h);
      ++p_;
    }
    return true;
  }

  // Expects a code point that is not a surrogate, which parse_string ensures by pairing or
  // refusing them. E9 hex becomes the two bytes C3 A9.
  static void put_utf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool parse_string(Value& out) {
    ++p_;  // opening quote
    const char* start = p_;
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        // Without escapes the value points straight into the Document's text and nothing is
        // copied.
        out = Value::string(start, static_cast<uint32_t>(p_ - start));
        ++p_;
        return true;
      }
      if (c == '\\') break;
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", p_);
      ++p_;
    }
    // The loop ends either at a backslash or at the end of input; only the latter is an
    // unterminated string.
    if (p_ == end_) return fail("EOF while parsing a string", p_);
    // Slow path: the string has escapes, so its text is decoded into the arena.
    scratch_.assign(start, p_);
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        // scratch_ is reused by the next string with escapes, so the text must be copied out
        // before the value is built.
        const char* stored = doc_.store(scratch_);
        out = Value::string(stored, static_cast<uint32_t>(scratch_.size()));
        return true;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", p_);
      if (c != '\\') {
        scratch_ += static_cast<char>(c);
        ++p_;
        continue;
      }
      ++p_;
      if (p_ == end_) return fail("EOF while parsing a string", p_);
      char e = *p_;
      const char* esc_at = p_;
      ++p_;
      switch (e) {
        case '"': scratch_ += '"'; break;
        case '\\': scratch_ += '\\'; break;
        case '/': scratch_ += '/'; break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!read_hex4(cp)) return false;
          // A low half cannot come first, and a high half must be followed directly by an escaped
          // low half.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in hex escape", esc_at);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
              return fail("lone leading surrogate in hex escape", esc_at);
            }
            p_ += 2;
            uint32_t lo;
            if (!read_hex4(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate in hex escape", esc_at);
            // Each half carries ten bits above the 10000 hex offset: D83D and DE00 give 10000 +
            // F400 + 200 = 1F600 hex.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          put_utf8(scratch_, cp);
          break;
        }
        default:
          return fail("invalid escape", esc_at);
      }
    }
    return fail("EOF while parsing a string", p_);
  }

  bool digits() {
    const char* s = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != s;
  }

  bool parse_number(Value& out) {
    const char* start = p_;
    bool neg = false;
    if (*p_ == '-') {
      neg = true;
      ++p_;
      if (p_ == end_) return fail("EOF while parsing a value", p_);
    }
    const char* int_start = p_;
    // A leading zero ends the integer part. In "01" the number is 0, and the 1 is refused by the
    // code that reads on after it.
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      digits();
    } else {
      return fail("invalid number", p_);
    }
    const char* int_end = p_;
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (!digits()) return fail(p_ == end_ ? "EOF while parsing a value" : "invalid number", p_);
    }
    const char* exp_start = nullptr;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      exp_start = p_;
      if (!digits()) return fail(p_ == end_ ? "EOF while parsing a value" : "invalid number", p_);
    }
    if (integral) {
      uint64_t mag = 0;
      // The range starts after the minus sign, so the magnitude is read unsigned and the sign
      // applied below.
      auto [ptr, ec] = std::from_chars(int_start, int_end, mag);
      if (ec == std::errc() && ptr == int_end) {
        if (!neg) {
          out = Value::uint(mag);
          return true;
        }
        if (mag == 0) {
          out = Value::floating(-0.0);  // "-0" is negative zero, a float
          return true;
        }
        // The negation is done unsigned, so a magnitude of 2^63 gives the lowest int64_t without
        // signed overflow. A NegInt is thus always below zero.
        if (mag <= (uint64_t{1} << 63)) {
          out = Value::negint(static_cast<int64_t>(0 - mag));
          return true;
        }
      }
      // Too large for 64 bits: held as a float.
    }
    double d = 0.0;
    auto [ptr, ec] = std::from_chars(start, p_, d);
    // from_chars reports numbers too large and too small with the same code, so overflows has to
    // tell them apart: 1e400 is an error, while 1e-400 becomes zero with its sign kept.
    if (ec == std::errc::result_out_of_range) {
      if (overflows(int_start, int_end, exp_start)) return fail("number out of range", start);
      d = neg ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != p_) {
      return fail("invalid number", start);
    }
    out = Value::floating(d);
    return true;
  }

  // Whether an out-of-range number is too large (rather than too small).
  bool overflows(const char* int_start, const char* int_end, const char* exp_start) const {
    // Decimal exponent of the first non-zero digit.
    long lead;
    const char* q = int_start;
    while (q < int_end && *q == '0') ++q;
    if (q < int_end) {
      // Position of the leading digit: 123 gives 2, and in the other branch 0.00012 gives -4.
      lead = static_cast<long>(int_end - q) - 1;
    } else {
      lead = -1;
      const char* f = int_end;
      if (f < end_ && *f == '.') {
        ++f;
        while (f < end_ && *f == '0') { ++f; --lead; }
      }
    }
    long exp = 0;
    if (exp_start) {
      // exp_start comes after the e and an optional sign, so the character before it always exists
      // and is one of those.
      bool eneg = exp_start[-1] == '-';
      for (const char* e = exp_start; e < p_ && *e >= '0' && *e <= '9'; ++e) {
        // Further digits are ignored once exp reaches 100000, which stops a long exponent from
        // overflowing it.
        if (exp < 100000) exp = exp * 10 + (*e - '0');
      }
      if (eneg) exp = -exp;
    }
    // The sign of the sum is enough, as out-of-range numbers lie hundreds of powers of ten to
    // either side of 1. For 0.001e400 it is -3 + 400 = 397, too large.
    return lead + exp > 0;
  }
};

ParseResult parse(std::string text, Document& out) {
  // Replaces the old tree, text and arena, so values taken from out earlier become invalid. The
  // text must be in place before the Parser is built, because its constructor takes pointers into
  // it.
  out = Document();
  out.text_ = std::make_unique<std::string>(std::move(text));
  Parser p(out);
  return p.run();
}

// Supplies the found part of the read errors. Strings are quoted and escaped as in JSON, so
// control characters cannot break up a message, while arrays and objects are named by kind only,
// whatever their size.
std::string describe(const Value& v) {
  std::string s;
  switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::UInt: return "integer `" + std::to_string(v.as_uint()) + "`";
    case Value::Kind::NegInt: return "integer `" + std::to_string(v.as_negint()) + "`";
    case Value::Kind::Float:
      s = "floating point `";
      append_f64(s, v.as_double());
      s += "`";
      return s;
    case Value::Kind::String:
      s = "string ";
      append_json_string(s, v.as_string());
      return s;
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
  }
  return s;
}

}  // namespace vantrel_models::persist
