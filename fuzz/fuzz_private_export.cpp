// The private-key export reader on arbitrary file contents, as ".prv_o5" and
// as ".ciph": no crash, a refusal leaves the record empty, and the secrets
// folder holds nothing afterwards (every temporary removed).
#include "core/globals.h"
#include "core/messages.h"
#include "filecipher/globals.h"
#include "keystore/private_import.h"

#include <cstdio>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {
// The lowest bit of the first byte picks the file extension, and the remaining bytes become the
// file given to read_private_export with a fixed passphrase. Two folders are made once per
// process: tray takes the input file, while secrets is set as the global secrets_dir and must be
// empty after each call. Keeping them apart means the input file is not counted as a leftover.
int quiet_news(const wxString&) { return 1; }
int quiet_thrown(const wxString&, int) { return 1; }
int quiet_captioned(const wxString&, const wxString&) { return 1; }
const message_sink quiet_sink = {quiet_news, quiet_thrown, quiet_captioned};

struct fixture {
    std::string tray, secrets;
    fixture()
    {
        gui_mode = 1;
        set_message_sink(&quiet_sink);
        char t[] = "/tmp/fuzz-export-XXXXXX";
        char s[] = "/tmp/fuzz-secrets-XXXXXX";
        // mkdtemp fills in the template in place, so t and s hold the real names on success. After
        // a failure the path stays empty.
        tray = ::mkdtemp(t) ? t : "";
        secrets = ::mkdtemp(s) ? s : "";
        secrets_dir = wxString::FromUTF8(secrets.c_str());
    }
};

bool folder_empty(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    // A folder that cannot be opened counts as not empty, so a missing secrets folder traps
    // instead of passing unnoticed.
    if (!dir)
        return false;
    int entries = 0;
    while (const dirent* e = ::readdir(dir))
        entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    ::closedir(dir);
    return entries == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture fx;
    if (size < 1)
        return 0;
    const std::string name = fx.tray + ((data[0] & 1) ? "/k.ciph" : "/k.prv_o5");
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    wxString passphrase = "fuzz words";
    private_export_key key;
    const int result = read_private_export(wxString::FromUTF8(name.c_str()), passphrase, key);
    if (!result && !key.id.empty())
        __builtin_trap();
    // This holds for accepted and refused files alike: the call must also have emptied the
    // caller's passphrase, which is why it is set again for each input.
    if (!passphrase.empty() || !folder_empty(fx.secrets))
        __builtin_trap();
    ::unlink(name.c_str());
    return 0;
}
