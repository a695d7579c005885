#pragma once
// The debug log: information and error lines on stderr. Tests can capture lines to check that a
// failure was reported once.

#include <functional>
#include <string_view>

namespace eng::Log {

enum class Level { Info, Error };

void Info(std::string_view message);
void Error(std::string_view message);

// Replaces the sink (stderr by default); pass an empty function to restore it.
void SetSink(std::function<void(Level, std::string_view)> sink);

}  // namespace eng::Log
