/*
 * Runs OpenAiCompatProvider against a scripted server and checks both the bytes it sends and what
 * it makes of the answers. A test gives the server its canned responses, runs a turn, often
 * through run_turn, and then looks at the reply or the ProviderError, and where it matters at the
 * requests the server recorded. The larger tests are tables with a fresh server for each row, so
 * no response or request carries over to the next. The timing tests rely on a server that goes
 * quiet. The last two tests call cut_error_body and resolve_api_key directly and need no server.
 */
#include "fake_server.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_common/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
using namespace vantrel_ai::agent;
using vantrel_ai::providers::openai_compat::OpenAiCompatProvider;
using vantrel_ai::providers::openai_compat::cut_error_body;
using vantrel_ai::providers::openai_compat::resolve_api_key;
using fake_server::Server;

// What one turn gave: the final result, and beside it the text pieces in the order the callback
// received them. The pieces are kept even when the result is an error, so a test can see what was
// shown before the failure.
struct Turn {
  vantrel_common::Result<TurnReply, ProviderError> result;
  std::vector<std::string> fragments;
};

// Sends the single user message "hi" to the model "m" and waits for the turn to end. Without a
// flag the turn cannot be cancelled. A given flag is passed on by reference, so another thread can
// set it while this call blocks.
Turn run_turn(Server& server, std::optional<std::string> key = std::nullopt, const std::atomic<bool>* flag = nullptr,
              std::vector<ToolSpec> tools = {}) {
  OpenAiCompatProvider p(server.base_url(), "m", std::move(key));
  std::atomic<bool> never{false};
  std::vector<std::string> fragments;
  // The callback gets a view, so each piece is copied into a string of its own before the callback
  // returns.
  auto r = p.stream_turn({ChatMessage{ChatMessage::User{"hi"}}}, tools, flag ? *flag : never,
                         [&](std::string_view s) { fragments.emplace_back(s); });
  return Turn{std::move(r), std::move(fragments)};
}

