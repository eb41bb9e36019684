// Lifting a NADA cap: the head is decapped byte by byte through a sliding
// window until the window holds the end mark.
#include "core/files/file_names.h"
#include "core/secure_memory.h"
#include "ecc/cap/nada_cap.h"
#include "core/files/guarded_output.h"

#include "core/messages.h"
#include "core/translate.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// True for whatever stat can reach, a directory included. It only chooses the message;
// open_regular_file decides later whether the file can be used.
bool exists(const wxString& path)
{
    struct stat st;
    return ::stat(narrow_file_name(path).c_str(), &st) == 0;
}

// The two files of one decap. The decap file is written to a temporary file
// and takes its name only in finish(); every other way out removes it and
// leaves whatever had the decap file's name as it was.
class decap_files {
public:
    // Covers each return that does not call fail() itself. discard() thus runs again after an
    // explicit fail() and also after commit(), and has to tolerate both.
    ~decap_files() { fail(); }

    FILE* capped = nullptr;
    new_output decap;

    // Returns false so that a caller can clean up and report failure in one return statement.
    bool fail()
    {
        if (capped)
            std::fclose(capped);
        capped = nullptr;
        decap.discard();
        return false;
    }

    // Closes both after a found end mark; false (nothing written under the
    // decap file's name) when the decap file could not be completed.
    bool finish()
    {
        // The result depends on the decap file alone. Trouble closing the capped file, which was
        // only read, is shown but does not turn success into failure.
        const bool decap_ok = decap.commit();
        if (!decap_ok)
            throwmsg(translated("couldnt close decapfile for good"), 3);
        if (std::fclose(capped) != 0)
            newsbox(translated("couldnt close cappedfile for good."));
        // Cleared so that the destructor does not close the stream a second time.
        capped = nullptr;
        return decap_ok;
    }
};

// A short count means the end of the file or a read error; both give false.
bool read_exact(FILE* f, unsigned char* to, size_t n)
{
    return std::fread(to, 1, n, f) == n;
}

// Compares window.size() bytes, so mark must be at least that long; decap_file sizes the window
// from the mark.
bool window_matches(const std::vector<unsigned char>& window, const wxScopedCharBuffer& mark)
{
    if (window.empty())
        return true;
    if (std::memchr(window.data(), 0, window.size()))
        return false; // compared as text: a zero byte never matches
    return ct_equal_bytes(window.data(), mark.data(), window.size());
}

} // namespace

