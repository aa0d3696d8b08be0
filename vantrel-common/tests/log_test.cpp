#include "vantrel_common/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace {
using vantrel_common::log::Capture;
using vantrel_common::log::Filter;
using vantrel_common::log::Level;

struct FilterCase {
  const char* spec;
  Level level;
  const char* target;
  bool enabled;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.spec << " / " << vantrel_common::log::level_name(c.level) << " / " << c.target;
}

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, DecidesByLongestMatchingTarget) {
  const auto& c = GetParam();
  auto f = Filter::parse(c.spec);
  ASSERT_TRUE(f) << c.spec;
  EXPECT_EQ(f->enabled(c.level, c.target), c.enabled) << c.spec << " " << c.target;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTable,
    ::testing::Values(FilterCase{"info", Level::Debug, "vantrel_ui", false},
                      FilterCase{"info", Level::Info, "vantrel_ui", true},
                      FilterCase{"DEBUG", Level::Debug, "vantrel_ui", true},
                      FilterCase{"warn", Level::Info, "vantrel_engine::export", false},
                      FilterCase{"warn,vantrel_engine=debug", Level::Debug, "vantrel_engine::export", true},
                      FilterCase{"warn,vantrel_engine=debug", Level::Debug, "vantrel_engine", true},
                      // a directive matches whole path segments only
                      FilterCase{"warn,vantrel_engine=debug", Level::Debug, "vantrel_engineering", false},
                      FilterCase{"vantrel_engine=debug,vantrel_engine::export=error", Level::Warn,
                                 "vantrel_engine::export", false},
                      FilterCase{"vantrel_engine=debug,vantrel_engine::export=error", Level::Debug,
                                 "vantrel_engine::composite", true},
                      // without a bare level, other targets get errors only
                      FilterCase{"vantrel_ui=trace", Level::Warn, "vantrel_ai", false},
                      FilterCase{"vantrel_ui", Level::Trace, "vantrel_ui::audio", true},
                      FilterCase{"off", Level::Error, "vantrel_ui", false}));

TEST(Filter, RejectsInvalidText) {
  for (const char* bad : {"", "   ", "lo!ud", "vantrel_ui=loud", "=debug", "a b=info", ","}) {
    EXPECT_FALSE(Filter::parse(bad)) << '"' << bad << '"';
  }
}

class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~Env() {
    if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Environment, FilterFallsBackToInfoWithoutMessage) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "verbose!!", "debug"}) {
    Env env("SPDLOG_LEVEL", value);
    const auto o = vantrel_common::log::options_from_environment();
    const bool debug_on = value && std::string(value) == "debug";
    EXPECT_EQ(o.filter.enabled(Level::Debug, "vantrel_ui"), debug_on) << (value ? value : "(unset)");
    EXPECT_TRUE(o.filter.enabled(Level::Info, "vantrel_ui"));
  }
}

TEST(Environment, NoColorMustBeNonEmptyToTurnColourOff) {
  struct {
    const char* value;
    bool colour;
  } cases[] = {{nullptr, true}, {"", true}, {"1", false}, {"yes", false}};
  for (const auto& c : cases) {
    Env env("NO_COLOR", c.value);
    EXPECT_EQ(vantrel_common::log::options_from_environment().colour, c.colour)
        << (c.value ? c.value : "(unset)");
  }
}

TEST(Capture, WritesStructuredLinesThroughTheFilter) {
  Capture capture(*Filter::parse("info,vantrel_engine=debug"));
  VLOG_DEBUG("vantrel_engine::export", "exporting timeline", {"frames", 90}, {"path", "/tmp/a b.mp4"});
  VLOG_DEBUG("vantrel_ui", "hidden");
  VLOG_WARN("vantrel_ui::preview_worker", "set-param-keyframe ignored: unparsable clip id");
  VLOG_INFO("vantrel_ui", "no fields");
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 3u);
  const std::regex shape(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z DEBUG vantrel_engine::export: )"
                         R"(exporting timeline frames=90 path="/tmp/a b\.mp4"$)");
  EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
  EXPECT_NE(lines[1].find(" WARN vantrel_ui::preview_worker: set-param-keyframe ignored"), std::string::npos);
  EXPECT_TRUE(lines[2].ends_with(" INFO vantrel_ui: no fields")) << lines[2];
  EXPECT_FALSE(capture.contains("hidden"));
}

TEST(Capture, FieldsQuoteOnlyWhatNeedsIt) {
  Capture capture;
  VLOG_ERROR("t", "m", {"a", "plain"}, {"b", ""}, {"c", "say \"hi\""}, {"d", true}, {"e", 1.5});
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(capture.lines()[0].ends_with(R"(t: m a=plain b="" c="say \"hi\"" d=true e=1.5)"))
      << capture.lines()[0];
}

}  // namespace
