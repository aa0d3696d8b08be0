#include "vantrel_settings/document.hpp"

#include "text.hpp"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vantrel_settings {

namespace {

bool is_bare_key(std::string_view key) {
  if (key.empty()) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-';
  });
}

// A TOML basic string holding the text; ill-formed UTF-8 becomes U+FFFD, since
// the file must stay valid TOML.
std::string quote_string(std::string_view raw) {
  const std::string s = text::to_valid_utf8(raw);
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string key_text(std::string_view key) {
  return is_bare_key(key) ? std::string(key) : quote_string(key);
}

// Where and why the parser stopped.
struct Failure {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string description;

  // Something left open (a string, an array) ran to the end of the text, so
  // the line the parser names is not where the fault is.
  bool at_end() const { return description.find("end-of-file") != std::string::npos; }
  std::string text() const { return fmt::format("{} at line {}, column {}", description, line, column); }
};

Failure failure_of(const toml::parse_error& e) {
  return {e.source().begin.line, e.source().begin.column, std::string(e.description())};
}

std::optional<Failure> parse_failure(std::string_view text) {
  try {
    (void)toml::parse(text);
    return std::nullopt;
  } catch (const toml::parse_error& e) {
    return failure_of(e);
  }
}

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A line set aside because it could not be read: the parser and every edit
// see the marker in its place, the text written out has the line as it was.
struct SetAside {
  std::string marker;
  std::string original;
};

struct Readable {
  std::string text;  // with the markers
  std::vector<SetAside> set_aside;
  std::vector<UnreadLine> unread;
};

// The text with each line the parser cannot get past replaced by a marker,
// one line at a time, until the rest parses. A line that opens a table gives
// way to a table of its own that nothing reads, so the keys below it are not
// taken for keys of the table before; any other line gives way to a comment.
// When something left open runs to the end, the fault is the nearest line
// above whose removal lets the parser finish. Nothing when the text does not
// come apart so (too many faults, or one no single line explains).
std::optional<Readable> set_aside_unreadable(std::string_view source, Failure failure) {
  constexpr std::size_t kMostUnread = 64;
  constexpr std::size_t kMostParses = 4096;
  std::vector<std::string_view> lines;
  for (std::string_view rest = source;;) {
    const auto nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  std::string nonce = "vantrel-unread-line";
  while (source.find(nonce) != std::string_view::npos) nonce += "-x";

  enum class Mask { None, Table, Comment };
  std::vector<Mask> masks(lines.size(), Mask::None);
  auto opens_table = [&](std::size_t i) {
    const auto at = lines[i].find_first_not_of(" \t");
    return at != std::string_view::npos && lines[i][at] == '[';
  };
  auto next_mask = [&](std::size_t i) {
    return masks[i] == Mask::None && opens_table(i) ? Mask::Table : Mask::Comment;
  };
  auto marker = [&](std::size_t i, Mask m) {
    return m == Mask::Table ? fmt::format("[\"{}-{}\"]", nonce, i + 1) : fmt::format("#{}-{}", nonce, i + 1);
  };
  // The text with the masks, and line `trial` masked too when given.
  auto joined = [&](std::optional<std::size_t> trial = std::nullopt) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += '\n';
      const Mask m = trial == i ? next_mask(i) : masks[i];
      if (m == Mask::None) {
        out += lines[i];
      } else {
        out += marker(i, m);
        if (lines[i].ends_with('\r')) out += '\r';
      }
    }
    return out;
  };
  auto maskable = [&](std::size_t i) { return masks[i] != Mask::Comment && !is_blank_line(lines[i]); };

  std::size_t parses = 0;
  std::vector<UnreadLine> unread;
  for (;;) {
    // Lines from 0 here; the parser's from 1.
    std::size_t line = std::min(failure.line == 0 ? 0 : failure.line - 1, lines.size() - 1);
    if (failure.at_end()) {
      for (std::size_t i = line + 1; i-- > 0 && parses < kMostParses;) {
        if (!maskable(i)) continue;
        ++parses;
        const auto after = parse_failure(joined(i));
        if (!after || !after->at_end()) {
          line = i;
          break;
        }
      }
    }
    while (!maskable(line)) {
      if (line == 0) return std::nullopt;
      --line;
    }
    if (masks[line] == Mask::None) {
      if (unread.size() == kMostUnread) return std::nullopt;
      unread.push_back({line + 1, failure.description});
    }
    masks[line] = next_mask(line);
    if (++parses > kMostParses) return std::nullopt;
    std::string text = joined();
    if (auto next = parse_failure(text)) {
      failure = std::move(*next);
      continue;
    }
    Readable out{std::move(text), {}, {}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (masks[i] == Mask::None) continue;
      std::string_view original = lines[i];
      if (original.ends_with('\r')) original.remove_suffix(1);
      out.set_aside.push_back({marker(i, masks[i]), std::string(original)});
    }
    std::sort(unread.begin(), unread.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    out.unread = std::move(unread);
    return out;
  }
}

bool is_standard(const toml::node* n) {
  return n && n->is_table() && !n->as_table()->is_inline();
}

// Values, arrays and inline tables occupy the lines of their key-value pair; only
// standard tables and arrays of tables are spread over headers and sections.
bool is_leaf(const toml::node& n) {
  if (const auto* t = n.as_table()) return t->is_inline();
  if (const auto* a = n.as_array()) {
    return a->empty() || !a->front().is_table() || a->front().as_table()->is_inline();
  }
  return true;
}

}  // namespace

