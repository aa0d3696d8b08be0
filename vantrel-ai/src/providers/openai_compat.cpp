/*
 * Talks to a chat-completions endpoint over libcurl: sends the conversation and the tool list,
 * reads the answer as a stream of events and returns one finished turn or a ProviderError.
 * stream_turn builds the body, lets setup and run drive the transfer, and on_data cuts the
 * incoming bytes into lines that a callback gathers into a TurnState. One Transfer carries the
 * status, cancel flag and failure between the callbacks, the polling loop and the caller, which
 * checks them in a fixed order once run returns. test_connection uses the same machinery to read
 * the model list whole, and resolve_api_key picks the key to send.
 */
#include "vantrel_ai/providers/openai_compat.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace vantrel_ai::providers::openai_compat {
namespace {
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using vantrel_common::Err;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// libcurl's global setup has to be done before the first handle is made and may not be safe to run
// from two threads at once, so call_once makes later or concurrent callers wait for the one run.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) { ++i; continue; }
    std::size_t len;
    std::uint32_t cp;
    // The lead byte gives the length and the first bits, and each following byte adds six. E2 80
    // A6 starts as 0x2, becomes 0x80 and ends as 0x2026, the ellipsis. A continuation byte in the
    // lead position matches no pattern and fails.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    // A character cut off at the end is refused, and the loop below is kept from reading past the
    // buffer.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // C1 BF decodes to 0x7F, which fits in one byte, so the two-byte form is refused. The other
    // lengths have their own lowest value in the same way.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string parser_message(const std::exception& e) {
  std::string m = e.what();
  // "[json.exception.parse_error.101] parse error at ...": keep the message.
  if (!m.empty() && m[0] == '[') {
    if (auto pos = m.find("] "); pos != std::string::npos) m.erase(0, pos + 2);
  }
  return m;
}

// Owns the handle, its header list and the error buffer for one request. h stays null when libcurl
// cannot make a handle, so callers check it before setup. Copying is ruled out because both copies
// would free the same pointers.
struct CurlEasy {
  CURL* h = nullptr;
  curl_slist* headers = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {};
  CurlEasy() { global_init(); h = curl_easy_init(); }
  ~CurlEasy() {
    // The handle goes first, since it still points at the header list until it is cleaned up.
    if (h) curl_easy_cleanup(h);
    if (headers) curl_slist_free_all(headers);
  }
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;
};

// Common settings of both requests. The key goes only into the header list,
// which is never logged or copied into an error text.
void setup(CurlEasy& c, const std::string& url, const std::optional<std::string>& key, bool json_body) {
  curl_easy_setopt(c.h, CURLOPT_URL, url.c_str());
  // Limits the connecting phase alone. No limit is set on the whole transfer, as a long answer may
  // stream for minutes; silence is caught by the stall timer in run.
  curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, 10L);
  // A redirect is not followed, so it cannot carry the request and its key on to another address.
  curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
  // With gzip accepted, libcurl unpacks the body before on_data sees it, so the size limits there
  // count unpacked bytes.
  curl_easy_setopt(c.h, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, c.errbuf);
  curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "http,https");
  if (json_body) c.headers = curl_slist_append(c.headers, "Content-Type: application/json");
  if (key) {
    std::string h = "Authorization: Bearer " + *key;
    c.headers = curl_slist_append(c.headers, h.c_str());
  }
  // Headers libcurl would add on its own.
  c.headers = curl_slist_append(c.headers, "Accept:");
  // A header name with nothing after the colon tells libcurl to leave that header out. Without
  // this one, a large body could be held back while waiting for a "100 Continue" answer.
  c.headers = curl_slist_append(c.headers, "Expect:");
  curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);
}

