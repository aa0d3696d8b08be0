#pragma once
// Playback: the clock the markup follows and the play and pause commands.

#include "vantrel_ui/globals/base.hpp"

namespace vantrel_ui {

class PlaybackState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(PlaybackState)
  VANTREL_QUERY(qint64, current_tick,
                (qint64 start_tick, qint64 start_ms, qint64 now_ms, int rate_num, int rate_den,
                 int speed, int speed_divisor),
                (start_tick, start_ms, now_ms, rate_num, rate_den, speed, speed_divisor))
  VANTREL_QUERY(void, playback_ended, (), ())
  VANTREL_CALLBACK(void, pause, (), ())
  VANTREL_CALLBACK(void, play, (qint64 tick, int speed, int speed_divisor), (tick, speed, speed_divisor))
};

}  // namespace vantrel_ui
