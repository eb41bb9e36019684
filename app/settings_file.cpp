#include "app/settings_file.h"
#include "core/files/file_names.h"
#include "core/files/regular_files.h"

#include "core/files/replace_file.h"
#include "core/messages.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "filecipher/globals.h"
#include "hashing/globals.h"
#include "hashing/proof_hashes.h"
#include "session/globals.h"


const char* const settings_file_name = "settings.txt";

const char* const settings_cipher_tokens[settings_cipher_count] = {
    "aes", "threefish", "flight_x", "F_cnt_lb", "F_cnt_lc", "F_cnt_ld", "Tolvas_l", "Tolvas_lc", "chimera"};
const char* const settings_hash_tokens[settings_hash_count] = {"sha512", "JH", "skein",
                                                               "Tolvas_b", "Tolvas_c", "Tolvas_d"};

namespace {

constexpr int writer_cipher_fallback = 4;
// The hash the settings are first written with: a new user's default, one a
// signature may rest on and long enough for every built-in domain.
constexpr int writer_hash_fallback = new_user_hash_index;
constexpr int reader_cipher_fallback = 4;
constexpr int reader_hash_fallback = 1;
// More than any file the writer makes: the rest would not be read anyway.
constexpr size_t settings_read_limit = 1 << 20;

int index_in(const wxString& token, const char* const* table, int count)
{
    for (int i = 0; i < count; ++i)
        if (token == translated(table[i]))
            return i;
    return -1;
}

// The value's text as it stands on its line; "empty" (with a message) when
// it would not read back: a line break or another control character in it,
// white space at either end (the reader drops it), the word "empty" itself,
// a character the locale cannot write, or more than 400 bytes. Blanks
// inside are kept: a folder "my docs" reads back whole.
std::string text_token(const wxString& value, const char* key)
{
    if (value.empty())
        return "empty";
    const wxCharBuffer converted = value.mb_str(wxConvLibc);
    const std::string bytes = converted.data() ? std::string(converted.data(), converted.length()) : std::string();
    bool one_line = !bytes.empty() && bytes.size() <= settings_token_limit && bytes != "empty" &&
                    !text_scan::is_space((unsigned char)bytes.front()) &&
                    !text_scan::is_space((unsigned char)bytes.back());
    for (const unsigned char c : bytes)
        one_line = one_line && (c >= 0x20 || c == '\t') && c != 0x7f;
    if (one_line)
        return bytes;
    throwmsg(translated("The setting ") + key +
                 translated(" holds a line break, an unusual character\nor white space at an end, or is too long;\n"
                            "it is stored as empty."),
             3);
    return "empty";
}

// A key (a blank in it matches any run of white space, also none; a mismatch
// leaves the reader on the byte that did not match) and the token after it,
// cut at the token limit as the settings have always been read.
bool read_key(text_scan& in, const char* key, std::string& token)
{
    return in.literal(key) && in.token_cut(token, settings_token_limit);
}

// A key ending in its colon and the rest of its line as the value, so that
// a value of several words reads whole; the files written before read the
// same, their one word standing alone on its line.
enum class line_key { value, no_value, unread };
line_key read_line_key(text_scan& in, const char* key, std::string& value)
{
    if (!in.literal(key))
        return line_key::unread;
    switch (in.rest_of_line(value, settings_token_limit)) {
    case text_scan::line_read::value:
        return line_key::value;
    case text_scan::line_read::empty:
        return line_key::no_value;
    case text_scan::line_read::too_long:
        break;
    }
    return line_key::unread;
}

bool read_text_key(text_scan& in, const char* key, std::string& value)
{
    return read_line_key(in, key, value) == line_key::value;
}

// A text value from its token: "empty" stands for the empty text.
wxString text_value(const std::string& token)
{
    const wxString value = wxString::FromUTF8(token.data(), token.size());
    return value == "empty" ? wxString() : value;
}

} // namespace

int settings_cipher_index(const wxString& token)
{
    return index_in(token, settings_cipher_tokens, settings_cipher_count);
}

