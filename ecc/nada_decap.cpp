// Lifting a NADA cap: the head is decapped byte by byte through a sliding
// window until the window holds the end mark.
#include "ecc/nada_cap.h"

#include "core/messages.h"
#include "core/translate.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// True for whatever stat can reach, directories included; whether the file can be read shows only
// when it is opened.
bool exists(const wxString& path)
{
    struct stat st;
    return ::stat(path.fn_str(), &st) == 0;
}

// The two files of one decap; whatever way the decap ends, a decap file that
// does not hold a complete head is removed.
class decap_files {
public:
    decap_files(const wxString& decap_name) : decap_name_(decap_name) {}
    // After finish() both handles are null, so this call then does nothing and the completed file
    // stays.
    ~decap_files() { fail(); }

    // decap_file opens both handles itself. A non-null decap means an unfinished output, which
    // fail() closes and removes.
    FILE* capped = nullptr;
    FILE* decap = nullptr;

    // Returns false so that an error path can clean up and leave in one statement. Calling it
    // again is harmless, as both handles are null by then.
    bool fail()
    {
        if (capped)
            std::fclose(capped);
        capped = nullptr;
        if (decap) {
            std::fclose(decap);
            decap = nullptr;
            std::remove(decap_name_.fn_str());
        }
        return false;
    }

    // Closes both after a found end mark; false (decap file removed) when the
    // written file could not be closed.
    bool finish()
    {
        // Buffered bytes may reach the disk only at fclose, so a write error can first show here;
        // the result therefore decides whether the file is kept.
        const bool decap_ok = std::fclose(decap) == 0;
        decap = nullptr;
        if (!decap_ok)
            throwmsg(translated("couldnt close decapfile for good"), 3);
        if (std::fclose(capped) != 0)
            newsbox(translated("couldnt close cappedfile for good."));
        capped = nullptr;
        if (!decap_ok)
            std::remove(decap_name_.fn_str());
        return decap_ok;
    }

private:
    wxString decap_name_;
};

bool read_exact(FILE* f, unsigned char* to, size_t n)
{
    return std::fread(to, 1, n, f) == n;
}

// The window must be as long as the mark, since its size alone bounds the comparison. An empty
// mark matches at once.
bool window_matches(const std::vector<unsigned char>& window, const wxScopedCharBuffer& mark)
{
    if (window.empty())
        return true;
    if (std::memchr(window.data(), 0, window.size()))
        return false; // compared as text: a zero byte never matches
    return std::memcmp(window.data(), mark.data(), window.size()) == 0;
}

} // namespace

