#pragma once
// The whole abstract debugger model, its value types and exceptions.
#include "model/breaks.h"
#include "model/containers.h"
#include "model/dbg_exception.h"
#include "model/debugger.h"
#include "model/evaluator.h"
#include "model/module.h"
#include "model/position.h"
#include "model/simple_name.h"
#include "model/thread.h"
#include "model/watchable.h"
