/*
 * Looks for the GnuPG programs, sorts them into a slot for version 1 and one for version 2, and
 * translates between the items of the version choice and gpg_prefix. gnupg_probe has to run first,
 * because the item functions rely on the found flags and program names it sets. The prefix is a
 * program name with a trailing blank, which is why it is trimmed before it is compared with a
 * slot.
 */
#include "gnupg/gpg_detect.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/gpg_state.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

// On failure version receives display text, not a version, so callers that parse it must check the
// result first. A successful run without output gives an empty string, which gpg_version_major
// reads as 0.
bool version_of(const wxString& program, wxString& version)
{
    wxArrayString in, out, err;
    bool ok = gpg_run(gpg_argv{program, "--version"}, in, out, err, translated("Copyright"));
    if (ok)
        version = out.IsEmpty() ? wxString() : out[0];
    else
        version = translated("not present");
    return ok;
}

} // namespace

bool gpg_which(const wxString& name)
{
    wxArrayString in, out, err;
    return gpg_run(gpg_argv{"which", name}, in, out, err, name);
}

int gpg_version_major(const wxString& first_line)
{
    // The version is the last word: "gpg (GnuPG) 1.4.23".
    wxString word = first_line;
    // A trailing blank would make AfterLast return an empty word.
    word.Trim(true);
    word = word.AfterLast(' ');
    long major = 0;
    wxString digits;
    for (wxUniChar c : word) {
        if (c < '0' || c > '9')
            break;
        digits += c;
    }
    // "1.4.23" gives the digits "1" followed by ".4.23", so 1. A word without leading digits, or
    // with digits not followed by a dot, gives 0.
    if (digits.empty() || !word.Mid(digits.length()).StartsWith(".") || !digits.ToLong(&major))
        return 0;
    return int(major);
}

int gpg_program_major()
{
    static std::map<std::string, int> known;
    wxString program = gpg_program();
    if (program.empty())
        return 0;
    const char* path = getenv("PATH");
    // The search path is part of the key because the same name can lead to another program once
    // PATH changes.
    std::string key = std::string(program.utf8_str()) + '\n' + (path ? path : "");
    auto it = known.find(key);
    if (it != known.end())
        return it->second;
    wxString first;
    int major = version_of(program, first) ? gpg_version_major(first) : 0;
    // Only a version that was read is remembered; after a failure the next call asks the program
    // again.
    if (major)
        known[key] = major;
    return major;
}

bool gpg_needs_loopback()
{
    // An unknown version counts as 0 and so is treated like GnuPG 1.
    return gpg_program_major() >= 2;
}

namespace {

// The program standing for GnuPG 1 (item 1) or 2 (item 2); by the name alone
// while nothing was probed.
wxString slot_program(int item)
{
    if (item == 1)
        return gpg1_program.empty() ? wxString("gpg") : gpg1_program;
    return gpg2_program.empty() ? wxString("gpg2") : gpg2_program;
}

} // namespace

void gnupg_probe()
{
    if (gpg_probed)
        return;
    gpg1_program.clear();
    gpg2_program.clear();
    // Each program found is placed by the version it prints: `gpg` is GnuPG 2
    // on many systems, GnuPG 1 is then `gpg1`. One whose version cannot be
    // read goes by its name.
    for (const char* name : {"gpg", "gpg1", "gpg2"}) {
        if (!gpg_which(name))
            continue;
        wxString first;
        int major = version_of(name, first) ? gpg_version_major(first) : 0;
        if (major == 0)
            major = wxString(name) == "gpg2" ? 2 : 1;
        // The first program found for a slot keeps it, so the order of the names is the order of
        // preference. If gpg prints 2.2.40, gpg1 1.4.23 and gpg2 2.2.40, the slots become gpg1 for
        // version 1 and gpg for version 2. Any major other than 1 goes to the second slot.
        wxString& slot = major == 1 ? gpg1_program : gpg2_program;
        if (slot.empty())
            slot = name;
    }
    gpg1_found = !gpg1_program.empty();
    gpg2_found = !gpg2_program.empty();
    // The preset is the program called `gpg` where there is one, whichever
    // version it is: the keys of its user live in its home. Else GnuPG 1
    // first.
    if (gpg1_program == "gpg" || gpg2_program == "gpg")
        gpg_prefix = translated("gpg ");
    else if (gpg1_found)
        gpg_prefix = gpg1_program + " ";
    else if (gpg2_found)
        gpg_prefix = gpg2_program + " ";
    // Set even when nothing was found, so the search and its message come only once.
    gpg_probed = true;
    if (!gpg1_found && !gpg2_found)
        throwmsg(translated("Weird! no GnuPG in Path!\ncannot access gpg!\nis there such thing as "
                            "Linux without gpg???\nif gpg was installed -> update Path-variable"),
                 20);
}

// The position in the list is the item number, so a missing program still gets its line. The
// result of version_of is not needed: on failure version holds a text fit for display.
wxArrayString gnupg_choice_items()
{
    wxArrayString items;
    items.Add(translated("disable GnuPG"));
    wxString version;
    if (gpg1_found) {
        version_of(slot_program(1), version);
        items.Add(translated("GnuPG 1: ") + version);
    } else {
        items.Add(translated("GnuPG 1 not present"));
    }
    if (gpg2_found) {
        version_of(slot_program(2), version);
        items.Add(translated("GnuPG 2: ") + version);
    } else {
        items.Add(translated("GnuPG 2 not present"));
    }
    return items;
}

int gnupg_preset_item()
{
    wxString word = gpg_prefix;
    word.Trim(true).Trim(false);
    // The slots are compared before the bare names: where gpg is GnuPG 2, the prefix "gpg " has to
    // give item 2, while the name test further down would give 1.
    if (gpg1_found && word == slot_program(1))
        return 1;
    if (gpg2_found && word == slot_program(2))
        return 2;
    if (gpg_prefix == translated("gpg "))
        return 1;
    if (gpg_prefix == translated("gpg2 "))
        return 2;
    return 0;
}

int gnupg_checked_item(int item)
{
    if (item == 1 && !gpg1_found) {
        throwmsg(translated("gpg not accressible"), 1);
        return gpg2_found ? 2 : 0;
    }
    if (item == 2 && !gpg2_found) {
        throwmsg(translated("gpg2 not accressible"), 1);
        return gpg1_found ? 1 : 0;
    }
    return item;
}

// Takes the item as it is; gnupg_checked_item comes before it, since slot_program falls back to a
// bare name for an empty slot. The default case also covers wxNOT_FOUND (-1).
int gnupg_apply_item(int item)
{
    switch (item) {
    case 0:
        gpg_prefix = translated("none ");
        return 10;
    case 1:
    case 2:
        gpg_prefix = slot_program(item) + " ";
        return item;
    default:
        return 0;
    }
}