// Reads the salt (not for an intrinsic key), the primer and then the capped head, which is written
// out decapped up to and including the end mark. On success offset is the position just past the
// mark in the capped file.
bool decap_file(const wxString& key_text, const wxString& capped_name, const wxString& decap_name,
                const wxString& end_mark, const ellpoint& own_point, int& offset, bool verbose,
                bool head_only, bool legacy)
{
    if (!exists(capped_name)) {
        throwmsg(translated("file to decap does not exist!\nDo Nothing."), 3);
        return false;
    }
    offset = 0;
    // With this word as the key text the file carries no salt, and the cap key comes from
    // own_point and the primer instead of a passphrase.
    const bool intrinsic = key_text == translated("intrinsic");
    decap_files files(decap_name);
    files.capped = std::fopen(capped_name.fn_str(), "rb");
    if (!files.capped) {
        throwmsg(translated("Error\ncould not open file to de-cap!\nDo Nothing."), 3);
        return false;
    }
    files.decap = std::fopen(decap_name.fn_str(), "wb");
    if (!files.decap) {
        throwmsg(translated("could not create decap file!\nDo Nothing."), 3);
        return files.fail();
    }

    longnumber salt(cap_salt_bytes + 2), primer(cap_primer_bytes + 2), key;
    primer.set_secret(true);
    key.set_secret(true);
    if (!intrinsic) {
        // The bytes go straight into the number's buffer, so setsize must follow to bring its
        // significant length up to date. The primer is read the same way.
        if (!read_exact(files.capped, salt.digits, cap_salt_bytes)) {
            throwmsg(translated("Could not even read salt!\naborting"), 3);
            return files.fail();
        }
        salt.setsize(1);
        offset += (int)cap_salt_bytes;
    }
    offset += (int)cap_primer_bytes;
    if (!read_exact(files.capped, primer.digits, cap_primer_bytes)) {
        throwmsg(translated("Could not read counter primer!\naborting"), 3);
        return files.fail();
    }
    primer.setsize(1);
    if (intrinsic) {
        if (!cap_prep_point(own_point, primer, cap_primer_bytes, key, cap_key_bytes)) {
            throwmsg(translated("could not determine cap key \nfrom point\nAborting."), 10);
            return files.fail();
        }
    } else {
        ellipdomain domain;
        domain.set_stretchdom_1024();
        if (!cap_prep(key_text, salt, primer, cap_primer_bytes, key, domain, cap_rounds, cap_key_bytes,
                      legacy)) {
            throwmsg(translated("Error in cap preparation!\naborting!"), 5);
            return files.fail();
        }
    }

    const wxScopedCharBuffer mark = end_mark.utf8_str();
    // Characters and UTF-8 bytes are limited separately because a character outside ASCII takes
    // several bytes.
    if (end_mark.length() > cap_end_mark_chars || mark.length() >= cap_end_mark_bytes) {
        throwmsg(translated("Are you Nuts!\nMore than 50 chars Endmark is crazy\nAborting!"), 5);
        return files.fail();
    }
    const size_t mark_len = mark.length();
    std::vector<unsigned char> window(mark_len);
    // The outcome is only noted here and acted on after the keystream has started, so a failure to
    // start is the one reported first.
    const bool got_window = mark_len == 0 || read_exact(files.capped, window.data(), mark_len);

    cap_keystream stream(key, primer);
    if (!stream.start())
        return files.fail(); // its message is shown
    if (!got_window) {
        if (verbose)
            throwmsg(translated("Error, file to cap exhausted!\n end mark not encountered!"), 5);
        return files.fail();
    }
    // This uses the first mark_len keystream bytes. The loop below draws the following ones
    // singly, so keystream and file have to advance in step.
    if (!stream.apply(window.data(), mark_len))
        return files.fail();
    if (mark_len && std::fwrite(window.data(), 1, mark_len, files.decap) != mark_len) {
        throwmsg(translated("could not write decap file!\naborting"), 3);
        return files.fail();
    }
    int consumed = (int)mark_len;

    // With the mark "END" and a head "abcEND" the window goes abc, bcE, cEN, END, and the loop
    // stops with consumed = 6. An empty mark skips the loop and leaves consumed at 0.
    while (!window_matches(window, mark)) {
        // Tested before the next byte is read, so a file without the mark is not searched to its
        // end. The offset still reports how far the search went.
        if (consumed >= cap_search_limit) {
            if (verbose)
                throwmsg(translated("Could not decap, \nend mark not found after 5 kbyte!\nAborted!"), 3);
            offset += consumed;
            return files.fail();
        }
        const int b = std::fgetc(files.capped);
        if (b == EOF) {
            if (verbose)
                throwmsg(translated("Error, file to cap exhausted!\n end mark not encountered!"), 5);
            return files.fail();
        }
        unsigned char k;
        if (!stream.next(k))
            return files.fail();
        if (mark_len) {
            // Drops the oldest byte and frees the last place for the new one, so the window holds
            // the latest mark_len decapped bytes.
            std::memmove(window.data(), window.data() + 1, mark_len - 1);
            window[mark_len - 1] = (unsigned char)b ^ k;
        }
        const unsigned char plain = (unsigned char)b ^ k;
        if (std::fputc(plain, files.decap) == EOF) {
            throwmsg(translated("could not write decap file!\naborting"), 3);
            return files.fail();
        }
        ++consumed;
    }

    offset += consumed;
    if (verbose)
        throwmsg(wxString::Format(translated("Successful decapping :-)\nEnd Mark was found at byte %i"),
                                  consumed),
                 3);
    // Only the head is capped, so the rest is copied unchanged. With head_only the decap file ends
    // with the mark.
    if (!head_only) {
        std::vector<unsigned char> chunk(1 << 16);
        size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), files.capped)) > 0) {
            if (std::fwrite(chunk.data(), 1, got, files.decap) != got) {
                throwmsg(translated("could not write decap file!\naborting"), 3);
                return files.fail();
            }
        }
        // fread returns 0 at the end of the file and on an error alike; without this test a broken
        // read would pass as a complete copy.
        if (std::ferror(files.capped)) {
            throwmsg(translated("could not write decap file!\naborting"), 3);
            return files.fail();
        }
    }
    return files.finish();
}
