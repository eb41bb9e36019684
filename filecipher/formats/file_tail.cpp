/*
 * Cuts a file at a byte offset, either into a second file or in place. Both functions open the
 * input first, stream everything from the offset into a staged_output and commit only if that copy
 * succeeded. A failure of either step discards the temporary and reports it, so callers only have
 * to look at the returned bool.
 */
#include "filecipher/formats/file_tail.h"
#include "core/files/file_names.h"
#include "core/files/staged_output.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/modes/stream_common.h"

#include <sys/stat.h>

bool copy_file_tail(const wxString& source, const wxString& target, uint32_t offset)
{
    stream_input in;
    if (!in.open(source)) {
        throwmsg(translated("Error\ncould not open file to read_truncate!\nDo Nothing."), 3);
        return false;
    }
    staged_output out;
    if (!out.open(target, source)) {
        throwmsg(translated("Error\ncould not open file to truncate-write!\nDo Nothing."), 3);
        return false;
    }
    if (!copy_into(in, offset, out) || !out.commit()) {
        out.discard();
        throwmsg(translated("Error writing the output file!\nAborting."), 5);
        return false;
    }
    return true;
}

bool cut_file_head(const wxString& file, uint32_t offset)
{
    stream_input in;
    if (!in.open(file)) {
        throwmsg(translated("Error\ncould not open file to truncate!\nDo Nothing."), 3);
        return false;
    }
    // The work file stands in for the file itself, so no source to guard against.
    staged_output out;
    if (!out.open(file, wxString())) {
        throwmsg(translated("Error\ncould not open file to truncate-write!\nDo Nothing."), 3);
        return false;
    }
    // The rename puts the temporary's permissions in place of the file's, so they are set before
    // the commit. The mask 07777 keeps the permission, set-id and sticky bits and drops the file
    // type. A failing stat or chmod does not stop the cut.
    struct stat st;
    const std::string narrow = narrow_file_name(file);
    if (::stat(narrow.c_str(), &st) == 0)
        (void)::chmod(out.temp_name().c_str(), st.st_mode & 07777);
    if (!copy_into(in, offset, out) || !out.commit()) {
        out.discard();
        throwmsg(translated("Error writing the output file!\nAborting."), 5);
        return false;
    }
    return true;
}
