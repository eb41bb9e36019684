/*
 * Gives the domain tests fixed curves, comparisons and a textual snapshot of a folder.
 * folder_state takes its names from listing and adds what lstat and the contents tell, so two
 * snapshots can be compared as plain strings. file_size_limit changes settings of the whole
 * process from its construction to its destruction, so objects whose lifetimes overlap must end in
 * reverse order.
 */
#include "tests/ecc/domfile_util.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

wxString wx(const std::string& s)
{
    return wxString::FromUTF8(s.data(), s.size());
}

bool same_domain(const ellipdomain& a, const ellipdomain& b)
{
    // a_minus3 takes no part: domains that differ only in that flag count as equal.
    return a.name == b.name && a.modul.compare(b.modul) == 0 && a.coeff_a.compare(b.coeff_a) == 0 &&
           a.coeff_b.compare(b.coeff_b) == 0 && a.q_modul.compare(b.q_modul) == 0 &&
           a.d0.x.compare(b.d0.x) == 0 && a.d0.y.compare(b.d0.y) == 0 && a.d0.neutral == b.d0.neutral;
}

std::string case_name(const char* what)
{
    std::string n = what;
    // isalnum needs a value in unsigned char range, hence the cast. "a-b 1" becomes "a_b_1".
    for (char& c : n)
        if (!isalnum((unsigned char)c))
            c = '_';
    return n;
}

ellipdomain toy_10007()
{
    ellipdomain d;
    d.name = wxT("toy_10007");
    d.modul.setint(10007);
    d.coeff_a.setint(4896);
    d.coeff_b.setint(354);
    d.q_modul.setint(10067);
    // On the curve: 8 + 9792 + 354 = 10154 and 332^2 = 110224 both leave 147 mod 10007.
    d.d0.x.setint(2);
    d.d0.y.setint(332);
    d.d0.neutral = 0;
    d.a_minus3 = 0;
    return d;
}

std::string listing(const std::string& dir)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives "", the same as an empty one.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order, so without sorting equal folders could compare as different.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += n + "\n";
    return out;
}

file_size_limit::file_size_limit(unsigned long bytes)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    auto* old = new struct sigaction;
    // The signal is ignored before the limit drops, so no write can meet the limit with the old
    // action in force.
    sigaction(SIGXFSZ, &ignore, old);
    saved_action_ = old;
    struct rlimit r;
    getrlimit(RLIMIT_FSIZE, &r);
    saved_cur_ = r.rlim_cur;
    saved_max_ = r.rlim_max;
    // Only the soft limit moves. The hard one stays, which lets the destructor raise the soft
    // limit again without privileges.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
}

file_size_limit::~file_size_limit()
{
    struct rlimit r;
    r.rlim_cur = saved_cur_;
    r.rlim_max = saved_max_;
    // Undone in reverse: the limit goes back first, while SIGXFSZ is still ignored.
    setrlimit(RLIMIT_FSIZE, &r);
    auto* old = static_cast<struct sigaction*>(saved_action_);
    sigaction(SIGXFSZ, old, nullptr);
    delete old;
}

std::string folder_state(const std::string& dir)
{
    std::string out, names = listing(dir);
    size_t at = 0, end;
    while ((end = names.find('\n', at)) != std::string::npos) {
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        const std::string path = dir + "/" + name;
        struct stat st;
        out += name + ": ";
        // An entry may vanish after listing has read it. For regular files the inode number goes
        // into the text too, so a file replaced by an equal copy can show up.
        if (::lstat(path.c_str(), &st) != 0) {
            out += "gone\n";
        } else if (S_ISREG(st.st_mode)) {
            // Large (sparse) files by their length only.
            out += "file " + std::to_string(st.st_ino) + " of " + std::to_string(st.st_size) + " [" +
                   (st.st_size <= 65536 ? read_bytes(path) : std::string("...")) + "]\n";
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink adds no terminating zero, so the length comes from n; a failure (-1) gives
            // an empty target.
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            out += "link to " + std::string(target, n > 0 ? size_t(n) : 0) + "\n";
        } else if (S_ISFIFO(st.st_mode)) {
            out += "fifo\n";
        } else if (S_ISCHR(st.st_mode)) {
            out += "character device\n";
        } else if (S_ISDIR(st.st_mode)) {
            // One level deep: names inside a subfolder count, their contents do not.
            out += "folder [" + listing(path) + "]\n";
        } else {
            out += "other\n";
        }
    }
    return out;
}