// Prefers the detailed text libcurl left in the buffer and falls back to the general text for the
// code when the buffer is empty.
std::string curl_text(CURLcode code, const char* errbuf) {
  if (errbuf && errbuf[0]) {
    std::string s = errbuf;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  return curl_easy_strerror(code);
}

// State of one transfer, shared by the callbacks and the polling loop.
struct Transfer {
  CURL* h = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::size_t error_cut = kChatErrorBodyCut;
  // Stays 0 until an answer has been received, which is how the callers tell an unreachable server
  // from a broken stream.
  long status = 0;
  bool cancelled = false;
  bool done = false;  // "[DONE]" seen: the rest is not read
  std::optional<ProviderError> failure;
  Clock::time_point last_data = Clock::now();
  // An answer of 400 or more: its body, kept only up to a little past the cut.
  std::string error_body;
  bool error_body_cut = false;
  // Any other answer: the line being gathered, or the whole body for /models.
  std::string line;
  std::function<bool(std::string_view)> on_line;  // false: stop reading
  bool whole_body = false;
  std::size_t whole_limit = kMaxModelsBodyBytes;
};

// Takes each piece of the body from libcurl. Returning the full byte count accepts it;
// CURL_WRITEFUNC_ERROR ends the transfer, with the reason left in cancelled, failure or done for
// the caller to read.
std::size_t on_data(char* ptr, std::size_t size, std::size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * n;
  t.last_data = Clock::now();
  if (t.cancel && t.cancel->load()) {
    t.cancelled = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // By the time body bytes arrive the headers have been read, so the status is known and decides
  // which of the three ways below the bytes go.
  if (t.status == 0) curl_easy_getinfo(t.h, CURLINFO_RESPONSE_CODE, &t.status);
  std::string_view data(ptr, bytes);
  try {
    if (t.status >= 400) {
      // Keeping four bytes past the cut lets cut_error_body see that the text was longer and step
      // back to the start of a character. Further bytes are dropped, but the transfer runs on.
      const std::size_t keep = t.error_cut + 4;
      if (t.error_body.size() < keep) t.error_body.append(data.substr(0, keep - t.error_body.size()));
      if (t.error_body.size() >= keep) t.error_body_cut = true;
      return bytes;
    }
    if (t.whole_body) {
      if (t.line.size() + data.size() > t.whole_limit) {
        t.failure = ProviderError::bad_response("bad /models response: the answer is larger than 8 MiB");
        return CURL_WRITEFUNC_ERROR;
      }
      t.line.append(data);
      return bytes;
    }
    while (!data.empty()) {
      auto nl = data.find('\n');
      // Without a line feed nl is npos and the fragment is the rest of the data. It then waits in
      // t.line: "data: a\nda" hands over one line and keeps "da", which the next piece "ta: b\n"
      // completes.
      std::string_view fragment = data.substr(0, nl);
      if (t.line.size() + fragment.size() > kMaxLineBytes) {
        t.failure = ProviderError::bad_response("a stream line is longer than 8 MiB");
        return CURL_WRITEFUNC_ERROR;
      }
      t.line.append(fragment);
      if (nl == std::string_view::npos) break;
      data.remove_prefix(nl + 1);
      // Looked for in the joined line and not in the fragment, so a CR and LF that arrive in
      // separate pieces are still taken as one line end.
      if (!t.line.empty() && t.line.back() == '\r') t.line.pop_back();
      std::string line = std::move(t.line);
      t.line.clear();
      // Checked again for each line, because one piece can hold many lines and each may send text
      // to the user.
      if (t.cancel && t.cancel->load()) {
        t.cancelled = true;
        return CURL_WRITEFUNC_ERROR;
      }
      if (!t.on_line(line)) return CURL_WRITEFUNC_ERROR;
    }
  } catch (const std::exception& e) {
    // An exception must not travel through libcurl's C code, so whatever the line callback or an
    // allocation throws is turned into a failure here.
    t.failure = ProviderError::bad_response(std::string("stream read failed: ") + e.what());
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// libcurl calls this during the transfer even when no body data comes; a result other than zero
// makes it give up.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.cancel && t.cancel->load()) {
    t.cancelled = true;
    return 1;
  }
  return 0;
}

// Runs the transfer, watching the cancel flag and the stall timer between
// short waits so that a stop is seen within a tenth of a second even when the
// server sends nothing. Gives the libcurl result.
CURLcode run(CurlEasy& c, Transfer& t, std::chrono::milliseconds stall_timeout, bool& stalled) {
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c.h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c.h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c.h, CURLOPT_XFERINFODATA, &t);
  t.h = c.h;
  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, c.h);
  CURLcode result = CURLE_OK;
  // The stall timer starts now and not when the Transfer was made, so the wait for the connection
  // and the first byte counts, but the setup does not.
  t.last_data = Clock::now();
  for (;;) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    bool finished = false;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        result = msg->data.result;
        finished = true;
      }
    }
    // A finished transfer leaves before the cancel and stall checks, so its real result is not
    // replaced by one of theirs.
    if (finished || running == 0) break;
    if (t.cancel && t.cancel->load()) {
      t.cancelled = true;
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Measures silence, not total time: each piece of data restarts it, so a slow but steady
    // answer can go on for as long as it likes.
    if (Clock::now() - t.last_data > stall_timeout) {
      stalled = true;
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    // Waits until a socket has something to do, or 50 ms at most, before the flag and timer are
    // looked at again.
    curl_multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  // An answer without a body never reaches on_data, so its status is fetched here; a 401 with an
  // empty body would otherwise look like no answer at all.
  if (t.status == 0) curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &t.status);
  curl_multi_remove_handle(multi, c.h);
  curl_multi_cleanup(multi);
  return result;
}

