#pragma once
// The dialog base lives with the editor's public headers: plug-ins build their dialogs on it.
#include "quiledit/dialog_base.h"
