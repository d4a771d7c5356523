// "Velmo-Text File" as the library registers it and the host sees it: its
// identifier, create function and pin table, in pin order.
#pragma once

#include "boundary/pin-table.h"

#include <cstddef>
#include <iterator>

// A new TextFileGui with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createTextFileGui();

namespace velmo_text_file
{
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
    {0, "Text", PinType::Text, PinDirection::InOut, false},
    {1, "File Name", PinType::Text, PinDirection::InOut, false},
    {2, "File Extension", PinType::Text, PinDirection::In, false},
    {3, "Load", PinType::Bool, PinDirection::In, false},
    {4, "Save", PinType::Bool, PinDirection::In, false},
    {5, "Saved", PinType::Bool, PinDirection::Out, false},
    {6, "Reload", PinType::Int, PinDirection::In, false},
};
inline constexpr gmpi::ModuleTable textFileTable{u"Velmo-Text File", gmpi::moduleKindGui, &createTextFileGui,
                                                 textFilePins, std::size(textFilePins)};
}  // namespace velmo_text_file