// Compares the whole body as text, so a change in key order, escaping or an added member fails
// here even if the JSON would mean the same.
TEST(Provider, SendsExactRequestBytes) {
  Server server({fake_server::stream({"data: [DONE]\n"})});
  // The two extra slashes must be dropped: the request line below has to be /v1/chat/completions
  // without a doubled slash.
  OpenAiCompatProvider p(server.base_url() + "//", "gpt-x", std::string("sk-secret"));
  std::atomic<bool> cancel{false};
  // One message of each role, plus the assistant in both shapes: with a tool call, and with text
  // only, where the expected body has no tool_calls member at all. The two bytes C3 A9 are "é" in
  // UTF-8 and must arrive unescaped.
  std::vector<ChatMessage> msgs{
      ChatMessage{ChatMessage::System{"sys"}},
      ChatMessage{ChatMessage::User{"caf\xC3\xA9"}},
      ChatMessage{ChatMessage::Assistant{"", {ToolCall{"c1", "add_track", nlohmann::json::parse(R"({"name":"a","kind":"video"})")}}}},
      ChatMessage{ChatMessage::Tool{"c1", "ok"}},
      ChatMessage{ChatMessage::Assistant{"done", {}}},
  };
  std::vector<ToolSpec> tools{ToolSpec{"t", "d", nlohmann::json{{"type", "object"}}}};
  ASSERT_TRUE(p.stream_turn(msgs, tools, cancel, [](std::string_view) {}).ok());
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  // nlohmann::json keeps object keys sorted, hence "messages" before "model". The call's arguments
  // travel as a string holding JSON, and are sorted too: name, kind above becomes kind, name here.
  EXPECT_EQ(reqs[0].body,
            R"({"messages":[{"content":"sys","role":"system"},{"content":"café","role":"user"},)"
            R"({"content":"","role":"assistant","tool_calls":[{"function":{"arguments":"{\"kind\":\"video\",\"name\":\"a\"}","name":"add_track"},"id":"c1","type":"function"}]},)"
            R"({"content":"ok","role":"tool","tool_call_id":"c1"},{"content":"done","role":"assistant"}],)"
            R"("model":"gpt-x","stream":true,"tools":[{"function":{"description":"d","name":"t","parameters":{"type":"object"}},"type":"function"}]})");
  const std::string& head = reqs[0].head;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(head.rfind("POST /v1/chat/completions HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_NE(head.find("\r\nAuthorization: Bearer sk-secret\r\n"), std::string::npos);
  // The colon matters: "Accept:" does not match the Accept-Encoding header that is expected below.
  EXPECT_EQ(head.find("Accept:"), std::string::npos);
  EXPECT_EQ(head.find("Expect:"), std::string::npos);
  EXPECT_EQ(head.find("User-Agent"), std::string::npos);
  EXPECT_NE(head.find("\r\nAccept-Encoding: gzip\r\n"), std::string::npos);
}

TEST(Provider, RedirectsAreNotFollowed) {
  fake_server::Response redirect{{{"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 0}}, 0};
  // The second answer is there as bait: a client that followed the redirect would get a good reply
  // and leave two requests instead of one.
  Server server({redirect, fake_server::stream({fake_server::text_chunk("followed"), "data: [DONE]\n"})});
  auto t = run_turn(server);
  ASSERT_FALSE(t.result.ok());
  EXPECT_EQ(t.result.error().kind, ProviderError::Kind::BadResponse);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(Provider, NoKeyNoAuthorizationAndNoToolsMember) {
  Server server({fake_server::stream({"data: [DONE]\n"})});
  ASSERT_TRUE(run_turn(server).result.ok());
  auto reqs = server.requests();
  EXPECT_EQ(reqs[0].head.find("Authorization"), std::string::npos);
  // With no tools the member is left out, not sent as an empty array.
  EXPECT_EQ(reqs[0].body, R"({"messages":[{"content":"hi","role":"user"}],"model":"m","stream":true})");
}

// One stream and the reply it must give. The fragments are pieces of the byte stream, not lines: a
// line may run over several of them, and one may hold several lines.
struct StreamCase {
  const char* name;
  std::vector<std::string> fragments;
  std::string content;
  std::vector<std::pair<std::string, std::string>> calls;  // name, compact arguments
  FinishReason finish;
};

TEST(Provider, ReadsStreamsWhateverTheirSplitting) {
  // The two halves of one tool call. Only the first has the id and the name; the second is matched
  // to it by index 0. Joined, the argument pieces give {"kind": "video"}, which is parsed and
  // dumped again as {"kind":"video"}.
  const std::string call0 = R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"a","function":{"name":"add_track","arguments":"{\"kind\":"}}]}}]})";
  const std::string call0b = R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":" \"video\"}"}}]}}]})";
  // The rows also fix how the finish is chosen. A finish_reason that was sent is kept: "stop"
  // gives Stop even with tool calls present, "length" gives Length. If none came before [DONE],
  // the result is ToolCalls when there are calls and Other when there is only text. A
  // finish_reason completes an answer without [DONE], as in the second-last-but-one and the last
  // row. In the last row, index 1 alone creates two calls: slot 0 gets an empty name, and blank
  // arguments are read as {}.
  std::vector<StreamCase> cases{
      {"split lines and CRLF",
       {"data: {\"choices\":[{\"delta\":{\"content\":\"Hel", "lo\"}}]}\r\n\r\n", "data:{\"choices\":[{\"delta\":{\"content\":\" you\"},\"finish_reason\":\"stop\"}]}\r\n", "data:[DONE]\r\n"},
       "Hello you", {}, FinishReason::Stop},
      {"done without a space ends reading, later lines unread",
       {fake_server::text_chunk("a"), "data:[DONE]\n", fake_server::text_chunk("b")}, "a", {}, FinishReason::Other},
      {"capital or indented prefixes and comments are skipped",
       {"DATA: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n", " data: [DONE]\n", ": comment\nevent: e\n", fake_server::text_chunk("y"),
        "data: [DONE]\n"},
       "y", {}, FinishReason::Other},
      {"empty choices change nothing; last line without a line feed",
       {"data: {\"choices\":[]}\n", "data: {\"choices\":[{\"delta\":{\"content\":\"z\"},\"finish_reason\":\"length\"}]}"},
       "z", {}, FinishReason::Length},
      {"arguments split across chunks; no finish gives tool calls",
       {fake_server::data(call0), fake_server::data(call0b), "data: [DONE]\n"}, "",
       {{"add_track", R"({"kind":"video"})"}}, FinishReason::ToolCalls},
      {"index 1 only leaves an empty call first; stop is kept",
       {fake_server::data(R"({"choices":[{"delta":{"tool_calls":[{"index":1,"id":"b","function":{"name":"remove_clip","arguments":"  "}}]},"finish_reason":"stop"}]})")},
       "", {{"", "{}"}, {"remove_clip", "{}"}}, FinishReason::Stop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server({fake_server::stream(c.fragments, 20)});
    auto t = run_turn(server);
    ASSERT_TRUE(t.result.ok()) << t.result.error().to_string();
    EXPECT_EQ(t.result->content, c.content);
    // Only the joined text is compared, since how many pieces the callback gets is not part of the
    // rule.
    std::string joined;
    for (auto& p : t.fragments) joined += p;
    EXPECT_EQ(joined, c.content);
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(t.result->tool_calls.size(), c.calls.size());
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(t.result->tool_calls[i].name, c.calls[i].first);
      EXPECT_EQ(t.result->tool_calls[i].arguments.dump(), c.calls[i].second);
    }
    EXPECT_EQ(t.result->finish, c.finish);
  }
}

