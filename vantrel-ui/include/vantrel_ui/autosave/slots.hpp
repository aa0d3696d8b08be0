#pragma once
// The slot file functions live with the rest of the autosave rules.
#include "vantrel_ui/autosave/autosave.hpp"
