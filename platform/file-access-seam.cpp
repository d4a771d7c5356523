// The fault seam of the test-only build of the file layer: the armed failures
// and the record of the steps taken, for the whole process.
#include "platform/file-access-seam.h"

#include <array>
#include <cstddef>

namespace velmo::platform
{
namespace
{
// For each step, the upcoming operations that fail (bit 0: the next one), and
// the record of the steps taken.
std::array<std::uint32_t, static_cast<std::size_t>(FileStep::differ) + 1> armedFaults{};
std::array<FileStep, 64> takenSteps{};
std::size_t takenCount = 0;
}  // namespace

bool file_seam::faultAt(FileStep step) noexcept
{
    std::uint32_t& armed = armedFaults[static_cast<std::size_t>(step)];
    const bool fails = (armed & 1u) != 0;
    armed >>= 1;
    return fails;
}

void file_seam::record(FileStep step) noexcept
{
    if (takenCount > 0 && takenSteps[takenCount - 1] == step)
        return;
    if (takenCount < takenSteps.size())
        takenSteps[takenCount++] = step;
}

bool file_seam::failsAt(FileStep step) noexcept
{
    record(step);
    return faultAt(step);
}

void failNextFileStep(FileStep step) noexcept
{
    failFileStep(step, 1);
}

void failFileStep(FileStep step, std::uint32_t operations) noexcept
{
    if (step == FileStep::none)
        armedFaults.fill(0);
    else
        armedFaults[static_cast<std::size_t>(step)] |= operations;
}

std::vector<FileStep> takeFileSteps()
{
    std::vector<FileStep> steps(takenSteps.begin(), takenSteps.begin() + static_cast<std::ptrdiff_t>(takenCount));
    takenCount = 0;
    return steps;
}

}  // namespace velmo::platform
