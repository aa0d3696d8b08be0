#pragma once
// The chat provider over an OpenAI-compatible HTTP endpoint: one streamed
// chat-completions request per turn, read as server-sent events, and a
// connection test against the model list.

#include "vantrel_ai/agent.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_ai::providers::openai_compat {

using agent::ChatMessage;
using agent::ProviderError;
using agent::ToolCall;
using agent::ToolSpec;
using agent::TurnReply;

// Limits on what a server can make us hold.
inline constexpr std::size_t kMaxToolCalls = 64;
inline constexpr std::size_t kMaxLineBytes = 8u << 20;
inline constexpr std::size_t kChatErrorBodyCut = 500;
inline constexpr std::size_t kModelsErrorBodyCut = 200;
inline constexpr std::size_t kMaxModelsBodyBytes = 8u << 20;
// Tool-call arguments nested deeper than this are refused before they are
// built: the agent copies and writes them out recursively.
inline constexpr std::size_t kMaxArgumentNesting = 512;

class OpenAiCompatProvider final : public agent::Provider {
 public:
  OpenAiCompatProvider(std::string_view base_url, std::string_view model, std::optional<std::string> api_key);

  vantrel_common::Result<TurnReply, ProviderError> stream_turn(const std::vector<ChatMessage>& messages,
                                                               const std::vector<ToolSpec>& tools,
                                                               const std::atomic<bool>& cancel,
                                                               const agent::TextSink& on_text) override;

  vantrel_common::Result<std::string, ProviderError> test_connection();

  const std::string& base_url() const { return base_url_; }
  const std::string& model() const { return model_; }

  // A stream that delivers nothing for this long ends with an error (120 s).
  void set_stall_timeout(std::chrono::milliseconds timeout) { stall_timeout_ = timeout; }

  // The compact request body of one turn.
  std::string request_body(const std::vector<ChatMessage>& messages, const std::vector<ToolSpec>& tools) const;

 private:
  std::string base_url_;
  std::string model_;
  std::optional<std::string> api_key_;
  std::chrono::milliseconds stall_timeout_{120'000};
};

nlohmann::json encode_messages(const ChatMessage& message);
nlohmann::json encode_tool_specs(const std::vector<ToolSpec>& tools);
nlohmann::json encode_tool_calls(const std::vector<ToolCall>& calls);

// The key to use: the variable named by api_key_env when that is given (an
// error when it is unset or empty), else api_key, else none.
vantrel_common::Result<std::optional<std::string>, std::string> resolve_api_key(
    const std::optional<std::string>& api_key, const std::optional<std::string>& api_key_env);

// A text cut at the last character boundary at or before `limit` bytes, with
// "…" appended when anything was cut; "<unreadable error body>" when the part
// kept is not UTF-8.
std::string cut_error_body(std::string_view body, std::size_t limit);

// A name or text the model sent, as a message quotes it back (to the model,
// the panel or the log): cut like an error body, since a model can send a
// name or value of any size.
inline std::string quoted_model_text(std::string_view text) { return cut_error_body(text, kChatErrorBodyCut); }

// The text shown for an error object a server sent inside the stream: its
// "message" (or the error itself when it is a string), cut like an error body.
std::string stream_error_text(const nlohmann::json& error);

// The provider's own message in the body of an error answer: the message of
// its "error" object (or "error" itself when it is a text), else a top-level
// "message", cut like an error body; empty when the body holds none (it is
// not JSON, or no such text is in it).
std::string error_body_message(std::string_view body);

// How deeply arrays and objects nest in JSON text, counted without building
// anything (brackets inside strings do not count).
std::size_t nesting_depth(std::string_view text);

}  // namespace vantrel_ai::providers::openai_compat
