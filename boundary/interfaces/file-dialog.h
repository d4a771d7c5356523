// The host's file dialogs, reached through queryInterface on IMpGuiHost.
// Tags: see interface-id.h.
#pragma once

#include "boundary/interfaces/completion.h"
#include "boundary/interfaces/string.h"

namespace gmpi_gui
{

// The host's dialog object, handed out [counted] by createFileDialog. It has
// no identifier of its own: it is never asked for through queryInterface, so
// queryAs does not apply to it.
class IFileDialog : public gmpi::IMpUnknown
{
public:
    // Slot 3. [module] [ui-thread] Adds one file type: extension (without its
    // dot) and description [borrowed], zero-terminated UTF-8. Result not
    // examined.
    virtual int32_t addExtension(const char* extension, const char* description) noexcept = 0;
    // Slot 4. [module] [ui-thread] The file name the dialog starts with;
    // fileName [borrowed], zero-terminated UTF-8. Result not examined.
    virtual int32_t setInitialFileName(const char* fileName) noexcept = 0;
    // Slot 5. [module] [ui-thread] The folder the dialog starts in; folder
    // [borrowed], zero-terminated UTF-8. Result not examined.
    virtual int32_t setInitialFolder(const char* folder) noexcept = 0;
    // Slot 6. [module] [ui-thread] Shows the dialog. The host adds a reference
    // to completion [counted] and calls completion->onComplete once, 0 when a
    // file was chosen, before or after this call returns, then releases it
    // (then or later, the module gone or not). Result not examined.
    virtual int32_t showAsync(ICompletionCallback* completion) noexcept = 0;
    // Slot 7. [module] [ui-thread] Writes the chosen path (UTF-8) into
    // returnPath [borrowed]. Result not examined.
    virtual int32_t getSelectedPath(gmpi::IString* returnPath) noexcept = 0;
};

class IFileDialogHost : public gmpi::IMpUnknown
{
public:
    // {E4717EA4-CA6D-4FAE-9D35-BA95EBAAEA2B}
    static constexpr gmpi::InterfaceId iid{0xE4717EA4, 0xCA6D, 0x4FAE, {0x9D, 0x35, 0xBA, 0x95, 0xEB, 0xAA, 0xEA, 0x2B}};

    // Slot 3. [module] [ui-thread] dialogType 0 open, 1 save. Stores a new
    // dialog [counted] in *returnDialog [borrowed], or leaves it null when there
    // is no dialog. Result not examined: the module looks at *returnDialog.
    virtual int32_t createFileDialog(int32_t dialogType, IFileDialog** returnDialog) noexcept = 0;
};

}  // namespace gmpi_gui
