// The engine's component registration moved up to engine/EngineComponents.h, above the
// subsystems it gathers; this header only forwards to it for the callers that include it here.
#pragma once

#include "engine/EngineComponents.h"
