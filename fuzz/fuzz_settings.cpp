// The settings reader on arbitrary bytes; whatever it reads, the writer's
// text of those values reads back to the same values.
#include "app/settings_file.h"
#include "core/globals.h"
#include "core/messages.h"
#include "filecipher/globals.h"
#include "hashing/globals.h"
#include "session/globals.h"

#include <cstdlib>
#include <string>

namespace {
int quiet_news(const wxString&) { return 1; }
int quiet_thrown(const wxString&, int) { return 1; }
const message_sink quiet_sink = {quiet_news, quiet_thrown};

void reset()
{
    docpath.clear();
    cryptpath.clear();
    default_pubkey_name.clear();
    default_privkey_name.clear();
    default_cipher_index = -1;
    default_hash_index = -1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    gui_mode = 1;
    set_message_sink(&quiet_sink);
    reset();
    read_settings_bytes(std::string(reinterpret_cast<const char*>(data), size));
    const std::string text = settings_text();
    const wxString doc = docpath, crypt = cryptpath, pub = default_pubkey_name, priv = default_privkey_name;
    const int cip = default_cipher_index, hash = default_hash_index;
    reset();
    read_settings_bytes(text);
    if (settings_text() != text || default_cipher_index != cip || default_hash_index != hash)
        std::abort();
    // A value the writer stored as "empty" comes back empty; every other one as it was.
    const auto same = [](const wxString& was, const wxString& now) { return now == was || now.empty(); };
    if (!same(doc, docpath) || !same(crypt, cryptpath) || !same(pub, default_pubkey_name) ||
        !same(priv, default_privkey_name))
        std::abort();
    return 0;
}