int settings_hash_index(const wxString& token)
{
    return index_in(token, settings_hash_tokens, settings_hash_count);
}

std::string settings_text()
{
    if (default_cipher_index < 0 || default_cipher_index >= settings_cipher_count)
        default_cipher_index = writer_cipher_fallback;
    if (default_hash_index < 0 || default_hash_index >= settings_hash_count)
        default_hash_index = writer_hash_fallback;
    std::string t;
    t += " docpath: " + text_token(docpath, "docpath") + " \n";
    t += "\n cryptpath: " + text_token(cryptpath, "cryptpath") + " \n";
    t += "\n pubkey: " + text_token(default_pubkey_name, "pubkey") + " \n";
    t += "\n privkey: " + text_token(default_privkey_name, "privkey") + " \n";
    t += "\n def_cip: " + std::string(translated(settings_cipher_tokens[default_cipher_index]).utf8_str()) + " \n";
    t += "\n def_hash: " + std::string(translated(settings_hash_tokens[default_hash_index]).utf8_str()) + " \n";
    return t;
}

bool write_settings(const wxString& path)
{
    if (replace_file(path, settings_text()) == replace_result::done)
        return true;
    throwmsg(translated("Could not write the settings file:\n") + path, 5);
    return false;
}

void read_settings_bytes(const std::string& bytes)
{
    text_scan in(bytes);
    std::string token;

    switch (read_line_key(in, " docpath:", token)) {
    case line_key::value:
        docpath = wxString::FromUTF8(token.data(), token.size());
        if (docpath == "empty") {
            docpath.clear();
            throwmsg(translated("docpath still empty"), 1);
        }
        break;
    case line_key::no_value: // the key with nothing after it on its line
        docpath.clear();
        throwmsg(translated("docpath info missing"), 1);
        break;
    case line_key::unread:
        throwmsg(translated("Could not read docpath parameter!"), 2);
        break;
    }

    if (read_text_key(in, " cryptpath:", token))
        cryptpath = text_value(token);
    else
        throwmsg(translated("cryptpath still empty!"), 1);
    if (read_text_key(in, " pubkey:", token))
        default_pubkey_name = text_value(token);
    else
        throwmsg(translated("default public key still empty!"), 1);
    if (read_text_key(in, " privkey:", token))
        default_privkey_name = text_value(token);
    else
        throwmsg(translated("default private key still empty!"), 1);

    if (read_key(in, " def_cip: ", token)) {
        const int i = settings_cipher_index(wxString::FromUTF8(token.data(), token.size()));
        if (i < 0) {
            throwmsg(translated("Warning, could not assign default cipher."), 3);
            default_cipher_index = reader_cipher_fallback;
        } else
            default_cipher_index = i;
    } else
        throwmsg(translated("default cipher still undetermined!"), 1);

    if (read_key(in, " def_hash: ", token)) {
        const int i = settings_hash_index(wxString::FromUTF8(token.data(), token.size()));
        if (i < 0) {
            throwmsg(translated("Warning, could not assign default hash."), 3);
            default_hash_index = reader_hash_fallback;
        } else if (proof_default_hash_index(i) != i) {
            // An older setting naming a hash whose value does not bind the document.
            default_hash_index = proof_default_hash_index(i);
            throwmsg(translated("The stored default hash \"") + translated(settings_hash_tokens[i]) +
                         translated("\" cannot prove a document\n(a signature made with it can be "
                                    "forged):\nusing \"") +
                         translated(settings_hash_tokens[default_hash_index]) + translated("\" instead."),
                     5);
        } else
            default_hash_index = i;
    } else
        throwmsg(translated("default hash still undetermined!"), 1);
}

void read_settings(const wxString& path)
{
    // A FIFO or device put in its place must not hang the start.
    std::string bytes;
    if (read_regular_prefix(path, settings_read_limit, bytes) != read_refusal::none)
        return;
    read_settings_bytes(bytes);
}
