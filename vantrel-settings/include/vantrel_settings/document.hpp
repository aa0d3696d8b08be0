#pragma once
// An editable TOML document that keeps its text.
//
// Every edit splices new text into the original at the place the parser located,
// so whatever an edit does not touch (comments, blank lines, order, quoting,
// spacing, other tables and keys) stays byte for byte. After each edit the text
// is parsed again, so lookups always see the current document. A UTF-8
// byte-order mark at the start of the text is set aside before parsing (line 1
// is what follows it) and starts the text written out again.

#include "vantrel_common/result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_settings {

class Document;

// A line of a settings text that could not be read.
struct UnreadLine {
  std::size_t line = 0;  // from 1
  std::string reason;    // the parser's description

  bool operator==(const UnreadLine&) const = default;
};

// A root-level standard table of a document, named; obtained from ensure_table.
class Table {
 public:
  const std::string& name() const { return name_; }
  Document& document() const { return *doc_; }

 private:
  friend Table ensure_table(Document& doc, std::string_view name);
  Table(Document& doc, std::string name) : doc_(&doc), name_(std::move(name)) {}
  Document* doc_;
  std::string name_;
};

class Document {
 public:
  // An empty document.
  Document();
  // Parses TOML text (UTF-8); the error is the parser's description with the
  // line and column.
  static vantrel_common::Result<Document, std::string> parse(std::string text);
  // Parses as much of the text as can be read: each line the parser cannot
  // get past is set aside (see unread) and the rest is parsed without it, the
  // lines below a table header that is set aside belonging to no table that
  // is read. The text stays whole: set-aside lines keep their place and bytes
  // through every edit, and an edit that would reach one is refused (fault).
  // The parser's error when the text does not come apart into lines that way.
  static vantrel_common::Result<Document, std::string> parse_readable(std::string text);

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  // The current text.
  const std::string& text() const;
  // The lines parse_readable set aside, in line order; empty for a document
  // that parsed whole.
  const std::vector<UnreadLine>& unread() const;

  // Whether `table` names a root-level standard table (a section with a header,
  // or one made by dotted keys); an inline table, an array of tables or a plain
  // value under that name does not count.
  bool has_table(std::string_view table) const;

  // Typed lookups of a key in a root-level standard table: empty when the table
  // or key is missing or the key holds another type.
  std::optional<std::string> get_string(std::string_view table, std::string_view key) const;
  std::optional<bool> get_bool(std::string_view table, std::string_view key) const;
  std::optional<std::int64_t> get_integer(std::string_view table, std::string_view key) const;
  // The line (from 1) where a key of a root-level standard table starts its
  // value, whatever its type; empty when the table or key is missing.
  std::optional<std::size_t> line_of(std::string_view table, std::string_view key) const;

  // Set when an edit could not keep the text valid TOML; the text is then left
  // as it was before that edit and should not be written out.
  const std::optional<std::string>& fault() const;

  struct Impl;

 private:
  friend struct DocumentAccess;
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The root-level standard table `name`, inserted empty when the name is missing
// or holds a plain value or an array of tables (that content is dropped). An
// inline table under that name becomes a standard table with the same keys.
Table ensure_table(Document& doc, std::string_view name);

// Leaves the key alone when it already holds a string with exactly these bytes;
// otherwise stores the text as a string, replacing whatever the key held.
void set_string(Table& table, std::string_view key, std::string_view text);
// Same, for a boolean and for an integer (compared by value).
void set_bool(Table& table, std::string_view key, bool value);
void set_integer(Table& table, std::string_view key, std::int64_t value);
// Removes the key and its line; a missing key is no error.
void remove_key(Table& table, std::string_view key);

}  // namespace vantrel_settings