// A chunked stream whose connection closes part-way through a chunk, after
// a first piece of text.
fake_server::Response cut_stream() {
  const std::string first = fake_server::text_chunk("Sure");
  char size[32];
  // A chunk header is the size in hexadecimal, so %zx and not a decimal format.
  std::snprintf(size, sizeof size, "%zx\r\n", first.size());
  // The first chunk is complete. The second announces hex 400, that is 1024 bytes, but only 16
  // follow, so the reader can tell that the body was cut and did not end.
  return fake_server::Response{
      {{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n", 0},
       {size + first + "\r\n", 5},
       {"400\r\ndata: {\"choices\"", 5}},
      0};
}

// One answer that must fail, with the kind and the text the error must have. A trailing '*' is
// used where the text goes on with details this test does not pin down, such as a parser's own
// message.
struct ErrorCase {
  const char* name;
  fake_server::Response response;
  ProviderError::Kind kind;
  std::string text;  // the whole display text, or a prefix when it ends in '*'
};

// Separates the three kinds of failure: Http for an error status, BadResponse for an answer whose
// content cannot be used, and BrokenOff for one that ended before it was complete.
TEST(Provider, ReportsBadAnswers) {
  const std::string html(1000, 'h');
  // Several rows sit just past a limit. Call indexes start at 0, so with at most 64 calls index 64
  // is the first one refused. The nested arguments are 513 arrays deep against a limit of 512;
  // they lie inside a JSON string, so the chunk around them still parses and the error names the
  // tool call. The bytes E2 80 A6 are the ellipsis in UTF-8, added after the 500 bytes that are
  // kept.
  std::vector<ErrorCase> cases{
      {"404 with a long HTML body is cut at 500 bytes", fake_server::plain(404, html, "text/html"),
       ProviderError::Kind::Http, "the AI provider returned HTTP 404: " + html.substr(0, 500) + "\xE2\x80\xA6"},
      {"an empty error body", fake_server::plain(500, ""), ProviderError::Kind::Http,
       "the AI provider returned HTTP 500: "},
      {"a 2xx answer without any event data", fake_server::plain(200, "{\"choices\":[]}"),
       ProviderError::Kind::BadResponse, "unexpected response from the AI provider: the answer held no server-sent event data"},
      {"a chunk that is not JSON", fake_server::stream({"data: {nope\n"}), ProviderError::Kind::BadResponse,
       "unexpected response from the AI provider: bad SSE chunk: *"},
      {"arguments cut in the middle of an object",
       fake_server::stream({fake_server::data(R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"name":"move_clip","arguments":"{\"clip\":"}}]}}]})"),
                            "data: [DONE]\n"}),
       ProviderError::Kind::BadResponse, "unexpected response from the AI provider: tool call 'move_clip' has unparseable arguments: *"},
      {"a tool-call index past the 64-call bound",
       fake_server::stream({fake_server::data(R"({"choices":[{"delta":{"tool_calls":[{"index":64,"function":{"name":"x"}}]}}]})")}),
       ProviderError::Kind::BadResponse,
       "unexpected response from the AI provider: tool call index 64 is out of range (at most 64 calls per answer)"},
      {"an error inside a stream that began as a success",
       fake_server::stream({fake_server::text_chunk("Sure"),
                            fake_server::data(R"({"error":{"message":"model overloaded","type":"server_error"}})"),
                            fake_server::text_chunk("never read"), "data: [DONE]\n"}),
       ProviderError::Kind::BadResponse,
       "unexpected response from the AI provider: the stream reported an error: model overloaded"},
      {"an in-stream error without a message", fake_server::stream({fake_server::data(R"({"error":{"code":5}})")}),
       ProviderError::Kind::BadResponse, "unexpected response from the AI provider: the stream reported an error: (no message)"},
      {"an in-stream error given as text", fake_server::stream({fake_server::data(R"({"error":"quota exceeded"})")}),
       ProviderError::Kind::BadResponse, "unexpected response from the AI provider: the stream reported an error: quota exceeded"},
      {"tool-call arguments nested past the limit",
       fake_server::stream({fake_server::data(
           R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"name":"add_track","arguments":")" +
           std::string(513, '[') + std::string(513, ']') + R"("}}]}}]})"), "data: [DONE]\n"}),
       ProviderError::Kind::BadResponse,
       "unexpected response from the AI provider: tool call 'add_track' has unparseable arguments: nesting deeper than 512 levels: *"},
      {"a line that is not UTF-8", fake_server::stream({"data: \xFF\xFE\n"}), ProviderError::Kind::BadResponse,
       "unexpected response from the AI provider: stream read failed: *"},
      {"a stream cut off in the middle of a chunk", cut_stream(), ProviderError::Kind::BrokenOff,
       "the answer of the AI provider broke off: stream read failed: *"},
      // Closed cleanly between two lines: nothing says the answer was whole.
      {"text that ends without [DONE] or a finish reason", fake_server::stream({fake_server::text_chunk("Sure, I will")}),
       ProviderError::Kind::BrokenOff,
       "the answer of the AI provider broke off: stream read failed: the stream closed before the answer was complete "
       "(no [DONE] and no finish_reason)"},
      {"tool calls that end without [DONE] or a finish reason",
       fake_server::stream({fake_server::data(R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"name":"remove_clip","arguments":"{\"clip\":1}"}}]}}]})")}),
       ProviderError::Kind::BrokenOff, "the answer of the AI provider broke off: stream read failed: the stream closed*"},
  };
  // A fresh server per row; the row's name goes into the trace, as a failure would otherwise not
  // say which row it belongs to.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server({c.response});
    auto t = run_turn(server);
    ASSERT_FALSE(t.result.ok());
    EXPECT_EQ(t.result.error().kind, c.kind);
    const std::string text = t.result.error().to_string();
    // With a trailing '*', drop it and test the rest as a prefix; without one, the whole text must
    // match.
    if (!c.text.empty() && c.text.back() == '*')
      EXPECT_EQ(text.rfind(c.text.substr(0, c.text.size() - 1), 0), 0u) << text;
    else
      EXPECT_EQ(text, c.text);
  }
}

