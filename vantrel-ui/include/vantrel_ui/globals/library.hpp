#pragma once
// The library panel's tabs and sources.

#include "vantrel_ui/globals/base.hpp"

namespace vantrel_ui {

class LibraryState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(LibraryState)
  VANTREL_PROPERTY(QString, active_tab, QStringLiteral("media"))
  VANTREL_PROPERTY(QString, audio_source, QStringLiteral("local"))
  VANTREL_PROPERTY(QString, media_source, QStringLiteral("local"))
};

}  // namespace vantrel_ui
