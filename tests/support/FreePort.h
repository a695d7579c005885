#pragma once
// A UDP port on 127.0.0.1 that is free right now, for tests that must not collide with others
// running at the same time.

#include <cstdint>

std::uint16_t FreeUdpPort();