// A refused answer shows the text it refused cut to about 500 bytes with an
// ellipsis, however large it was: it goes to the panel and the log.
TEST(Provider, RefusedTextsAreCutInTheError) {
  const std::string prefix = "unexpected response from the AI provider: ";
  // 120,000 bytes, nested 60,000 deep: far past both the nesting limit and the 500-byte cut.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  const std::string unclosed = "{\"text\": \"" + std::string(120000, 'a');
  const std::string bad_chunk = std::string("{").append(120000, 'b');
  // Wraps the arguments in a one-call stream. Building the chunk with dump() escapes the quotes in
  // them, so the chunk itself is valid JSON and only the arguments are refused.
  auto call_with = [](const std::string& arguments) {
    using json = nlohmann::json;
    const json call{{"index", 0}, {"function", json{{"name", "add_track"}, {"arguments", arguments}}}};
    const json chunk{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({call})}}}}})}};
    return fake_server::stream({fake_server::data(chunk.dump()), "data: [DONE]\n"});
  };
  // The middle of the message, the parser's reason, is left open: a row gives only what comes
  // before it and what comes after it.
  struct Case {
    const char* name;
    fake_server::Response response;
    std::string start;  // what the text begins with
    std::string end;    // what it ends with
  } cases[] = {
      {"arguments nested 60,000 levels", call_with(deep),
       prefix + "tool call 'add_track' has unparseable arguments: nesting deeper than 512 levels: ",
       ": " + deep.substr(0, 500) + "\xE2\x80\xA6"},
      {"arguments with a string that never closes", call_with(unclosed),
       prefix + "tool call 'add_track' has unparseable arguments: ", ": " + unclosed.substr(0, 500) + "\xE2\x80\xA6"},
      {"a chunk that is not JSON", fake_server::stream({"data: " + bad_chunk + "\n"}), prefix + "bad SSE chunk: ",
       ": " + bad_chunk.substr(0, 500) + "\xE2\x80\xA6"},
  };
  // The size limit at the end of this loop is the start plus 1008 bytes: two cut pieces, the
  // reason and the refused text, each of at most 500 bytes and a 3-byte ellipsis, and 2 bytes for
  // the ": " between them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Server server({c.response});
    auto t = run_turn(server);
    ASSERT_FALSE(t.result.ok());
    const std::string text = t.result.error().to_string();
    EXPECT_EQ(text.rfind(c.start, 0), 0u) << text.substr(0, 200);
    // Must stop the test here: if the text were shorter than the expected end, the unsigned
    // subtraction below would wrap and substr would throw.
    ASSERT_GE(text.size(), c.end.size());
    EXPECT_EQ(text.substr(text.size() - c.end.size()), c.end) << text.substr(0, 200);
    // The reason in between is cut too (a parser quotes what it read last).
    EXPECT_LE(text.size(), c.start.size() + 2 * (500 + 3) + 2) << text.substr(0, 200);
  }
}

