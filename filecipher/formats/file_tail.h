#pragma once
// Cutting a file at a byte offset: its tail copied into another file, or its
// head dropped in place. Both write through a unique temporary beside the
// target that is renamed into place only when every byte is written: a
// failure leaves the target as it was.
#include <cstdint>
#include <wx/string.h>

// The bytes of source from offset to its end into target (an offset at or
// beyond the end gives an empty target). 1 on success.
bool copy_file_tail(const wxString& source, const wxString& target, uint32_t offset);

// Replaces the file by its bytes from offset on (its mode kept). 1 on success.
bool cut_file_head(const wxString& file, uint32_t offset);
