// A capture script's result as the engine hands it over: a dictionary of plain members, or nothing.
#pragma once

#include <jsc/jsc.h>

#include "Quiverleaf/Model/Browser/WebEngine.h"

namespace quiverleaf {

// Nothing unless the value is a plain object; members that are not strings, numbers or booleans read as Other.
WebScriptValue scriptValueOf(JSCValue* value);

}  // namespace quiverleaf
