// The host's file dialogs, reached through queryInterface on IMpGuiHost.
#pragma once

#include "framework/interfaces/completion.h"
#include "framework/interfaces/string.h"

namespace gmpi_gui
{

// The host's dialog object. All texts are zero-terminated UTF-8, borrowed for
// the call. Results are not examined by the module.
class IFileDialog : public gmpi::IMpUnknown
{
public:
    // Slot 3. Adds one file type (extension without its dot) to the choice.
    virtual int32_t addExtension(const char* extension, const char* description) = 0;
    // Slot 4. The file name the dialog starts with.
    virtual int32_t setInitialFileName(const char* fileName) = 0;
    // Slot 5. The folder the dialog starts in.
    virtual int32_t setInitialFolder(const char* folder) = 0;
    // Slot 6. Shows the dialog; the host calls completion->onComplete once, 0
    // when a file was chosen, before or after this call returns, on the UI thread.
    virtual int32_t showAsync(ICompletionCallback* completion) = 0;
    // Slot 7. Writes the chosen path (UTF-8) into returnPath.
    virtual int32_t getSelectedPath(gmpi::IString* returnPath) = 0;
};

class IFileDialogHost : public gmpi::IMpUnknown
{
public:
    // Slot 3. dialogType 0 open, 1 save. Stores a new counted reference in
    // *returnDialog, or leaves it null when there is no dialog.
    virtual int32_t createFileDialog(int32_t dialogType, IFileDialog** returnDialog) = 0;
};

// {E4717EA4-CA6D-4FAE-9D35-BA95EBAAEA2B}
inline constexpr gmpi::InterfaceId iidFileDialogHost{0xE4717EA4, 0xCA6D, 0x4FAE, {0x9D, 0x35, 0xBA, 0x95, 0xEB, 0xAA, 0xEA, 0x2B}};

}  // namespace gmpi_gui
