// The whole window layer.
#pragma once

#include "corvel/application.h"
#include "corvel/canvas.h"
#include "corvel/color.h"
#include "corvel/controls.h"
#include "corvel/dialog_controls.h"
#include "corvel/dialogs.h"
#include "corvel/event.h"
#include "corvel/frame.h"
#include "corvel/geometry.h"
#include "corvel/graphics.h"
#include "corvel/menu.h"
#include "corvel/resources.h"
#include "corvel/text.h"
#include "corvel/toolbar.h"
#include "corvel/window.h"
