#pragma once
// What the benchmarks that start the whole program share: the program's own
// start-up steps, each handed on to the real one, for a benchmark to add its
// run to; and the machine's load, printed beside the figures.

#include "vantrel_ui/bridge/startup/shell.hpp"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

// Every step of the program's start-up as the program takes it; `run` is the
// benchmark's.
class ProgramParts : public vantrel_ui::startup::ShellParts {
 public:
  ProgramParts() : real_(vantrel_ui::startup::application_parts()) {}

  using Shell = vantrel_ui::startup::Shell;
  using StepResult = vantrel_ui::startup::StepResult;
  void install_logging() override { real_->install_logging(); }
  StepResult select_backend() override { return real_->select_backend(); }
  StepResult create_window(Shell& s) override { return real_->create_window(s); }
  StepResult post_window_chrome(Shell& s) override { return real_->post_window_chrome(s); }
  void install_window_controls(Shell& s) override { real_->install_window_controls(s); }
  StepResult spawn_thumbnails(Shell& s) override { return real_->spawn_thumbnails(s); }
  StepResult spawn_strips(Shell& s) override { return real_->spawn_strips(s); }
  void start_audio(Shell& s) override { real_->start_audio(s); }
  void read_settings(Shell& s) override { real_->read_settings(s); }
  void choose_cache_folder(Shell& s) override { real_->choose_cache_folder(s); }
  StepResult spawn_preview(Shell& s) override { return real_->spawn_preview(s); }
  StepResult spawn_assistant(Shell& s) override { return real_->spawn_assistant(s); }
  void install_callbacks(Shell& s) override { real_->install_callbacks(s); }
  StepResult spawn_font_list(Shell& s) override { return real_->spawn_font_list(s); }
  void release(Shell& s) override { real_->release(s); }

 private:
  std::unique_ptr<vantrel_ui::startup::ShellParts> real_;
};

// "load 3.2": the machine's load over the last minute.
inline std::string load_average() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  char text[32];
  std::snprintf(text, sizeof text, "load %.1f", one);
  return text;
}

}  // namespace bench
