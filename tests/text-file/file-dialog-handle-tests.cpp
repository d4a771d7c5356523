// The file-dialog handle on its own, against the test host's dialogs.
#include "text-file/file-dialog-handle.h"

#include "tests/support/test-gui-host.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A host may complete a dialog that is still showing as its last reference
// goes. The handle drops its function before it releases the dialog, so the
// function (whose captures may be gone with the module) never runs while the
// handle is destroyed, though the host does complete the dialog.
TEST(FileDialogHandle, DestructionRunsNoFunctionWhenTheDialogCompletesOnRelease)
{
    velmo_host::TestGuiHost host;
    host.dialogs.completeInsideShow = false;
    host.dialogs.completesWhenReleased = true;
    int calls = 0;
    {
        velmo_text_file::FileDialogHandle handle;
        ASSERT_TRUE(handle.create(&host, velmo_text_file::FileDialogHandle::openDialog));
        handle.showAsync([&calls](int32_t) { ++calls; });
        ASSERT_FALSE(host.dialogs.last()->completed);
    }
    const velmo_host::TestFileDialog& dialog = *host.dialogs.last();
    EXPECT_TRUE(dialog.destroyed);
    EXPECT_FALSE(dialog.overReleased);
    EXPECT_TRUE(dialog.completed);
    EXPECT_EQ(calls, 0);
    // The host's reference to the completion went back; the handle's own remains.
    EXPECT_EQ(dialog.completionReleaseCounts, std::vector<int32_t>{1});
}

}  // namespace