// Whole seconds are given as seconds and anything else in milliseconds: 60000 gives "60 seconds",
// 1500 gives "1500 ms".
std::string seconds_text(std::chrono::milliseconds d) {
  auto ms = d.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " seconds";
  return std::to_string(ms) + " ms";
}

// Reads one SSE data payload into the turn being gathered.
struct TurnState {
  std::string content;
  struct Partial {
    std::string id, name, arguments;
  };
  // The place in this list is the "index" the server gives each call, so pieces of several calls
  // may arrive mixed and still reach the right one.
  std::vector<Partial> calls;
  agent::FinishReason finish = agent::FinishReason::Other;
  bool finished = false;  // a finish_reason was given
  bool saw_data = false;
};

// Adds to what is already there, since a string may come in pieces: {"a" followed by :1} makes
// {"a":1}. A missing key, a null or another type changes nothing.
void append_if_string(std::string& to, const json& obj, const char* key) {
  if (!obj.is_object()) return;
  auto it = obj.find(key);
  if (it != obj.end() && it->is_string()) to += it->get_ref<const std::string&>();
}

}  // namespace

// Takes the error as a plain string or as an object with a "message". The "(no message)" fallback
// is compared word for word in stream_turn, so the two must stay the same.
std::string stream_error_text(const nlohmann::json& error) {
  const nlohmann::json* message = &error;
  if (error.is_object()) {
    auto m = error.find("message");
    message = m == error.end() ? nullptr : &*m;
  }
  if (message && message->is_string() && !message->get_ref<const std::string&>().empty()) {
    return cut_error_body(message->get_ref<const std::string&>(), kChatErrorBodyCut);
  }
  return "(no message)";
}

// Finds the server's own words in an error body, or gives an empty string when there are none. It
// reads {"error":"x"}, {"error":{"message":"x"}} and {"message":"x"}. A body that on_data cut
// short no longer parses and gives an empty string too.
std::string error_body_message(std::string_view body) {
  if (nesting_depth(body) > kMaxArgumentNesting) return {};
  const json parsed = json::parse(body, nullptr, false);
  if (!parsed.is_object()) return {};
  const auto member = [](const json& o, const char* key) -> const json* {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
  };
  const json* message = member(parsed, "error");
  // When "error" is an object without a message, or null, the pointer becomes null and the
  // top-level "message" is tried next.
  if (message && !message->is_string()) message = member(*message, "message");
  if (!message) message = member(parsed, "message");
  if (!message || !message->is_string()) return {};
  const std::string& text = message->get_ref<const std::string&>();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {};
  return cut_error_body(text, kChatErrorBodyCut);
}

// Counts brackets without parsing, so the depth is known before any nested value is built.
// Brackets inside strings are passed over, so {"a":[1,"]"]} has depth 2. It does not check that
// brackets match; that is left to the parser.
std::size_t nesting_depth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{': deepest = std::max(deepest, ++depth); break;
      case ']':
      // A closing bracket too many leaves the count at 0; an unsigned count would otherwise wrap
      // round to a huge depth.
      case '}': depth -= depth > 0; break;
      default: break;
    }
  }
  return deepest;
}

