#include "vantrel_common/log.hpp"
#include "vantrel_common/log_output.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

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

// ---- The output nobody reads --------------------------------------------------

// A pipe of one page whose reader stays but reads nothing yet, as a pager
// waiting at its first screen.
class StalledOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(ends_, O_CLOEXEC), 0);
    ASSERT_GT(::fcntl(ends_[1], F_SETPIPE_SZ, 4096), 0);
    ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    vantrel_common::log::Options o;
    o.colour = false;
    vantrel_common::log::install_to(o, ends_[1]);
  }
  void TearDown() override {
    // Back to the process's own output before the pipe goes.
    vantrel_common::log::Options o;
    o.colour = false;
    vantrel_common::log::install(o);
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  std::string read_all() {
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = ::read(ends_[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  int ends_[2] = {-1, -1};
};

// Every line logged into the stalled pipe returns at once; once the reader
// reads again, each line is either in what it reads or in the count of
// dropped lines written before the next line, and none is in both.
TEST_F(StalledOutput, NoLineWaitsAndEveryDroppedLineIsCounted) {
  constexpr int kLines = 20000;
  const auto began = std::chrono::steady_clock::now();
  std::thread worker([] {
    for (int i = 0; i < kLines; ++i) VLOG_INFO("vantrel_ui::preview_worker", "an edit landed", {"edit", i});
  });
  worker.join();
  // Far more than the pipe holds: a writer that waited would never get here.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  ASSERT_TRUE(vantrel_common::log::settle(std::chrono::seconds(10)));

  std::string seen = read_all();
  EXPECT_FALSE(seen.empty());
  // The reader reads on, with room for all that waits.
  ASSERT_GT(::fcntl(ends_[0], F_SETPIPE_SZ, 1 << 20), 0);
  VLOG_INFO("vantrel_ui", "the reader reads again");
  ASSERT_TRUE(vantrel_common::log::settle(std::chrono::seconds(10)));
  seen += read_all();

  // Lines come whole and in order; every count stands for the lines dropped
  // since the last line written.
  std::size_t written = 0, dropped = 0, notices = 0;
  long last = -1;
  static const std::regex edit(R"(an edit landed edit=(\d+)$)");
  static const std::regex notice(R"( WARN vantrel_common::log: log lines were dropped[^\n]* dropped=(\d+)$)");
  std::size_t from = 0;
  std::string last_line, before_last;
  for (std::size_t nl; (nl = seen.find('\n', from)) != std::string::npos; from = nl + 1) {
    const std::string line = seen.substr(from, nl - from);
    std::smatch m;
    if (std::regex_search(line, m, edit)) {
      EXPECT_GT(std::stol(m[1]), last) << line;
      last = std::stol(m[1]);
      ++written;
    } else if (std::regex_search(line, m, notice)) {
      dropped += std::stoull(m[1]);
      ++notices;
    }
    before_last = std::exchange(last_line, line);
  }
  EXPECT_EQ(from, seen.size()) << "a line was cut";
  EXPECT_GT(notices, 0u);
  EXPECT_EQ(written + dropped, static_cast<std::size_t>(kLines));
  // The count comes before the next line once the output reads again.
  EXPECT_TRUE(last_line.ends_with(" INFO vantrel_ui: the reader reads again")) << last_line;
  EXPECT_NE(before_last.find("log lines were dropped"), std::string::npos) << before_last;
}

// The descriptor the program shares with what started it keeps its own
// flags: the shell behind a terminal or the next program in a pipeline
// never sees its writes refused.
TEST_F(StalledOutput, TheSharedDescriptorStaysAsItWas) {
  VLOG_INFO("vantrel_ui", "a line");
  ASSERT_TRUE(vantrel_common::log::settle(std::chrono::seconds(10)));
  EXPECT_EQ(::fcntl(ends_[1], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(read_all().find("vantrel_ui: a line\n"), std::string::npos);
}

}  // namespace
