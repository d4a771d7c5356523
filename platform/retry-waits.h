// The waits before each try of a rename or a removal that another program
// keeps from happening for now (a virus scanner, an indexer, a sync tool
// opening a file just written): 631 ms in all, on the host's user-interface
// thread. Shared by the rename of a save and the removal of its new file;
// private to platform/, and calls nothing of the layer.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <thread>

namespace velmo::platform
{

inline constexpr std::array<int, 8> retryWaits{0, 1, 10, 20, 40, 80, 160, 320};

// Waits before try number attempt (from 0).
inline void waitBeforeTry(std::size_t attempt) noexcept
{
    if (retryWaits[attempt] > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(retryWaits[attempt]));
}

}  // namespace velmo::platform
