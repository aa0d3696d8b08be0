/*
 * Checks that editing settings text changes only what an edit needs and leaves comments, spacing,
 * line ends and foreign keys as they were. The editing tests parse text or start from an empty
 * document, take a table handle from ensure_table, change keys through that handle and compare the
 * whole resulting text. Typed getters then confirm that the new text is also what the document
 * reports. The handle refers to a table of that document, so ensure_table comes before any
 * set_string or remove_key. The last tests cover lookups of the wrong type and the place named in
 * a parse error.
 */
#include "vantrel_settings/document.hpp"

#include <gtest/gtest.h>

namespace {
using vantrel_settings::Document;
using vantrel_settings::ensure_table;

// Uses EXPECT because ASSERT returns without a value and does not compile in a function that
// returns one. The error is read only when parsing failed, since the message is built through the
// conditional.
Document parsed(std::string text) {
  auto doc = Document::parse(std::move(text));
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
  return std::move(doc).value();
}

struct EnsureCase {
  const char* name;
  const char* before;
  const char* after;  // text once `ai` is ensured and `model` set to "m"
};

// GoogleTest finds this overload by argument lookup and shows the case's name instead of the raw
// bytes of its three pointers.
void PrintTo(const EnsureCase& c, std::ostream* os) { *os << c.name; }

class EnsureTable : public ::testing::TestWithParam<EnsureCase> {};

TEST_P(EnsureTable, GivesAStandardTableAndKeepsTheRest) {
  const auto& c = GetParam();
  Document doc = parsed(c.before);
  auto ai = ensure_table(doc, "ai");
  set_string(ai, "model", "m");
  // An edit reports trouble through fault() rather than a return value, so it is checked before
  // the text is compared.
  EXPECT_FALSE(doc.fault());
  EXPECT_EQ(doc.text(), c.after);
  EXPECT_TRUE(doc.has_table("ai"));
  EXPECT_EQ(doc.get_string("ai", "model"), "m");
}

// The expected texts fix where a table lands. A missing table goes at the end after one blank
// line, and a last line without a newline gets one first. An implicit table gets its header
// directly before [ai.extra], not at the end. An inline table moves to the end with one line per
// pair: model = "old" becomes "m" in its place, extra, sub and d.e follow unchanged, and the
// comment after the braces goes. Dotted keys stay dotted, so the new line there reads ai.model.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnsureTable,
    ::testing::Values(
        EnsureCase{"empty", "", "[ai]\nmodel = \"m\"\n"},
        EnsureCase{"missing", "# top\n[other]\nx = 1", "# top\n[other]\nx = 1\n\n[ai]\nmodel = \"m\"\n"},
        EnsureCase{"already_blank_line_at_end", "[other]\nx = 1\n\n", "[other]\nx = 1\n\n[ai]\nmodel = \"m\"\n"},
        EnsureCase{"existing_with_comments", "[ai]  # assistant\nbase_url = 'u' # here\n\n# next\n[b]\n",
                   "[ai]  # assistant\nbase_url = 'u' # here\nmodel = \"m\"\n\n# next\n[b]\n"},
        EnsureCase{"existing_empty_section", "[ai]\n# nothing yet\n[b]\n",
                   "[ai]\nmodel = \"m\"\n# nothing yet\n[b]\n"},
        EnsureCase{"header_last_without_newline", "[ai]", "[ai]\nmodel = \"m\""},
        EnsureCase{"plain_value_dropped", "ai = \"oops\"\nz = 1\n[b]\n", "z = 1\n[b]\n\n[ai]\nmodel = \"m\"\n"},
        EnsureCase{"array_of_tables_dropped", "[[ai]]\nx = 1\n[[ai]]\nx = 2\n[b]\ny = 1\n",
                   "[b]\ny = 1\n\n[ai]\nmodel = \"m\"\n"},
        EnsureCase{"inline_keeps_its_keys",
                   "ai = { model = \"old\", extra = [1, 2], sub = { a = 1 }, d.e = 'x' } # mine\n[b]\n",
                   "[b]\n\n[ai]\nmodel = \"m\"\nextra = [1, 2]\nsub = { a = 1 }\nd.e = 'x'\n"},
        EnsureCase{"implicit_gets_own_header", "[b]\n# extra\n[ai.extra]\nk = 1\n",
                   "[b]\n# extra\n[ai]\nmodel = \"m\"\n[ai.extra]\nk = 1\n"},
        EnsureCase{"dotted_keys_stay_dotted", "ai.base_url = \"u\" # c\ntop = 1\n[b]\n",
                   "ai.base_url = \"u\" # c\nai.model = \"m\"\ntop = 1\n[b]\n"},
        EnsureCase{"key_held_by_sub_table", "[ai]\nx = 1\n[ai.model]\nk = 1\n[b]\n",
                   "[ai]\nx = 1\nmodel = \"m\"\n[b]\n"},
        EnsureCase{"key_of_wrong_type_replaced_in_place", "[ai]\nmodel = 3 # n\n", "[ai]\nmodel = \"m\" # n\n"},
        EnsureCase{"multi_line_value_replaced_whole", "[ai]\nmodel = '''\na\nb'''\nz = 1\n",
                   "[ai]\nmodel = \"m\"\nz = 1\n"},
        EnsureCase{"crlf_line_ends", "[other]\r\nx = 1\r\n", "[other]\r\nx = 1\r\n\r\n[ai]\r\nmodel = \"m\"\r\n"},
        EnsureCase{"byte_order_mark", "\xEF\xBB\xBF[ai]\nmodel = 'é' # c\n",
                   "\xEF\xBB\xBF[ai]\nmodel = \"m\" # c\n"},
        EnsureCase{"non_ascii_before_value", "[ai]\n\"clé\" = \"ééé\"\nmodel = \"x\" # ü\n",
                   "[ai]\n\"clé\" = \"ééé\"\nmodel = \"m\" # ü\n"}));

