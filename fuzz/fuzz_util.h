#pragma once
// What the file fuzz targets share: silent messages and a look at what a
// call left in its folder.
#include "core/globals.h"
#include "core/messages.h"

#include <dirent.h>
#include <string>
#include <vector>

// Every message goes to a sink that drops it (gui_mode set, so no dialog).
inline void quiet_messages()
{
    static const message_sink sink = {[](const wxString&) { return 1; }, [](const wxString&, int) { return 1; }};
    gui_mode = 1;
    set_message_sink(&sink);
}

// The names in dir, all but "." and "..".
inline std::vector<std::string> folder_entries(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                out.push_back(n);
        }
        closedir(d);
    }
    return out;
}

// How many names in dir do not start with a dot.
inline int visible_entries(const std::string& dir)
{
    int n = 0;
    for (const std::string& name : folder_entries(dir))
        n += name[0] != '.';
    return n;
}
