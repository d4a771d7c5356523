// The host's dialog interfaces are called by slot: the order of their
// operations is a binary contract. Each slot is called here through the raw
// table, as a host built by another compiler would lay it out.
#include "boundary/interfaces/file-dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One object stands behind both interfaces: each base has its own table pointer, while the single
// override of queryInterface, addRef and release serves both tables. Reference counts are not
// kept, so the recorder's lifetime is that of the test's local variable.
class SlotRecorder final : public gmpi_gui::IFileDialog, public gmpi_gui::IFileDialogHost
{
public:
    int32_t queryInterface(const gmpi::InterfaceId&, void**) noexcept override { return record("queryInterface"); }
    int32_t addRef() noexcept override { return record("addRef"); }
    int32_t release() noexcept override { return record("release"); }
    int32_t addExtension(const char* extension, const char* description) noexcept override
    {
        return record(std::string("addExtension ") + extension + "|" + description);
    }
    int32_t setInitialFileName(const char* fileName) noexcept override
    {
        return record(std::string("setInitialFileName ") + fileName);
    }
    int32_t setInitialFolder(const char* folder) noexcept override
    {
        return record(std::string("setInitialFolder ") + folder);
    }
    int32_t showAsync(gmpi_gui::ICompletionCallback*) noexcept override { return record("showAsync"); }
    int32_t getSelectedPath(gmpi::IString*) noexcept override { return record("getSelectedPath"); }
    int32_t createFileDialog(int32_t dialogType, gmpi_gui::IFileDialog**) noexcept override
    {
        return record("createFileDialog " + std::to_string(dialogType));
    }

    // Holds only the latest call, its text arguments included, so that swapped arguments show as
    // well as a wrong slot.
    std::string called;

private:
    int32_t record(std::string what)
    {
        called = std::move(what);
        return 0;
    }
};

// Calls slot of the interface at object with the arguments, the object first.
template <class... Args>
void callSlot(void* object, int slot, Args... args)
{
    using Function = int32_t (*)(void*, Args...);
    // The object's first word is taken as the pointer to its function table, so object must point
    // at the interface's own subobject, not merely at the class that implements it.
    void** table = *static_cast<void***>(object);
    // Args are deduced from what the caller passes and become the called signature, so they must
    // match the operation's parameters: a reference goes as a pointer, and a null as a typed
    // void*.
    reinterpret_cast<Function>(table[slot])(object, args...);
}

TEST(FileDialogInterfaces, OperationsSitInTheirSlots)
{
    SlotRecorder recorder;
    void* dialog = static_cast<gmpi_gui::IFileDialog*>(&recorder);
    const gmpi::InterfaceId iid{};
    void* out = nullptr;
    const struct
    {
        int slot;
        std::string expected;
    } dialogSlots[] = {{0, "queryInterface"},           {1, "addRef"},
                       {2, "release"},                  {3, "addExtension txt|d"},
                       {4, "setInitialFileName name"},  {5, "setInitialFolder folder"},
                       {6, "showAsync"},                {7, "getSelectedPath"}};
    for (const auto& s : dialogSlots)
    {
        // Without this, a call that recorded nothing would leave the previous row's text in the
        // failure message.
        recorder.called.clear();
        switch (s.slot)
        {
        case 0: callSlot(dialog, 0, &iid, &out); break;
        case 3: callSlot(dialog, 3, "txt", "d"); break;
        case 4: callSlot(dialog, 4, "name"); break;
        case 5: callSlot(dialog, 5, "folder"); break;
        case 6:
        case 7: callSlot(dialog, s.slot, static_cast<void*>(nullptr)); break;
        default: callSlot(dialog, s.slot); break;
        }
        EXPECT_EQ(recorder.called, s.expected) << "slot " << s.slot;
    }

    void* dialogHost = static_cast<gmpi_gui::IFileDialogHost*>(&recorder);
    // Slot 3 is the first after the three shared operations. The cast above matters: slot 3 of the
    // IFileDialog table is addExtension, which would take the 1 for a string's address.
    callSlot(dialogHost, 3, int32_t{1}, static_cast<void*>(nullptr));
    EXPECT_EQ(recorder.called, "createFileDialog 1");
}

}  // namespace