TEST(Provider, LongLineIsRefusedWithoutBufferingIt) {
  // 9 MiB without a line feed, sent in fragments.
  std::vector<std::string> fragments{"data: \""};
  // 1 << 20 bytes is 1 MiB, so the ninth piece takes the line past the 8 MiB limit although no
  // line feed has come.
  for (int i = 0; i < 9; ++i) fragments.push_back(std::string(1 << 20, 'a'));
  Server server({fake_server::stream(fragments, 1)});
  auto t = run_turn(server);
  ASSERT_FALSE(t.result.ok());
  EXPECT_EQ(t.result.error().to_string(), "unexpected response from the AI provider: a stream line is longer than 8 MiB");
}

TEST(Provider, ClosedPortIsUnreachableWithTheUrl) {
  const int port = fake_server::closed_port();
  // This base has no /v1, so the expected URL is the base followed directly by /chat/completions;
  // the provider adds no version of its own.
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  OpenAiCompatProvider p(base, "m", std::string("sk-secret"));
  std::atomic<bool> cancel{false};
  auto r = p.stream_turn({}, {}, cancel, [](std::string_view) {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, ProviderError::Kind::Unreachable);
  // The message has to name the URL to be of use, but neither the key nor the header that carries
  // it.
  const std::string text = r.error().to_string();
  EXPECT_EQ(text.rfind("could not reach the AI provider: " + base + "/chat/completions: ", 0), 0u) << text;
  EXPECT_EQ(text.find("sk-secret"), std::string::npos);
  EXPECT_EQ(text.find("Authorization"), std::string::npos);
}

// Cancelling must work while the turn is waiting for data, not only when the next piece arrives.
TEST(Provider, StopDuringAStallEndsWithinASecond) {
  Server server({fake_server::stream({fake_server::text_chunk("partial")}, 0, 10'000)});
  std::atomic<bool> cancel{false};
  // The turn blocks this thread, so another one has to set the flag. It holds cancel by reference
  // and is joined before that goes out of scope.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  auto start = std::chrono::steady_clock::now();
  auto t = run_turn(server, std::nullopt, &cancel);
  auto took = std::chrono::steady_clock::now() - start;
  // Join before the first ASSERT: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the whole program.
  stopper.join();
  ASSERT_FALSE(t.result.ok());
  EXPECT_EQ(t.result.error().kind, ProviderError::Kind::Cancelled);
  // Text that came before the stop has already been handed to the callback.
  EXPECT_EQ(t.fragments, std::vector<std::string>{"partial"});
  // The flag is set after 300 ms, which leaves 1000 ms for the turn to notice it and return.
  EXPECT_LT(took, std::chrono::milliseconds(1300));
}

TEST(Provider, StallWithoutDataEndsWithAClearError) {
  Server server({fake_server::stream({fake_server::text_chunk("a")}, 0, 5'000)});
  OpenAiCompatProvider p(server.base_url(), "m", std::nullopt);
  // Set on a provider made here, as run_turn offers no way to change the timeout. At 300 ms it
  // runs out long before the server is done waiting.
  p.set_stall_timeout(std::chrono::milliseconds(300));
  std::atomic<bool> cancel{false};
  auto r = p.stream_turn({}, {}, cancel, [](std::string_view) {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, ProviderError::Kind::BrokenOff);
  EXPECT_EQ(r.error().to_string(), "the answer of the AI provider broke off: stream read failed: no data from the server for 300 ms");
  EXPECT_EQ(r.error().sentence(), "The answer of the AI provider broke off before it was complete; try again");

  // Silent from the start: no answer began.
  Server mute({fake_server::Response{{}, 5'000}});
  // The same timeout, but with no byte sent at all. The kind is again BrokenOff; only sentence()
  // tells the two apart, saying "did not answer in time" instead of "broke off".
  OpenAiCompatProvider q(mute.base_url(), "m", std::nullopt);
  q.set_stall_timeout(std::chrono::milliseconds(300));
  auto s = q.stream_turn({}, {}, cancel, [](std::string_view) {});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, ProviderError::Kind::BrokenOff);
  EXPECT_EQ(s.error().sentence(), "The AI provider did not answer in time; try again later");
}

TEST(Provider, KeyNeverReachesTheLog) {
  // Set up before the provider is used, so that it is in place for both turns.
  vantrel_common::log::Capture capture;
  // A refused turn and then a successful one, so that the lines logged on either path are
  // searched.
  Server server({fake_server::plain(401, "bad key"), fake_server::stream({"data: [DONE]\n"})});
  OpenAiCompatProvider p(server.base_url(), "m", std::string("sk-very-secret"));
  std::atomic<bool> cancel{false};
  auto r = p.stream_turn({}, {}, cancel, [](std::string_view) {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "the AI provider returned HTTP 401: bad key");
  ASSERT_TRUE(p.stream_turn({}, {}, cancel, [](std::string_view) {}).ok());
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.find("sk-very-secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("Authorization"), std::string::npos) << line;
  }
}

TEST(Provider, ConnectionTest) {
  // Longer than the cut, which is 200 bytes for this call and not the 500 used for a turn's error
  // body.
  const std::string html(1000, 'x');
  // The text is the success message when ok is true and the error's display text when it is false.
  struct Case {
    fake_server::Response response;
    std::string text;
    bool ok;
  };
  // The entries of "data" are counted, with or without an id. Three entries without ids give "3
  // models available." with no word on "m", since nothing was named that it could be compared
  // with. An empty or absent list still counts as connected, just without a number. A missing
  // model is a remark within a success, not an error.
  std::vector<Case> cases{
      // The chosen model "m" listed, or not.
      {fake_server::plain(200, R"({"data":[{"id":"a"}]})"),
       "Connected \xC2\xB7 1 model available, but not \"m\": the endpoint does not list it.", true},
      {fake_server::plain(200, R"({"data":[{"id":"a"},{"id":"m"}]})"),
       "Connected \xC2\xB7 2 models available, \"m\" among them.", true},
      {fake_server::plain(200, R"({"data":[{},{},{}]})"), "Connected \xC2\xB7 3 models available.", true},
      {fake_server::plain(200, R"({"data":[]})"), "Connected.", true},
      {fake_server::plain(200, R"({"object":"list"})"), "Connected.", true},
      {fake_server::plain(404, html), "the AI provider returned HTTP 404: " + html.substr(0, 200) + "\xE2\x80\xA6", false},
  };
  for (const auto& c : cases) {
    Server server({c.response});
    // The trailing slash must not double up in the path: the request line checked below is GET
    // /v1/models.
    OpenAiCompatProvider p(server.base_url() + "/", "m", std::nullopt);
    auto r = p.test_connection();
    ASSERT_EQ(r.ok(), c.ok);
    EXPECT_EQ(r.ok() ? r.value() : r.error().to_string(), c.text);
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].head.rfind("GET /v1/models HTTP/1.1\r\n", 0), 0u);
  }
}

TEST(Provider, ErrorBodyIsCutOnACharacterBoundary) {
  const std::string e = "\xC3\xA9";  // two bytes
  // 499 one-byte letters and two two-byte ones make 503 bytes. A cut at 500 would fall between the
  // bytes of the first "é", so it moves back to 499. The ellipsis is not counted against the
  // limit.
  std::string body(499, 'a');
  body += e + e;
  EXPECT_EQ(cut_error_body(body, 500), std::string(499, 'a') + "\xE2\x80\xA6");
  EXPECT_EQ(cut_error_body("short", 500), "short");
  // These bytes are not valid UTF-8, so a fixed placeholder is given instead of the bytes.
  EXPECT_EQ(cut_error_body("\xFF\xFE", 500), "<unreadable error body>");
}

TEST(Provider, KeyResolution) {
  ::setenv("VANTREL_TEST_KEY_SET", "from-env", 1);
  ::unsetenv("VANTREL_TEST_KEY_UNSET");
  // When a variable name is given, it wins over the direct key.
  auto env = resolve_api_key(std::string("direct"), std::string("VANTREL_TEST_KEY_SET"));
  ASSERT_TRUE(env.ok());
  EXPECT_EQ(*env.value(), "from-env");
  // An unset variable is an error that names it; the direct key "direct" is not used as a
  // fallback.
  auto unset = resolve_api_key(std::string("direct"), std::string("VANTREL_TEST_KEY_UNSET"));
  ASSERT_FALSE(unset.ok());
  EXPECT_EQ(unset.error(), "api_key_env points at 'VANTREL_TEST_KEY_UNSET' but that environment variable is unset");
  EXPECT_EQ(*resolve_api_key(std::string(""), std::nullopt).value(), "");
  // With neither source the call still succeeds, but holds no key. Callers must tell that apart
  // from an error.
  EXPECT_FALSE(resolve_api_key(std::nullopt, std::nullopt).value().has_value());
}

}  // namespace
