#pragma once
// Every UI global, one header per feature. Code that needs a single feature's
// globals includes its header (vantrel_ui/globals/<feature>.hpp) instead.

#include "vantrel_ui/globals/activity.hpp"
#include "vantrel_ui/globals/app.hpp"
#include "vantrel_ui/globals/assistant.hpp"
#include "vantrel_ui/globals/dialogs.hpp"
#include "vantrel_ui/globals/properties.hpp"
#include "vantrel_ui/globals/library.hpp"
#include "vantrel_ui/globals/list.hpp"
#include "vantrel_ui/globals/playback.hpp"
#include "vantrel_ui/globals/preview.hpp"
#include "vantrel_ui/globals/session.hpp"
#include "vantrel_ui/globals/theme.hpp"
#include "vantrel_ui/globals/timeline.hpp"
