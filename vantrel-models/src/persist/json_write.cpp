// The pretty writer and the number text of project files.

#include "vantrel_models/persist_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vantrel_models::persist {

namespace {

// Lays out the shortest round-trip digits of a finite, non-negative value given
// in scientific form ("d.ddde+XX"): plain notation for decimal exponents from -6
// to 12, exponent notation outside.
void lay_out(std::string& out, const char* sci, const char* sci_end) {
  char digits[32];
  int n = 0;
  const char* q = sci;
  for (; q < sci_end && *q != 'e'; ++q) {
    if (*q != '.') digits[n++] = *q;
  }
  int e = 0;
  if (q < sci_end) {
    ++q;
    bool neg = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    std::from_chars(q, sci_end, e);
    if (neg) e = -e;
  }
  if (e >= -6 && e <= 12) {
    if (e >= n - 1) {
      out.append(digits, static_cast<size_t>(n));
      out.append(static_cast<size_t>(e - n + 1), '0');
      out += ".0";
    } else if (e >= 0) {
      out.append(digits, static_cast<size_t>(e + 1));
      out += '.';
      out.append(digits + e + 1, static_cast<size_t>(n - e - 1));
    } else {
      out += "0.";
      out.append(static_cast<size_t>(-e - 1), '0');
      out.append(digits, static_cast<size_t>(n));
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits + 1, static_cast<size_t>(n - 1));
  }
  out += 'e';
  out += e < 0 ? '-' : '+';
  out += std::to_string(std::abs(e));
}

template <class F>
void append_float(std::string& out, F f) {
  if (std::signbit(f)) {
    out += '-';
    f = -f;
  }
  if (f == 0) {
    out += "0.0";
    return;
  }
  // Without a precision, to_chars gives the shortest digits that read back as
  // the same value, nearest to it and ties to even.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  lay_out(out, buf, r.ptr);
}

}  // namespace

void append_f32(std::string& out, float f) {
  if (!std::isfinite(f)) {
    out += "null";  // the only form a number that is not finite has in a file
    return;
  }
  append_float(out, f);
}

std::string json_float_text(float f) {
  std::string s;
  append_f32(s, f);
  return s;
}

void append_f64(std::string& out, double d) {
  if (std::isnan(d)) { out += "NaN"; return; }
  if (std::isinf(d)) { out += d < 0 ? "-inf" : "inf"; return; }
  append_float(out, d);
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t run = 0;  // start of the pending run of unescaped bytes
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

void Writer::newline_indent(size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;  // the top-level value
  // An array element: on its own line, after a comma unless it is the first.
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  newline_indent(empty_.size());
}

void Writer::key(std::string_view k) {
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  newline_indent(empty_.size());
  append_json_string(out_, k);
  out_ += ": ";
  after_key_ = true;
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  empty_.push_back(true);
}

void Writer::end_object() {
  bool was_empty = empty_.back();
  empty_.pop_back();
  if (!was_empty) newline_indent(empty_.size());
  out_ += '}';
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  empty_.push_back(true);
}

void Writer::end_array() {
  bool was_empty = empty_.back();
  empty_.pop_back();
  if (!was_empty) newline_indent(empty_.size());
  out_ += ']';
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::uint(uint64_t u) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  out_.append(buf, r.ptr);
}

void Writer::sint(int64_t i) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, r.ptr);
}

void Writer::f32(float f) {
  before_value();
  if (!std::isfinite(f)) {
    out_ += "null";
    return;
  }
  append_f32(out_, f);
}

void Writer::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

}  // namespace vantrel_models::persist
