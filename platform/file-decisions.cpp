// What the file layer decides from the system's facts (see file-decisions.h).
#include "platform/file-decisions.h"

namespace velmo::platform
{

// A single trait that a new file could not carry over is enough to choose writing in place, and a
// file's age decides on a second read only when its guard leaves the question open.
SaveWay saveWayFor(const TargetReport& report) noexcept
{
    const bool keptOnlyInPlace = report.links > 1 || report.encrypted || report.compressed || report.namedStreams
                                 || report.otherOwner || report.permissionsUnreadable || report.extendedAttributes
                                 || report.mayNotDelete;
    return keptOnlyInPlace ? SaveWay::inPlace : SaveWay::byRename;
}

bool readsTwice(Guard guard, std::int64_t millisecondsSinceWritten) noexcept
{
    switch (guard)
    {
    case Guard::steady:
        return false;
    case Guard::heldForWriting:
        return true;
    case Guard::none:
        break;
    }
    // A negative age passes too: -5 and 3999 give true, 4000 gives false.
    return millisecondsSinceWritten < recentWriteMilliseconds;
}

}  // namespace velmo::platform
