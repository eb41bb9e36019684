#pragma once
// The stamp text of a timestamp and the timefile that frames it:
//
//   "Timestamping <file> for <client>\nat: <date> <time> <zone> \n"
//   "by <holder> using_key: <key ID>\nComment: <comment>"
//
// framed as frame line, two line feeds, the text, frame line, one line feed.
// The date and time are local and come from the stamp clock, which tests fix;
// the zone item is the zone that local time is given in (stamps read before,
// with a zone typed by hand such as "MEZ", read as they always did).
#include <ctime>
#include <functional>
#include <string>
#include <wx/string.h>

#include "keystore/key_fields.h" // blanks_to_underscores

// What the timestamp dialog's fields hold (raw: the items are made here).
struct stamp_fields {
    wxString stamped_path; // the stamped-file field; its name without the folder is used
    wxString client;
    wxString holder;
    wxString key_id;
    wxString comment;
};

// The moment a stamp text is built: the system's time unless a test set one.
using stamp_clock = std::function<std::time_t()>;
void set_stamp_clock(stamp_clock clock); // nullptr: time()
std::time_t stamp_now();

// The first line of a field's text.
wxString first_line(const wxString& text);
// The file item: the stem of the name (without folder) with blanks as "_",
// then "." and the extension unchanged when there is one.
wxString stamp_file_item(const wxString& path);
// The comment item: the whole comment, every blank and line feed as "_".
wxString stamp_comment_item(const wxString& comment);

// The abbreviation of the local zone at `when` ("UTC", "CET", "CEST"), or
// "UTC" and the offset ("UTC+0530") when the zone has none.
wxString stamp_zone(std::time_t when);

// The three lines, at moment `when` (local time, with its zone).
wxString build_stamp_text(const stamp_fields& fields, std::time_t when);

// "\n* " + 48 asterisks + " ": 52 bytes.
std::string stamp_frame_line();
// The timefile's bytes (UTF-8) for a stamp text.
std::string timefile_bytes(const wxString& stamp_text);
