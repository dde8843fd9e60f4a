// The names component types go by in data files and messages. The component registry records a
// type's name when the type registers; a component reads its own name here, so that no type
// carries a second copy of its name that could disagree with its registration.
#pragma once

#include <string_view>
#include <typeindex>

namespace engine {

// Records `name` for `type`. A type has one name in the whole program: recording another name
// for a type already named is a programmer error and stops the program with a message (the same
// name again, as every registry of a test program records it, is fine). Safe from any thread.
void RecordComponentName(std::type_index type, std::string_view name);

// The name recorded for `type`, or empty when the type never registered.
std::string_view RecordedComponentName(std::type_index type);

}  // namespace engine
