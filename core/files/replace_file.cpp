// A whole file replaced in one call, through a staged output.
#include "core/files/replace_file.h"
#include "core/files/staged_output.h"

replace_result replace_file(const wxString& path, const std::string& bytes, replace_sync sync)
{
    staged_output out;
    if (!out.open(path, wxString()))
        return replace_result::not_opened;
    if (!out.write(bytes.data(), bytes.size()) || !out.commit(sync == replace_sync::to_disk))
        return replace_result::not_written;
    return replace_result::done;
}
