#include "vantrel_common/thread.hpp"

#include <pthread.h>

namespace vantrel_common {
namespace {
thread_local std::string t_name;
constexpr std::size_t kOsNameLimit = 15;
}  // namespace

std::string os_thread_name(std::string_view name) {
  if (name.size() <= kOsNameLimit) return std::string(name);
  std::size_t cut = kOsNameLimit;
  // Step back over UTF-8 continuation bytes so a character is never split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

void set_current_thread_name(std::string_view name) {
  t_name.assign(name);
  pthread_setname_np(pthread_self(), os_thread_name(name).c_str());
}

const std::string& current_thread_name() { return t_name; }

}  // namespace vantrel_common
