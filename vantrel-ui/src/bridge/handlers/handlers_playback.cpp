// The transport's callbacks: the playhead clock for the playback timer, and
// play, pause and end of playback driving the sound.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QPointer>
#include <QTimer>

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/globals/preview.hpp"

namespace vantrel_ui::handlers {

void install_playback_handlers(UiGlobals& globals, std::shared_ptr<audio::AudioOutput> output) {
  PlaybackState* state = globals.playback_state();
  QPointer<UiGlobals> weak(&globals);
  // How long a picture takes from its hand-over to the screen places the next.
  globals.preview_state()->set_drawn_listener([output](std::int64_t after_us) { output->pacer().drawn(after_us); });

  state->current_tick_handler.set([output](qint64 start_tick, qint64 start_ms, qint64 now_ms, int rate_num,
                                           int rate_den, int speed_num, int speed_den) {
    audio::PlayheadQuery q;
    q.ui_start_tick = start_tick;
    q.ui_start_ms = start_ms;
    q.now_ms = now_ms;
    q.rate_num = rate_num;
    q.rate_den = rate_den;
    q.speed_num = speed_num;
    q.speed_den = speed_den;
    output->pacer().set_rate(rate_num, rate_den);
    return output->current_tick(q);
  });
  state->play_handler.set([output](qint64 tick, int speed_num, int speed_den) {
    // Only normal speed has sound; shuttle playback follows the wall clock.
    if (speed_num == 1 && speed_den == 1) {
      output->play(tick);
    } else {
      output->stop();
    }
  });
  // Pictures were asked ahead of the sound while it played: once it stops,
  // the one shown is the playhead's.
  state->pause_handler.set([output, weak] {
    output->stop();
    if (UiGlobals* g = weak.data()) output->pacer().settle(g->timeline_state()->playhead());
  });
  state->playback_ended_handler.set([output, weak] {
    output->stop();
    if (UiGlobals* g = weak.data()) output->pacer().settle(g->timeline_state()->playhead());
    // The flag falls on a later turn of the loop, after the timer that reported
    // the end has finished its own step.
    QTimer::singleShot(0, [weak] {
      if (UiGlobals* g = weak.data()) g->timeline_state()->set_playing(false);
    });
  });
}

}  // namespace vantrel_ui::handlers