// Shortens text to at most limit bytes without splitting a character, then adds the ellipsis on
// top of the limit. With limit 4, "abc" and a three-byte character are cut at byte 4, step back to
// byte 3 and give "abc" with an ellipsis. Text that is not UTF-8 is replaced as a whole.
std::string cut_error_body(std::string_view body, std::size_t limit) {
  std::string_view kept = body;
  bool cut = false;
  if (body.size() > limit) {
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) --end;
    kept = body.substr(0, end);
    cut = true;
  }
  if (!valid_utf8(kept)) return "<unreadable error body>";
  std::string out(kept);
  if (cut) out += kEllipsis;
  return out;
}

// Trailing slashes are dropped because the paths added later begin with one: a base ending in
// "/v1/" is kept as "/v1".
OpenAiCompatProvider::OpenAiCompatProvider(std::string_view base_url, std::string_view model,
                                           std::optional<std::string> api_key)
    : model_(model), api_key_(std::move(api_key)) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  base_url_ = std::string(base_url);
}

// The arguments go out as a string holding JSON text, not as a nested object, which is the form
// stream_turn receives them in. An empty object becomes the string "{}".
json encode_tool_calls(const std::vector<ToolCall>& calls) {
  json out = json::array();
  for (const auto& c : calls) {
    out.push_back(json{{"id", c.id},
                       {"type", "function"},
                       {"function", json{{"name", c.name},
                                         {"arguments", c.arguments.dump(-1, ' ', false,
                                                                        json::error_handler_t::replace)}}}});
  }
  return out;
}

// Picks the role from the type held in the variant. The last branch takes any type not named
// before it, so a new message type would have to get its own branch or have the fields of a tool
// result.
json encode_messages(const ChatMessage& message) {
  return std::visit(
      [](const auto& m) -> json {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, ChatMessage::System>) {
          return json{{"role", "system"}, {"content", m.text}};
        } else if constexpr (std::is_same_v<T, ChatMessage::User>) {
          return json{{"role", "user"}, {"content", m.text}};
        } else if constexpr (std::is_same_v<T, ChatMessage::Assistant>) {
          json o{{"role", "assistant"}, {"content", m.content}};
          if (!m.tool_calls.empty()) o["tool_calls"] = encode_tool_calls(m.tool_calls);
          return o;
        } else {
          return json{{"role", "tool"}, {"tool_call_id", m.tool_call_id}, {"content", m.content}};
        }
      },
      message.value);
}

json encode_tool_specs(const std::vector<ToolSpec>& tools) {
  json out = json::array();
  for (const auto& t : tools) {
    out.push_back(json{{"type", "function"},
                       {"function", json{{"name", std::string(t.name)},
                                         {"description", std::string(t.description)},
                                         {"parameters", t.parameters}}}});
  }
  return out;
}

