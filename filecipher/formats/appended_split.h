#pragma once
// The output of an appended cipher's decipherment: the plain stream up to and
// including the first "X:" (the first-level header) goes to an intermediate
// "<cipher>_hl.~quorvant<d>", the rest to "<cipher>_hp.~quorvant<d>" (both
// held temporaries of ours, core/files/temporary_files.h). When the whole stream is
// in, the stored name is read from the header and the plain file is named.
// Until then, and on every failure before it, both intermediates are removed.
#include "core/files/temporary_files.h"
#include "filecipher/formats/first_level_header.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/string.h>

class appended_split {
public:
    // threaded picks the message texts of the threaded reader. keep_unnamed
    // false: a finish that fails removes "_hp" too, so nothing is left.
    appended_split(const wxString& cipher_path, bool threaded, bool keep_unnamed = true);
    ~appended_split();
    appended_split(const appended_split&) = delete;
    appended_split& operator=(const appended_split&) = delete;

    // Makes "_hl"; false after "couldn't open plainheader for writing\naborting".
    bool open();
    // The next deciphered bytes; false after its message (the plain file could
    // not be made or a write failed).
    bool write(const unsigned char* bytes, size_t n);
    // The stream is complete: closes both files, reads the stored name and
    // names the plain file. output_name given: the plain file takes exactly
    // that path (an existing file there is replaced). Empty: it takes the
    // stored name in the cipher file's folder, an existing file of that name
    // being kept as "<name>_old...", and output_name receives that path.
    // 0 when the name cannot be read or used ("_hp" is then kept) or the plain
    // file cannot be put in place.
    bool finish(wxString& output_name);


private:
    bool finish_named(wxString& output_name);
    bool make(held_temporary& file, const char* ending);
    bool close_plain();
    void unreadable();
    void remove_all();

    wxString cipher_;
    bool threaded_;
    bool keep_unnamed_;
    std::string marker_, window_;
    bool seen_ = false;
    bool finished_ = false;
    held_temporary hl_, hp_;
    uint64_t hp_written_ = 0, hp_kicked_ = 0;
    first_level_scanner scanner_;
};
