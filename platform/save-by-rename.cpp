// A save by a new file renamed over its target (see save-ways.h): the new
// file made and given the target's permissions, then renamed in place by the
// first way the system supports, tried again while another program holds it.
#include "save-ways.h"

#include "leftovers.h"
#include "retry-waits.h"
#include "seam-hooks.h"

#include <utility>

namespace velmo::platform
{
namespace
{
// One try at making the new file ("create"; "refuse": refused for access).
native::Created createStep(const native::Name& name, const native::TargetFacts* kept, native::Handle& handle) noexcept
{
    if (seam::fails(FileStep::create))
        return native::Created::failed;
    if (seam::answers(FileStep::refuse))
        return native::Created::refused;
    return native::createNew(name, kept, handle);
}

// The target's permissions that the new file would not inherit from the
// folder, copied to it ("copyPermissions"; "explicitPermissions": the target
// looks as if it had some). True when it has them, or there were none.
bool givePermissions(native::Handle handle, const native::TargetFacts& kept) noexcept
{
    if (!seam::answers(FileStep::explicitPermissions) && !native::hasPermissionsToCopy(kept))
        return true;
    return !seam::fails(FileStep::copyPermissions) && native::copyPermissions(handle, kept);
}

// One try of the rename by way ("busy": refused as for a holder; "byHandle":
// a way through the handle answered as unsupported).
native::Renamed renameStep(native::Handle& handle, const native::Name& temporary, const native::Name& target,
                           RenameWay way) noexcept
{
    if (seam::answers(FileStep::busy))
        return native::Renamed::busy;
    if (way != RenameWay::byName && seam::answers(FileStep::byHandle))
        return native::Renamed::unsupported;
    return native::renameOver(handle, temporary, target, way);
}
}  // namespace

NewFile makeNewFile(const native::Name& target, const native::TargetFacts* kept)
{
    NewFile made;
    native::Created created = native::Created::failed;
    for (int attempt = 0; attempt < 8 && made.handle == native::noHandle; ++attempt)
    {
        made.name = temporaryNameBeside(target);
        created = createStep(made.name, kept, made.handle);
        if (created != native::Created::yes && created != native::Created::clash)
            break;
    }
    // The folder takes no new file, but the file itself may be written.
    made.inPlaceInstead = created == native::Created::refused;
    // Permissions that cannot be copied are kept by writing in place.
    if (made.handle != native::noHandle && kept != nullptr && !givePermissions(made.handle, *kept))
    {
        removeFile(made.name, std::exchange(made.handle, native::noHandle));
        made.inPlaceInstead = true;
    }
    return made;
}

Replaced replaceByNewFile(native::Handle& handle, const native::Name& temporary, const native::Name& target,
                          bool targetExisted, const native::TargetFacts& facts) noexcept
{
    native::prepareToReplace(handle, temporary, targetExisted, facts);
    if (seam::fails(FileStep::replace))
        return Replaced::no;
    if (seam::answers(FileStep::held))
        return targetExisted ? Replaced::held : Replaced::no;
    RenameWay way = RenameWay::posixReplace;
    for (std::size_t attempt = 0; attempt < retryWaits.size(); ++attempt)
    {
        waitBeforeTry(attempt);
        native::Renamed renamed = renameStep(handle, temporary, target, way);
        while (renamed == native::Renamed::unsupported && (way = nextRenameWay(way)) != RenameWay::none)
            renamed = renameStep(handle, temporary, target, way);
        switch (renamed)
        {
        case native::Renamed::yes:
            return Replaced::yes;
        case native::Renamed::busy:
            continue;
        case native::Renamed::no:
        case native::Renamed::unsupported:
            return Replaced::no;
        }
    }
    return targetExisted ? Replaced::held : Replaced::no;
}

}  // namespace velmo::platform