struct Document::Impl {
  // The text as parsed and edited, without the byte-order mark the file
  // may start with: the mark is no part of line 1.
  std::string text;
  toml::table root;
  std::vector<std::size_t> line_starts{0};  // byte offset of each line; line 1 first
  // The byte-order mark the source started with (or nothing); the text
  // written out starts with it again.
  std::string bom;
  std::optional<std::string> fault;
  // Lines that could not be read; `text` holds their markers, `shown` the
  // text with the lines themselves (only when there are any).
  std::vector<SetAside> set_aside;
  std::vector<UnreadLine> unread;
  std::string shown;
  // What the document writes out: the mark, then the shown text.
  std::string written;

  // `source` with every set-aside line back in its marker's place; an error
  // when a marker is no longer a line of its own, exactly once.
  std::optional<std::string> restore(std::string_view source, std::string& out) const {
    std::vector<int> seen(set_aside.size(), 0);
    out.clear();
    for (std::string_view rest = source;;) {
      const auto nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      const bool cr = line.ends_with('\r');
      const std::string_view content = cr ? line.substr(0, line.size() - 1) : line;
      std::size_t k = 0;
      while (k < set_aside.size() && set_aside[k].marker != content) ++k;
      if (k < set_aside.size()) {
        ++seen[k];
        out += set_aside[k].original;
        if (cr) out += '\r';
      } else {
        out += line;
      }
      if (nl == std::string_view::npos) break;
      out += '\n';
      rest.remove_prefix(nl + 1);
    }
    for (std::size_t k = 0; k < seen.size(); ++k) {
      if (seen[k] != 1) {
        return fmt::format("the change would reach line {}, which could not be read; mend that line first",
                           unread[k].line);
      }
    }
    return std::nullopt;
  }

  // Parses `source` and makes it the current text; the parser's error otherwise.
  std::optional<std::string> adopt(std::string source) {
    toml::table parsed;
    try {
      parsed = toml::parse(std::string_view(source));
    } catch (const toml::parse_error& e) {
      return failure_of(e).text();
    }
    if (!set_aside.empty()) {
      std::string restored;
      if (auto error = restore(source, restored)) return error;
      shown = std::move(restored);
    }
    text = std::move(source);
    root = std::move(parsed);
    line_starts.assign(1, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_starts.push_back(i + 1);
    }
    written = bom + (set_aside.empty() ? text : shown);
    return std::nullopt;
  }

  // Makes an edited text current. An edit that breaks the document is refused and
  // remembered, so a broken text is never written out.
  void commit(std::string edited) {
    if (fault) return;
    std::string restored;
    if (!set_aside.empty()) fault = restore(edited, restored);
    if (fault) return;
    if (auto error = adopt(std::move(edited))) {
      fault = fmt::format("edited settings no longer parse: {}", *error);
    }
  }

