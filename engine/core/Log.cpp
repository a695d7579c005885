/*
 * Passes each message to the replaceable sink, or prints it to stderr when none is set.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <string>

namespace eng::Log {
namespace {
std::function<void(Level, std::string_view)>& Sink() {
    // Built on first use, so logging also works while other static objects are being constructed.
    static std::function<void(Level, std::string_view)> sink;
    return sink;
}

void Write(Level level, std::string_view message) {
    if (Sink()) {
        Sink()(level, message);
        return;
    }
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "%s %.*s\n", level == Level::Error ? "[error]" : "[info]", static_cast<int>(message.size()),
                 message.data());
}
}  // namespace

void Info(std::string_view message) { Write(Level::Info, message); }
void Error(std::string_view message) { Write(Level::Error, message); }
void SetSink(std::function<void(Level, std::string_view)> sink) { Sink() = std::move(sink); }

}  // namespace eng::Log