// Equality is judged on the decoded value, so the single quotes and the three spaces before the
// comment survive; rewriting the line would give double quotes.
TEST(Document, SetStringLeavesEqualTextUntouched) {
  Document doc = parsed("[ai]\nmodel = 'same'   # literal\n");
  auto ai = ensure_table(doc, "ai");
  set_string(ai, "model", "same");
  EXPECT_EQ(doc.text(), "[ai]\nmodel = 'same'   # literal\n");
}

TEST(Document, StringsAreEscapedAndReadBack) {
  const std::string tricky = "a\"b\\c\nd\te\x01\x7F é";
  Document doc;
  auto ai = ensure_table(doc, "ai");
  set_string(ai, "model", tricky);
  EXPECT_EQ(doc.text(), "[ai]\nmodel = \"a\\\"b\\\\c\\nd\\te\\u0001\\u007F é\"\n");
  auto again = parsed(doc.text());
  EXPECT_EQ(again.get_string("ai", "model"), tricky);
}

TEST(Document, IllFormedUtf8IsStoredAsReplacementCharacters) {
  Document doc;
  auto ai = ensure_table(doc, "ai");
  // The literal is split because a hex escape takes every hex digit that follows, and "\xFFb"
  // would be read as one escape.
  set_string(ai, "model", "a\xFF" "b");
  EXPECT_FALSE(doc.fault());
  EXPECT_EQ(doc.get_string("ai", "model"), "a\xEF\xBF\xBD" "b");
}

TEST(Document, RemoveKeyTakesItsLinesOnly) {
  // The value spans three lines, and all three must go with the key while the comment above it
  // stays. Removing a key that is not there changes nothing.
  Document doc = parsed("[ai]\n# key below\napi_key = \"\"\"\nsecret\n\"\"\"\nmodel = \"m\"\n");
  auto ai = ensure_table(doc, "ai");
  remove_key(ai, "api_key");
  remove_key(ai, "missing");
  EXPECT_EQ(doc.text(), "[ai]\n# key below\nmodel = \"m\"\n");
}

TEST(Document, TypedLookupsIgnoreOtherTypesAndNonStandardTables) {
  // Each value resembles the type asked for without being it: "true" is a string and 1.0 a float.
  // The inline table does hold s, yet lookups see only standard tables.
  Document doc = parsed("inline = { s = \"x\" }\n[t]\ns = 1\nb = \"true\"\ni = 1.0\nok = 7\n");
  EXPECT_FALSE(doc.has_table("inline"));
  EXPECT_EQ(doc.get_string("inline", "s"), std::nullopt);
  EXPECT_EQ(doc.get_string("t", "s"), std::nullopt);
  EXPECT_EQ(doc.get_bool("t", "b"), std::nullopt);
  EXPECT_EQ(doc.get_integer("t", "i"), std::nullopt);
  EXPECT_EQ(doc.get_integer("t", "ok"), 7);
}

TEST(Document, ParseErrorNamesThePlace) {
  auto doc = Document::parse("a = 1\nb = \n");
  ASSERT_FALSE(doc.ok());
  EXPECT_NE(doc.error().find("line 2"), std::string::npos) << doc.error();
}

}  // namespace