  std::string_view newline() const {
    const auto i = text.find('\n');
    return (i != std::string::npos && i > 0 && text[i - 1] == '\r') ? "\r\n" : "\n";
  }

  // Byte offset of a parser position (lines from 1, columns in characters from 1).
  std::size_t offset(const toml::source_position& pos) const {
    if (pos.line == 0) return 0;
    if (pos.line > line_starts.size()) return text.size();
    std::size_t i = line_starts[pos.line - 1];
    for (toml::source_index col = 1; col < pos.column && i < text.size(); ++col) {
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
  }

  char at(const toml::source_position& pos) const {
    const auto i = offset(pos);
    return i < text.size() ? text[i] : '\0';
  }

  std::size_t line_start(std::size_t line) const {
    return line >= 1 && line <= line_starts.size() ? line_starts[line - 1] : text.size();
  }
  // Offset just past the line's line break (the end of the text on the last line).
  std::size_t line_after(std::size_t line) const {
    return line < line_starts.size() ? line_starts[line] : text.size();
  }

  const toml::table* standard(std::string_view name) const {
    const toml::node* n = root.get(name);
    return is_standard(n) ? n->as_table() : nullptr;
  }

  // Whether the table's source is a header line naming exactly it ("[ai]"),
  // rather than a sub-table header that created it implicitly ("[ai.extra]").
  bool has_own_header(const toml::table& t, std::string_view name) const {
    const auto b = offset(t.source().begin);
    const auto e = offset(t.source().end);
    if (b >= text.size() || text[b] != '[' || e <= b) return false;
    try {
      const toml::table header = toml::parse(std::string_view(text).substr(b, e - b));
      const toml::node* n = header.get(name);
      return n && n->is_table() && n->as_table()->empty();
    } catch (const toml::parse_error&) {
      return false;
    }
  }

  // Every line that holds part of the node: its key-value pairs and its headers,
  // descendants included.
  void collect_lines(const toml::node& n, std::set<std::size_t>& lines) const {
    if (is_leaf(n)) {
      for (auto l = n.source().begin.line; l <= n.source().end.line; ++l) lines.insert(l);
    } else if (const auto* t = n.as_table()) {
      lines.insert(t->source().begin.line);
      for (auto&& [k, v] : *t) collect_lines(v, lines);
    } else if (const auto* a = n.as_array()) {
      for (auto&& e : *a) collect_lines(e, lines);
    }
  }

  std::string without_lines(const std::set<std::size_t>& lines) const {
    std::string out;
    for (std::size_t l = 1; l <= line_starts.size(); ++l) {
      if (!lines.count(l)) out.append(text, line_start(l), line_after(l) - line_start(l));
    }
    return out;
  }

  // The last line holding a key-value pair of the table's own section: its direct
  // pairs and those of dotted sub-tables, but not of sub-table sections.
  std::optional<std::size_t> last_own_line(const toml::table& t) const {
    std::optional<std::size_t> last;
    for (auto&& [k, v] : t) {
      std::optional<std::size_t> line;
      if (is_leaf(v)) {
        line = v.source().end.line;
      } else if (v.is_table() && at(v.source().begin) != '[') {
        line = last_own_line(*v.as_table());
      }
      if (line && (!last || *line > *last)) last = line;
    }
    return last;
  }

  // The pairs of an inline table as lines of a standard table, in file order.
  void inline_entries(const toml::table& t, const std::string& prefix,
                      std::vector<std::string>& out) const {
    std::vector<std::pair<std::string, const toml::node*>> kids;
    for (auto&& [k, v] : t) kids.emplace_back(std::string(k.str()), &v);
    std::sort(kids.begin(), kids.end(), [&](const auto& a, const auto& b) {
      return offset(a.second->source().begin) < offset(b.second->source().begin);
    });
    for (const auto& [k, v] : kids) {
      if (v->is_table() && at(v->source().begin) != '{') {
        inline_entries(*v->as_table(), prefix + key_text(k) + ".", out);  // a dotted key
      } else {
        const auto b = offset(v->source().begin);
        const auto e = offset(v->source().end);
        out.push_back(prefix + key_text(k) + " = " + text.substr(b, e - b));
      }
    }
  }

  // `base` with a new section for the table appended, set off by a blank line.
  std::string with_section(std::string base, std::string_view name,
                           const std::vector<std::string>& body) const {
    const auto nl = newline();
    if (!base.empty()) {
      if (base.back() != '\n') base += nl;
      const bool blank_before = base.size() >= 2 &&
                                (base.ends_with("\n\n") || base.ends_with("\n\r\n"));
      if (!blank_before) base += nl;
    }
    base += "[";
    base += key_text(name);
    base += "]";
    base += nl;
    for (const auto& line : body) {
      base += line;
      base += nl;
    }
    return base;
  }

  void splice(std::size_t begin, std::size_t end, std::string_view replacement) {
    std::string edited = text.substr(0, begin);
    edited += replacement;
    edited.append(text, end, std::string::npos);
    commit(std::move(edited));
  }

  // Adds `key = value` after the last pair of the table's own section (right
  // under its header when it has none).
  void insert_pair(const toml::table& t, std::string_view name, std::string_view key,
                   std::string_view value) {
    const bool header = at(t.source().begin) == '[';
    const auto last = last_own_line(t);
    const std::size_t anchor = last ? *last : t.source().begin.line;
    std::string pair = header ? std::string() : key_text(name) + ".";
    pair += key_text(key);
    pair += " = ";
    pair += value;
    const auto pos = line_after(anchor);
    const auto nl = newline();
    std::string insert;
    if (pos == text.size() && (text.empty() || text.back() != '\n')) {
      insert = std::string(text.empty() ? "" : nl) + pair;
    } else {
      insert = pair + std::string(nl);
    }
    splice(pos, pos, insert);
  }
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

namespace {

// Takes a UTF-8 byte-order mark off the start of the source and returns it
// (or nothing): editors of some systems write one, and it is kept on writing.
std::string take_bom(std::string& source) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (!source.starts_with(kBom)) return {};
  source.erase(0, kBom.size());
  return std::string(kBom);
}

}  // namespace

vantrel_common::Result<Document, std::string> Document::parse(std::string source) {
  auto impl = std::make_unique<Impl>();
  impl->bom = take_bom(source);
  if (auto error = impl->adopt(std::move(source))) return vantrel_common::Err{*error};
  return Document(std::move(impl));
}

vantrel_common::Result<Document, std::string> Document::parse_readable(std::string source) {
  auto impl = std::make_unique<Impl>();
  impl->bom = take_bom(source);
  if (auto error = impl->adopt(source)) {
    const auto failure = parse_failure(source);
    auto readable = failure ? set_aside_unreadable(source, *failure) : std::nullopt;
    if (!readable) return vantrel_common::Err{*error};
    // Markers are one per line, the unread lines in line order, so the k-th
    // of each names the same line.
    impl->set_aside = std::move(readable->set_aside);
    impl->unread = std::move(readable->unread);
    if (auto again = impl->adopt(std::move(readable->text))) return vantrel_common::Err{*again};
  }
  return Document(std::move(impl));
}

const std::string& Document::text() const { return impl_->written; }
const std::vector<UnreadLine>& Document::unread() const { return impl_->unread; }
const std::optional<std::string>& Document::fault() const { return impl_->fault; }

bool Document::has_table(std::string_view table) const {
  return impl_->standard(table) != nullptr;
}

std::optional<std::string> Document::get_string(std::string_view table,
                                                std::string_view key) const {
  const auto* t = impl_->standard(table);
  if (!t) return std::nullopt;
  if (const auto* v = t->get_as<std::string>(key)) return v->get();
  return std::nullopt;
}

std::optional<bool> Document::get_bool(std::string_view table, std::string_view key) const {
  const auto* t = impl_->standard(table);
  if (!t) return std::nullopt;
  if (const auto* v = t->get_as<bool>(key)) return v->get();
  return std::nullopt;
}

std::optional<std::int64_t> Document::get_integer(std::string_view table,
                                                  std::string_view key) const {
  const auto* t = impl_->standard(table);
  if (!t) return std::nullopt;
  if (const auto* v = t->get_as<std::int64_t>(key)) return v->get();
  return std::nullopt;
}

std::optional<std::size_t> Document::line_of(std::string_view table, std::string_view key) const {
  const auto* t = impl_->standard(table);
  const toml::node* v = t ? t->get(key) : nullptr;
  if (!v) return std::nullopt;
  return v->source().begin.line;
}

// The only way into a document's insides; kept here so the public header stays
// free of the parser.
struct DocumentAccess {
  static Document::Impl& get(Document& doc) { return *doc.impl_; }
};

namespace detail {
Document::Impl& impl_of(Document& doc) { return DocumentAccess::get(doc); }
}  // namespace detail

Table ensure_table(Document& doc, std::string_view name) {
  Document::Impl& d = detail::impl_of(doc);
  Table result(doc, std::string(name));
  if (d.fault) return result;

  const toml::node* n = d.root.get(name);
  if (is_standard(n)) {
    const auto& t = *n->as_table();
    if (d.at(t.source().begin) == '[' && !d.has_own_header(t, name)) {
      // Only sub-table headers made it; give it a header of its own just above
      // the first of them, so keys can be added to its section.
      const auto pos = d.line_start(t.source().begin.line);
      d.splice(pos, pos, fmt::format("[{}]{}", key_text(name), d.newline()));
    }
  } else {
    std::vector<std::string> carried;
    std::string base = d.text;
    if (n) {
      // An inline table keeps its keys in the new section; anything else under
      // the name is dropped.
      if (const auto* t = n->as_table()) d.inline_entries(*t, "", carried);
      std::set<std::size_t> lines;
      d.collect_lines(*n, lines);
      base = d.without_lines(lines);
    }
    d.commit(d.with_section(std::move(base), name, carried));
  }
  if (!d.fault && !d.standard(name)) throw std::logic_error("table ensured above");
  return result;
}

namespace {

// Sets a key of a root table to a value given as TOML text, unless `unchanged`
// says the current value already is the one wanted.
template <class Unchanged>
void set_value(Table& table, std::string_view key, const std::string& value,
               Unchanged unchanged) {
  Document& doc = table.document();
  Document::Impl& d = detail::impl_of(doc);
  // A key held by a sub-table is removed first and then added as a pair, hence
  // the second round.
  for (int round = 0; round < 2 && !d.fault; ++round) {
    table = ensure_table(doc, table.name());
    const toml::table* t = d.standard(table.name());
    if (!t) return;
    const toml::node* n = t->get(key);
    if (!n) {
      d.insert_pair(*t, table.name(), key, value);
      return;
    }
    if (unchanged(*n)) return;
    if (is_leaf(*n)) {
      d.splice(d.offset(n->source().begin), d.offset(n->source().end), value);
      return;
    }
    std::set<std::size_t> lines;
    d.collect_lines(*n, lines);
    d.commit(d.without_lines(lines));
  }
}

}  // namespace

void set_string(Table& table, std::string_view key, std::string_view text) {
  set_value(table, key, quote_string(text), [&](const toml::node& n) {
    const auto* s = n.as_string();
    return s && s->get() == text;
  });
}

void set_bool(Table& table, std::string_view key, bool value) {
  set_value(table, key, value ? "true" : "false", [&](const toml::node& n) {
    const auto* b = n.as_boolean();
    return b && b->get() == value;
  });
}

void set_integer(Table& table, std::string_view key, std::int64_t value) {
  set_value(table, key, std::to_string(value), [&](const toml::node& n) {
    const auto* i = n.as_integer();
    return i && i->get() == value;
  });
}

void remove_key(Table& table, std::string_view key) {
  Document& doc = table.document();
  Document::Impl& d = detail::impl_of(doc);
  table = ensure_table(doc, table.name());
  const toml::table* t = d.standard(table.name());
  if (!t || d.fault) return;
  const toml::node* n = t->get(key);
  if (!n) return;
  std::set<std::size_t> lines;
  d.collect_lines(*n, lines);
  d.commit(d.without_lines(lines));
}

}  // namespace vantrel_settings