// Derives key and counter from the file's prefix, fills the window with the first bytes of the
// head, then moves it on one byte at a time until it equals the end mark. A wrong key is noticed
// only by the mark not turning up. On failure offset may hold a partial sum.
bool decap_file(const wxString& key_text, const wxString& capped_name, const wxString& decap_name,
                const wxString& end_mark, const ellpoint& own_point, int& offset, bool verbose,
                bool head_only, bool legacy)
{
    if (!exists(capped_name)) {
        throwmsg(translated("file to decap does not exist!\nDo Nothing."), 3);
        return false;
    }
    offset = 0;
    const wxScopedCharBuffer mark = end_mark.utf8_str();
    // Both limits count: 50 two-byte characters pass the first but make 100 bytes and are refused
    // by the second.
    if (end_mark.length() > cap_end_mark_chars || mark.length() >= cap_end_mark_bytes) {
        throwmsg(translated("Are you Nuts!\nMore than 50 chars Endmark is crazy\nAborting!"), 5);
        return false;
    }
    if (mark.length() == 0) {
        // An empty mark "matches" before any byte: every key would pass.
        throwmsg(translated("Error, empty end mark!\nDo Nothing."), 5);
        return false;
    }
    const bool intrinsic = key_text == translated("intrinsic");
    decap_files files;
    struct stat capped_status;
    read_refusal why;
    files.capped = open_regular_file(capped_name, capped_status, why);
    if (!files.capped) {
        throwmsg(translated("Error\ncould not open file to de-cap!\nDo Nothing."), 3);
        return false;
    }
    // Gets the capped file's status so that an output naming the same file is refused before
    // anything is written.
    switch (files.decap.create(decap_name, &capped_status)) {
    case new_output::refusal::none:
        break;
    case new_output::refusal::is_input:
        throwmsg(translated("decap file would overwrite the file to decap!\nDo Nothing."), 3);
        return files.fail();
    case new_output::refusal::not_regular:
        throwmsg(translated("decap file name is taken by a link or special file!\nDo Nothing."), 3);
        return files.fail();
    default:
        throwmsg(translated("could not create decap file!\nDo Nothing."), 3);
        return files.fail();
    }

    // The numbers are made with room for the raw reads into digits below, which do not enlarge
    // them.
    longnumber salt(cap_salt_bytes + 2), primer(cap_primer_bytes + 2), key;
    primer.set_secret(true);
    key.set_secret(true);
    if (!intrinsic) {
        if (!read_exact(files.capped, salt.digits, cap_salt_bytes)) {
            throwmsg(translated("Could not even read salt!\naborting"), 3);
            return files.fail();
        }
        salt.setsize(1);
        offset += (int)cap_salt_bytes;
    }
    // The head begins at 256 + 512 = 768 with a password and at 512 with "intrinsic".
    offset += (int)cap_primer_bytes;
    if (!read_exact(files.capped, primer.digits, cap_primer_bytes)) {
        throwmsg(translated("Could not read counter primer!\naborting"), 3);
        return files.fail();
    }
    primer.setsize(1);
    if (intrinsic) {
        // Turns the primer read from the file into the starting counter, as cap_head did when
        // writing. own_point must be the point the cap was made for, or key and counter come out
        // different.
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

    const size_t mark_len = mark.length();
    std::vector<unsigned char> window(mark_len);
    // A short read is remembered and reported only after the keystream has started, so a keystream
    // failure is the one shown if both occur.
    const bool got_window = mark_len == 0 || read_exact(files.capped, window.data(), mark_len);

    cap_keystream stream(key, primer);
    if (!stream.start())
        return files.fail(); // its message is shown
    if (!got_window) {
        if (verbose)
            throwmsg(translated("Error, file to cap exhausted!\n end mark not encountered!"), 5);
        return files.fail();
    }
    if (!stream.apply(window.data(), mark_len))
        return files.fail();
    // The whole first window is written here. From then on each byte is written as it is decapped,
    // so the window itself is not written again.
    if (mark_len && std::fwrite(window.data(), 1, mark_len, files.decap.file()) != mark_len) {
        throwmsg(translated("could not write decap file!\naborting"), 3);
        return files.fail();
    }
    int consumed = (int)mark_len;

    // With a 4-byte mark ending a 10-byte head, the window takes 4 bytes and the loop runs 6
    // times, leaving consumed at 10.
    while (!window_matches(window, mark)) {
        // Tested after the comparison, so a mark whose last byte is head byte 5000 is still found,
        // while one ending at 5001 is not.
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
        // One keystream byte is drawn for each file byte; skipping or repeating one would garble
        // the rest of the head.
        if (!stream.next(k))
            return files.fail();
        if (mark_len) {
            // Drops the oldest byte and puts the new plain byte last: for the mark "END" a window
            // "xEN" becomes "END" when D arrives.
            std::memmove(window.data(), window.data() + 1, mark_len - 1);
            window[mark_len - 1] = (unsigned char)b ^ k;
        }
        const unsigned char plain = (unsigned char)b ^ k;
        if (std::fputc(plain, files.decap.file()) == EOF) {
            throwmsg(translated("could not write decap file!\naborting"), 3);
            return files.fail();
        }
        ++consumed;
    }

    // Now the place of the first byte after the head: a 20-byte head behind a password prefix
    // gives 768 + 20 = 788.
    offset += consumed;
    if (!head_only) {
        std::vector<unsigned char> chunk(1 << 16);
        size_t got;
        // The rest was not capped, so it is copied as it stands, beginning right after the mark
        // where the last fgetc left the stream.
        while ((got = std::fread(chunk.data(), 1, chunk.size(), files.capped)) > 0) {
            if (std::fwrite(chunk.data(), 1, got, files.decap.file()) != got) {
                throwmsg(translated("could not write decap file!\naborting"), 3);
                return files.fail();
            }
        }
        // fread returns 0 at the end and on an error alike. Without this check a copy cut short by
        // a read error would be committed as complete.
        if (std::ferror(files.capped)) {
            throwmsg(translated("could not write decap file!\naborting"), 3);
            return files.fail();
        }
    }
    // Only here does the decap file get its name, so success is reported after the commit and not
    // before.
    if (!files.finish())
        return false;
    if (verbose)
        throwmsg(wxString::Format(translated("Successful decapping :-)\nEnd Mark was found at byte %i"),
                                  consumed),
                 3);
    return true;
}
