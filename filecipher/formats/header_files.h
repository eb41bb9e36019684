#pragma once
// What the cipher files with a text header share: the terminator, the
// staged body file, joining header and body, finding the header's end, and
// the text of the header's tokens (read with core/text_scan.h).
#include "core/files/staged_output.h"
#include "core/files/temporary_files.h"

#include <cstdint>
#include <string>
#include <wx/string.h>

class longnumber;
class wxWindow;

// "end_header_info::", after the translation lookup.
wxString header_terminator();

// The terminator must begin within this many bytes of the file.
constexpr unsigned header_search_limit = 2000;

// A temporary file of our own ("<base>.~quorvant<d>", core/files/
// temporary_files.h), held from its making until it is renamed into place or
// removed. The body's encipherer writes into it (a staged output aimed at it
// writes in place); the header is written into it. Removed when the object goes.
class work_file {
public:
    work_file() = default;
    ~work_file();
    work_file(const work_file&) = delete;
    work_file& operator=(const work_file&) = delete;

    // Makes the file; with bytes given, writes them (every write and the close checked).
    bool make(const wxString& base, const std::string* bytes = nullptr);
    const wxString& name() const { return name_; }
    // Renames onto target (replacing what is there); the file is then no longer ours.
    bool rename_to(const wxString& target);
    // Writes bytes over the file's first bytes.size() bytes (the room left
    // before a body) and flushes the file to disk; false on any failed step.
    bool fill_front(const std::string& bytes);
    // Renames onto target without replacing anything: a file already there is
    // first kept under a free "_old" name (keep_existing_file), named in
    // kept_as. False, this file still ours, when either step fails.
    bool rename_keeping_existing(const wxString& target, wxString& kept_as);
    // False when the file is there and could not be removed.
    bool remove();

private:
    wxString name_;
    held_temporary file_;
};

// Whether a cipher file may be written under output: yes when nothing is
// there; a file already there is replaced only after a yes to "The cipher
// file exists already:\n<output>\nReplace it?", whose default is No (nobody
// to ask: no). parent: the window the question stands over (may be null).
bool may_write_cipher(wxWindow* parent, const wxString& output);

// The header file's base name: "prep_file.pre" (prefix before it) in the
// target's folder.
wxString header_file_base(const wxString& target, const wxString& prefix = wxString());

// Where the terminator ends (the body's offset, found with seekterm) when it
// begins within the first limit bytes; header receives the bytes from the
// start through the terminator. not_opened: missing, not a regular file or
// unreadable ("could not open file to seek terminator").
enum class header_search { found, not_found, not_opened };
header_search find_header_end(const wxString& path, unsigned limit, int64_t& body_offset,
                              std::string& header);

// A token's text from UTF-8 (empty for invalid UTF-8).
wxString token_text(const std::string& token);

// The hex text of a value as longnumber::to_hex writes it (most significant first).
wxString hex_of(longnumber& value);

// The MAC of the file's bytes from offset on: get_lonu_keyed_hash under the
// key with block length h and the hash name, cut to its 48 low bytes. False
// when the hash cannot be made.
bool header_mac(longnumber& value, const wxString& path, const longnumber& key, int h,
                const wxString& hash_name, uint32_t offset);

// A header line's text as UTF-8 bytes.
std::string utf8_of(const wxString& text);
