/*
 * Turns the dialog's fields and one given moment into the stamp text, and that text into the
 * framed bytes of the timefile. build_stamp_text hands the same moment to the date, time and zone,
 * so the three can't disagree when a second passes between them. Blanks become underscores in the
 * client, holder, comment and file stem because read_stamp_data later splits the text at white
 * space.
 */
#include "signing/stamp_text.h"

#include "core/translate.h"

namespace {

stamp_clock clock_hook;

wxString local_format(std::time_t when, const char* pattern)
{
    std::tm parts{};
    tzset(); // localtime_r need not look at TZ again
    localtime_r(&when, &parts);
    char out[64];
    // strftime returns 0 for an empty result or one that doesn't fit the 64 bytes, so both come
    // back as an empty string.
    const size_t n = std::strftime(out, sizeof out, pattern, &parts);
    return wxString::FromUTF8(out, n);
}

} // namespace

wxString stamp_zone(std::time_t when)
{
    wxString zone = local_format(when, "%Z");
    // A zone without an abbreviation is named by its offset.
    if (zone.empty() || zone.find_first_of(" \t\n") != wxString::npos)
        zone = translated("UTC") + local_format(when, "%z");
    return zone;
}

void set_stamp_clock(stamp_clock clock)
{
    clock_hook = std::move(clock);
}

std::time_t stamp_now()
{
    return clock_hook ? clock_hook() : std::time(nullptr);
}

wxString first_line(const wxString& text)
{
    const int end = text.Find('\n');
    // "a\r\nb" is cut to "a\r" here, and the test below then drops the "\r".
    wxString line = end == wxNOT_FOUND ? text : text.Left(size_t(end));
    if (line.EndsWith("\r"))
        line.RemoveLast();
    return line;
}

wxString stamp_file_item(const wxString& path)
{
    const int slash = path.Find('/', true);
    const wxString name = slash == wxNOT_FOUND ? path : path.Mid(size_t(slash) + 1);
    // The last point counts: "my notes.v1.txt" gives the stem "my notes.v1" and so
    // "my_notes.v1.txt".
    const int point = name.Find('.', true);
    // A name whose only point is its first character has no extension.
    if (point == wxNOT_FOUND || point == 0)
        return blanks_to_underscores(name);
    return blanks_to_underscores(name.Left(size_t(point))) + "." + name.Mid(size_t(point) + 1);
}

wxString stamp_comment_item(const wxString& comment)
{
    wxString out = blanks_to_underscores(comment);
    // The pair goes first so that "\r\n" becomes one underscore; replacing "\n" before it would
    // leave two.
    out.Replace("\r\n", "_");
    out.Replace("\n", "_");
    out.Replace("\r", "_");
    return out;
}

wxString build_stamp_text(const stamp_fields& f, std::time_t when)
{
    return translated("Timestamping ") + stamp_file_item(first_line(f.stamped_path)) +
           translated(" for ") + blanks_to_underscores(first_line(f.client)) +
           translated("\nat: ") + local_format(when, "%Y-%m-%d") + " " +
           local_format(when, "%H:%M:%S") + " " + stamp_zone(when) +
           translated(" \nby ") + blanks_to_underscores(first_line(f.holder)) +
           translated(" using_key: ") + first_line(f.key_id) + translated("\nComment: ") +
           stamp_comment_item(f.comment);
}

std::string stamp_frame_line()
{
    return "\n* " + std::string(48, '*') + " ";
}

std::string timefile_bytes(const wxString& stamp_text)
{
    const wxScopedCharBuffer text = stamp_text.utf8_str();
    return stamp_frame_line() + "\n\n" + std::string(text.data(), text.length()) +
           stamp_frame_line() + "\n";
}
