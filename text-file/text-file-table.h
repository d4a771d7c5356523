// "Velmo-Text File" as the library registers it and the host sees it: its
// identifier, names, description, create function and pin table, in pin order.
#pragma once

#include "boundary/pin-table.h"

#include <cstddef>
#include <iterator>

namespace velmo::text_file
{
// A new TextFileGui with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createTextFileGui();

using gmpi::PinDirection;
using gmpi::PinType;

enum TextFileRow : size_t
{
    textRow,
    fileNameRow,
    extensionRow,
    loadRow,
    saveRow,
    savedRow,
    reloadRow,
};

inline constexpr gmpi::PinRow textFilePins[] = {
    {0, "Text", PinType::Text, PinDirection::InOut, false,
     "The text; sent after a load or reload, written by a save."},
    {1, "File Name", PinType::Text, PinDirection::InOut, false,
     "Full path or bare file name of the file; sent after a dialog."},
    {2, "File Extension", PinType::Text, PinDirection::In, false,
     "The dialog's file types, as 'txt' or 'txt,csv' or 'Text=1, CSV'."},
    {3, "Load", PinType::Bool, PinDirection::In, false,
     "Button: its release opens an open-file dialog and loads the chosen file."},
    {4, "Save", PinType::Bool, PinDirection::In, false,
     "Button: its release opens a save-file dialog and writes the text into the chosen file."},
    {5, "Saved", PinType::Bool, PinDirection::Out, false, "Pulses true, then false, after a save."},
    {6, "Reload", PinType::Int, PinDirection::In, false, "Counter: every change reloads the file named on File Name."},
};
inline constexpr gmpi::ModuleTable textFileTable{
    u"Velmo-Text File",
    "Text File",
    "Ties a text to a text file: Load and Save open the host's file dialog, Reload reads the named file again.",
    gmpi::moduleKindGui,
    &createTextFileGui,
    textFilePins,
    std::size(textFilePins)};
}  // namespace velmo::text_file