// Streaming is always asked for, since stream_turn reads nothing but events. The tools key is left
// out when there are none, and the replace handler keeps a bad byte in any message from making
// dump throw.
std::string OpenAiCompatProvider::request_body(const std::vector<ChatMessage>& messages,
                                               const std::vector<ToolSpec>& tools) const {
  json body = json::object();
  body["model"] = model_;
  body["stream"] = true;
  json msgs = json::array();
  for (const auto& m : messages) msgs.push_back(encode_messages(m));
  body["messages"] = std::move(msgs);
  if (!tools.empty()) body["tools"] = encode_tool_specs(tools);
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Blocks until the turn is over. on_text is called on this same thread with each piece of text as
// it arrives, so a turn that fails in the end may already have shown part of its answer.
vantrel_common::Result<TurnReply, ProviderError> OpenAiCompatProvider::stream_turn(
    const std::vector<ChatMessage>& messages, const std::vector<ToolSpec>& tools, const std::atomic<bool>& cancel,
    const agent::TextSink& on_text) {
  const std::string url = base_url_ + "/chat/completions";
  const std::string body = request_body(messages, tools);
  if (cancel.load()) return Err{ProviderError::cancelled()};

  CurlEasy c;
  if (!c.h) return Err{ProviderError::unreachable(url + ": could not start the HTTP client")};
  setup(c, url, api_key_, true);
  curl_easy_setopt(c.h, CURLOPT_POST, 1L);
  // libcurl keeps this pointer and does not copy the body, so the string must stay alive and
  // unchanged until run has returned.
  curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));

  TurnState turn;
  Transfer t;
  t.cancel = &cancel;
  t.error_cut = kChatErrorBodyCut;
  // Handles one line of the stream; false ends the transfer. It fills turn and t by reference, and
  // is called once more below for a last line without a line feed.
  t.on_line = [&](std::string_view line) -> bool {
    if (!valid_utf8(line)) {
      t.failure = ProviderError::bad_response("stream read failed: stream did not contain valid UTF-8");
      return false;
    }
    // Blank lines, comments and other event fields are passed over. Each data line is taken as a
    // complete payload and is not joined with the next.
    if (line.size() < 5 || line.substr(0, 5) != "data:") return true;
    std::string_view payload = line.substr(5);
    while (!payload.empty() && std::isspace(static_cast<unsigned char>(payload.front()))) payload.remove_prefix(1);
    while (!payload.empty() && std::isspace(static_cast<unsigned char>(payload.back()))) payload.remove_suffix(1);
    turn.saw_data = true;
    if (payload == "[DONE]") {
      // Stopping here makes libcurl report a write error, and this flag is what later tells that
      // apart from a real one.
      t.done = true;
      return false;
    }
    json chunk;
    try {
      chunk = json::parse(payload);
    } catch (const std::exception& e) {
      t.failure = ProviderError::bad_response("bad SSE chunk: " + cut_error_body(parser_message(e), kChatErrorBodyCut) +
                                              ": " + cut_error_body(payload, kChatErrorBodyCut));
      return false;
    }
    if (!chunk.is_object()) return true;
    // A server that fails after the status line was sent can only say so in
    // the stream; taking the turn as done would show an empty success.
    if (auto err = chunk.find("error"); err != chunk.end() && !err->is_null()) {
      const std::string said = stream_error_text(*err);
      t.failure = ProviderError::stream_error("the stream reported an error: " + said,
                                              said == "(no message)" ? std::string() : said);
      return false;
    }
    auto choices = chunk.find("choices");
    // Chunks without a choice, such as one that carries usage figures alone, are skipped. Of
    // several choices the first is the one read.
    if (choices == chunk.end() || !choices->is_array() || choices->empty()) return true;
    const json& choice = (*choices)[0];
    if (!choice.is_object()) return true;
    // Read before the delta because one chunk may carry both. While the answer is still going on
    // the value is usually null, which is not a string and so leaves finished unset.
    if (auto fr = choice.find("finish_reason"); fr != choice.end() && fr->is_string()) {
      const auto& s = fr->get_ref<const std::string&>();
      turn.finished = true;
      turn.finish = s == "stop"         ? agent::FinishReason::Stop
                    : s == "tool_calls" ? agent::FinishReason::ToolCalls
                    : s == "length"     ? agent::FinishReason::Length
                                        : agent::FinishReason::Other;
    }
    auto delta = choice.find("delta");
    if (delta == choice.end() || !delta->is_object()) return true;
    if (auto ct = delta->find("content"); ct != delta->end() && ct->is_string()) {
      const auto& fragment = ct->get_ref<const std::string&>();
      if (!fragment.empty()) {
        turn.content += fragment;
        on_text(fragment);
      }
    }
    if (auto tc = delta->find("tool_calls"); tc != delta->end() && tc->is_array()) {
      for (const json& e : *tc) {
        // A piece without a usable index belongs to call 0, which suits servers that send a single
        // call and leave the index out.
        std::size_t index = 0;
        if (e.is_object()) {
          if (auto ix = e.find("index"); ix != e.end() && ix->is_number_unsigned()) {
            const auto v = ix->get<std::uint64_t>();
            // The index comes from the server and sets the size of the list below, so it is
            // bounded before any memory is taken for it.
            if (v >= kMaxToolCalls) {
              t.failure = ProviderError::bad_response("tool call index " + std::to_string(v) +
                                                      " is out of range (at most 64 calls per answer)");
              return false;
            }
            index = static_cast<std::size_t>(v);
          }
        }
        // Grows the list but never shrinks it: a first piece with index 2 makes three entries, two
        // of them still empty, and pieces for 0 and 1 can follow.
        if (turn.calls.size() < index + 1) turn.calls.resize(index + 1);
        auto& p = turn.calls[index];
        append_if_string(p.id, e, "id");
        if (e.is_object()) {
          if (auto fn = e.find("function"); fn != e.end()) {
            append_if_string(p.name, *fn, "name");
            append_if_string(p.arguments, *fn, "arguments");
          }
        }
      }
    }
    return true;
  };

  bool stalled = false;
  const CURLcode code = run(c, t, stall_timeout_, stalled);
  // The order of these checks matters. A cancel comes first, as it also makes libcurl fail; then
  // the exact failure a callback noted, which would otherwise show up as a bare write error; then
  // an error status, a stall and last libcurl's own result.
  if (t.cancelled || cancel.load()) return Err{ProviderError::cancelled()};
  if (t.failure) return Err{*t.failure};
  if (t.status >= 400) {
    return Err{ProviderError::http(static_cast<std::uint16_t>(t.status), cut_error_body(t.error_body, t.error_cut),
                                   error_body_message(t.error_body))};
  }
  const auto status = static_cast<std::uint16_t>(t.status);
  if (stalled) {
    return Err{ProviderError::broken_off("stream read failed: no data from the server for " +
                                         seconds_text(stall_timeout_), status)};
  }
  if (code != CURLE_OK && !t.done) {
    // No status means the server never answered; with one, the answer had begun and was broken
    // off.
    if (t.status == 0) return Err{ProviderError::unreachable(url + ": " + curl_text(code, c.errbuf))};
    return Err{ProviderError::broken_off("stream read failed: " + curl_text(code, c.errbuf), status)};
  }
  // The last line of the body need not end with a line feed.
  if (!t.done && !t.line.empty()) {
    std::string last = std::move(t.line);
    t.line.clear();
    // The result is not needed, as there is nothing left to stop; a failure is read from t. The
    // call may also find "[DONE]" or a finish reason, so it must come before the completeness
    // check below.
    t.on_line(last);
    if (t.failure) return Err{*t.failure};
  }
  if (!turn.saw_data) {
    return Err{ProviderError::bad_response("the answer held no server-sent event data")};
  }
  // A stream that closed with neither its end ("[DONE]") nor a finish reason
  // may have been cut anywhere, between two whole lines as well: what it
  // held is not taken for the whole answer.
  if (!t.done && !turn.finished) {
    return Err{ProviderError::broken_off("stream read failed: the stream closed before the answer was complete "
                                         "(no [DONE] and no finish_reason)",
                                         status)};
  }

  TurnReply reply;
  reply.content = std::move(turn.content);
  for (auto& p : turn.calls) {
    // The arguments start as an empty object, which is what a call with empty or blank argument
    // text keeps.
    ToolCall call{std::move(p.id), std::move(p.name), json::object()};
    std::string_view trimmed = p.arguments;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
    if (!trimmed.empty()) {
      // The refusal goes to the panel and the log with the call's name and
      // arguments cut: a model can send either of any size.
      auto refused = [&](const std::string& why) {
        return Err{ProviderError::bad_response("tool call '" + quoted_model_text(call.name) +
                                               "' has unparseable arguments: " + why + ": " +
                                               quoted_model_text(p.arguments))};
      };
      // Everything after this point may walk the value recursively (writing
      // it back out, copying it), so nesting is bounded before it is built.
      if (nesting_depth(p.arguments) > kMaxArgumentNesting) {
        return refused("nesting deeper than " + std::to_string(kMaxArgumentNesting) + " levels");
      }
      try {
        call.arguments = json::parse(p.arguments);
      } catch (const std::exception& e) {
        return refused(cut_error_body(parser_message(e), kChatErrorBodyCut));
      }
    }
    reply.tool_calls.push_back(std::move(call));
  }
  reply.finish = turn.finish;
  // Covers a stream that ended with "[DONE]" and no reason, or with an unknown one, yet brought
  // calls. A stated stop or length is left as it is.
  if (reply.finish == agent::FinishReason::Other && !reply.tool_calls.empty())
    reply.finish = agent::FinishReason::ToolCalls;
  return reply;
}

