// The file-dialog handle on its own, against the test host's dialogs.
#include "text-file/file-dialog-handle.h"

#include "tests/support/test-gui-host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A host may complete a dialog that is still showing as its last reference
// goes. The handle drops its function before it releases the dialog, so the
// function (whose captures may be gone with the module) never runs while the
// handle is destroyed, though the host does complete the dialog.
TEST(FileDialogHandle, DestructionRunsNoFunctionWhenTheDialogCompletesOnRelease)
{
    velmo::host::TestGuiHost host;
    host.dialogs.completeInsideShow = false;
    host.dialogs.completesWhenReleased = true;
    int calls = 0;
    {
        velmo::text_file::FileDialogHandle handle([&calls](int32_t) { ++calls; });
        ASSERT_TRUE(handle.create(&host, velmo::text_file::FileDialogHandle::openDialog));
        handle.showAsync();
        ASSERT_FALSE(host.dialogs.last()->completed);
    }
    const velmo::host::TestFileDialog& dialog = *host.dialogs.last();
    EXPECT_TRUE(dialog.destroyed);
    EXPECT_FALSE(dialog.overReleased);
    EXPECT_TRUE(dialog.completed);
    EXPECT_EQ(calls, 0);
    // The host's reference to the completion went back; the handle's own remains.
    EXPECT_EQ(dialog.completionReleaseCounts, std::vector<int32_t>{1});
}

// However many items the extension text describes, one dialog is handed at
// most maxExtensions of them, the first ones, in order.
TEST(FileDialogHandle, HandsADialogAtMostTheBoundOfExtensions)
{
    using velmo::text_file::FileDialogHandle;
    static_assert(FileDialogHandle::maxExtensions == 1000);
    std::u16string numbered;  // "x0,x1,...,x1499"
    for (int i = 0; i < 1500; ++i)
    {
        const std::string digits = std::to_string(i);
        numbered += u'x';
        numbered.append(digits.begin(), digits.end());
        numbered += u',';
    }
    numbered.pop_back();
    struct Case
    {
        const char* name;
        std::u16string text;
        size_t count;
        std::string first;
        std::string last;
    };
    const Case cases[] = {
        {"the largest range", u"range 0,2147483647", 1000, "0", "999"},
        {"the widest range", u"range -2147483648,2147483647", 1000, "-2147483648", "-2147482649"},
        {"100 MB of commas", std::u16string(50'000'000, u','), 1000, "", ""},
        {"1,500 items", numbered, 1000, "x0", "x999"},
        {"1,000 items", numbered.substr(0, numbered.find(u",x1000")), 1000, "x0", "x999"},
        {"999 items", numbered.substr(0, numbered.find(u",x999")), 999, "x0", "x998"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        velmo::host::TestGuiHost host;
        host.dialogs.result = 1;
        FileDialogHandle handle([](int32_t) {});
        ASSERT_TRUE(handle.create(&host, FileDialogHandle::openDialog));
        handle.setExtensions(c.text);
        const auto& extensions = host.dialogs.last()->extensions;
        ASSERT_EQ(extensions.size(), c.count);
        EXPECT_EQ(extensions.front().first, c.first);
        EXPECT_EQ(extensions.back().first, c.last);
        handle.releaseDialog();
    }
}

}  // namespace