// Asks for the model list and describes the outcome in one sentence. There is no cancel flag here,
// so the call blocks until the answer ends, fails or stalls.
vantrel_common::Result<std::string, ProviderError> OpenAiCompatProvider::test_connection() {
  const std::string url = base_url_ + "/models";
  CurlEasy c;
  if (!c.h) return Err{ProviderError::unreachable(url + ": could not start the HTTP client")};
  setup(c, url, api_key_, false);
  curl_easy_setopt(c.h, CURLOPT_HTTPGET, 1L);
  Transfer t;
  t.error_cut = kModelsErrorBodyCut;
  // The body is one JSON document and not a set of lines, so on_data gathers it in t.line and
  // never calls on_line, which is left unset.
  t.whole_body = true;
  bool stalled = false;
  const CURLcode code = run(c, t, stall_timeout_, stalled);
  if (t.failure) return Err{*t.failure};
  if (t.status >= 400) {
    return Err{ProviderError::http(static_cast<std::uint16_t>(t.status), cut_error_body(t.error_body, t.error_cut),
                                   error_body_message(t.error_body))};
  }
  const auto status = static_cast<std::uint16_t>(t.status);
  if (stalled) {
    return Err{ProviderError::broken_off("reading /models: no data from the server for " + seconds_text(stall_timeout_),
                                         status)};
  }
  if (code != CURLE_OK) {
    if (t.status == 0) return Err{ProviderError::unreachable(url + ": " + curl_text(code, c.errbuf))};
    return Err{ProviderError::broken_off("reading /models: " + curl_text(code, c.errbuf), status)};
  }
  if (!valid_utf8(t.line)) return Err{ProviderError::bad_response("reading /models: the answer is not valid UTF-8")};
  json doc;
  try {
    doc = json::parse(t.line);
  } catch (const std::exception& e) {
    return Err{ProviderError::bad_response("bad /models response: " + parser_message(e))};
  }
  // Any valid JSON answer counts as connected; without a filled "data" list the plain sentence at
  // the end is given.
  if (doc.is_object()) {
    auto data = doc.find("data");
    if (data != doc.end() && data->is_array() && !data->empty()) {
      const std::string count = data->size() == 1 ? std::string("1 model available")
                                                  : std::to_string(data->size()) + " models available";
      // Whether the chosen model is one of those listed: a connection that
      // works says nothing of a model the endpoint does not serve.
      bool named = false, listed = false;
      for (const auto& entry : *data) {
        if (!entry.is_object()) continue;
        auto id = entry.find("id");
        if (id == entry.end() || !id->is_string()) continue;
        named = true;
        if (id->get<std::string>() == model_) listed = true;
      }
      // When no entry has a text id, or no model is chosen, nothing can be said about the model,
      // so the count stands alone.
      if (!named || model_.empty()) return "Connected \xC2\xB7 " + count + ".";
      const std::string model = "\"" + quoted_model_text(model_) + "\"";
      if (listed) return "Connected \xC2\xB7 " + count + ", " + model + " among them.";
      return "Connected \xC2\xB7 " + count + ", but not " + model + ": the endpoint does not list it.";
    }
  }
  return std::string("Connected.");
}

// A named environment variable wins over a key given directly. If it is unset, empty or not UTF-8
// the result is an error and not a fall back to the other key. With neither given the result is an
// empty optional, and setup then sends no Authorization header.
vantrel_common::Result<std::optional<std::string>, std::string> resolve_api_key(
    const std::optional<std::string>& api_key, const std::optional<std::string>& api_key_env) {
  if (api_key_env) {
    const char* v = std::getenv(api_key_env->c_str());
    if (!v || !*v || !valid_utf8(v))
      return Err{"api_key_env points at '" + *api_key_env + "' but that environment variable is unset"};
    return std::optional<std::string>(std::string(v));
  }
  if (api_key) return std::optional<std::string>(*api_key);
  return std::optional<std::string>();
}

}  // namespace vantrel_ai::providers::openai_compat
