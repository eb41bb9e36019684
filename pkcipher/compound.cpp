// The signed-document compound: its signature block, the join and the two splits.
#include "pkcipher/cipher_formats.h"

#include "core/files/staged_output.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "filecipher/restored_name.h"
#include "filecipher/formats/splice.h"
#include "filecipher/modes/stream_common.h"

#include <cstring>

// Builds and takes apart a compound, a signature block followed by a split mark and the document.
// The signature block closes with an end mark and padding blanks, and the join puts the split mark
// between signature and document. Both public splits run through one streaming routine that feeds
// bytes to a mark finder and moves through phases from signature to document. The marks come from
// the same functions on the writing and the searching side, so a changed mark text makes older
// compounds unsplittable.
wxString compound_end_mark()
{
    return translated("end_sig:");
}

wxString compound_split_mark()
{
    return translated("split_here:");
}

wxString compound_suffix()
{
    return translated(".sf");
}

wxString signature_suffix()
{
    return translated(".ecsg");
}

std::string compound_signature_block(const wxString& domain_name, const wxString& r_hex,
                                     const wxString& s_hex, const wxString& hash_name, size_t padding)
{
    std::string out = ell_header_bytes(translated("Domnam: ") + domain_name);
    out += ell_header_bytes(translated("\n r: ") + r_hex);
    out += ell_header_bytes(translated("\n s: ") + s_hex + " ");
    out += ell_header_bytes(translated("\nHash: ") + hash_name + "  " + compound_end_mark());
    // The blanks follow the end mark, so the two-mark split drops them, while the one-mark split
    // leaves end mark and blanks in the signature file.
    out.append(padding, ' ');
    return out;
}

size_t compound_padding(unsigned r16, uint64_t length, unsigned r8)
{
    return padding_blanks(r16, length, r8, compound_divisor);
}

wxString compound_name_of(const wxString& document)
{
    return document + compound_suffix();
}

bool compound_part_names(const wxString& compound, wxString& document, wxString& signature)
{
    const wxString sf = compound_suffix();
    // A path that is nothing but the suffix is refused here, and "dir/.sf" is refused below
    // because its document name would be empty. "a.txt.sf" gives "a.txt" and "a.txt.ecsg". Both
    // output names stay untouched on false.
    if (compound.length() <= sf.length() || !compound.EndsWith(sf))
        return false;
    const wxString doc = compound.Left(compound.length() - sf.length());
    if (doc.EndsWith("/"))
        return false;
    document = doc;
    signature = doc + signature_suffix();
    return true;
}

bool join_compound(const wxString& signature_file, const wxString& document, const wxString& compound)
{
    // The splits rely on this order: signature, split mark, document.
    return splice_files_term(signature_file, document, compound, compound_split_mark(), 0);
}

namespace {

// Finds a marker in a byte stream. Neither mark has a proper prefix that is
// also its suffix, so on a mismatch the bytes held back are released and
// only the current byte needs a second look.
class mark_finder {
public:
    explicit mark_finder(const std::string& mark) : mark_(mark) {}

    // Feeds one byte; released receives bytes known not to be part of the
    // mark. True when the mark has just been completed.
    bool feed(unsigned char c, std::string& released)
    {
        // held_ counts the mark bytes matched so far and stays below the mark's length between
        // calls, so the mark must not be empty.
        if ((unsigned char)mark_[held_] == c) {
            if (++held_ == mark_.size()) {
                held_ = 0;
                return true;
            }
            return false;
        }
        // With "end_sig:" and the input "end_end_sig:", the second "e" arrives while four bytes
        // are held: "end_" is released, held_ becomes 1, and the rest completes the mark.
        released.append(mark_, 0, held_);
        held_ = 0;
        if ((unsigned char)mark_[0] == c) {
            held_ = 1;
            return false;
        }
        released.push_back(char(c));
        return false;
    }

private:
    std::string mark_;
    size_t held_ = 0;
};

std::string utf8(const wxString& s)
{
    // Same encoder as the signature block, so the marks are compared in the bytes they were
    // written in.
    return ell_header_bytes(s);
}

compound_split split(const wxString& compound, const wxString& signature, const wxString& document,
                     bool two_marks)
{
    // Checked before an output is opened, because the input is still being read while both outputs
    // are written.
    if (same_file(compound, signature) || same_file(compound, document) || same_file(signature, document))
        return compound_split::is_input;
    stream_input in;
    if (!in.open(compound))
        return compound_split::not_opened;
    staged_output sig, doc;
    if (!sig.open(signature, compound) || !doc.open(document, compound))
        return compound_split::not_written;

    mark_finder first(utf8(two_marks ? compound_end_mark() : compound_split_mark()));
    mark_finder second(utf8(compound_split_mark()));
    int phase = 0; // 0: signature, 1: dropped between the marks, 2: document
    secure_bytes chunk(size_t(1) << 18);
    if (chunk.empty())
        return compound_split::not_written;
    std::string out;
    for (;;) {
        size_t got = 0;
        // A read error halfway is also reported as not_opened.
        if (!in.read(chunk.data(), chunk.size(), got))
            return compound_split::not_opened;
        if (got == 0)
            break;
        size_t i = 0;
        // Only the released bytes are per chunk; a half-matched mark stays in its finder, so a
        // mark across two chunks is still found.
        out.clear();
        // The loop ends with i just past the split mark: a mark ending at index 99 leaves i at
        // 100, and the document starts there. Later chunks skip the loop and are written whole
        // from 0.
        for (; i < got && phase < 2; ++i) {
            if (phase == 0) {
                if (first.feed(chunk[i], out))
                    phase = two_marks ? 1 : 2;
            } else {
                std::string dropped;
                if (second.feed(chunk[i], dropped))
                    phase = 2;
            }
        }
        if (!out.empty() && !sig.write(out.data(), out.size()))
            return compound_split::not_written;
        if (phase == 2 && i < got && !doc.write(chunk.data() + i, got - i))
            return compound_split::not_written;
    }
    // A missing mark returns before existing files are renamed or anything is committed, so a
    // caller can try the other form next.
    if (phase == 0)
        return two_marks ? compound_split::no_end_mark : compound_split::no_mark;
    if (phase == 1)
        return compound_split::no_split_mark;
    // Both complete: an existing file of either name keeps its bytes under a
    // free "_old" name, then the new ones take their places.
    if (!keep_existing_file(signature) || !keep_existing_file(document))
        return compound_split::not_written;
    if (!sig.commit() || !doc.commit())
        return compound_split::not_written;
    return compound_split::done;
}

} // namespace

compound_split split_compound_two(const wxString& compound, const wxString& signature,
                                  const wxString& document)
{
    return split(compound, signature, document, true);
}

compound_split split_compound_one(const wxString& compound, const wxString& signature,
                                  const wxString& document)
{
    return split(compound, signature, document, false);
}

wxString compound_split_message(compound_split result)
{
    switch (result) {
    case compound_split::done:
        return wxString();
    case compound_split::not_opened:
        return translated("could not open file to split");
    case compound_split::no_end_mark:
        return translated("Warning, Splitmarker 1 not found");
    case compound_split::no_split_mark:
        return translated("Warning, Restartmarker not found");
    case compound_split::no_mark:
        return translated("Warning, Splitmarker not found");
    case compound_split::is_input:
        return translated("The output would replace the input file!\nAborting.");
    case compound_split::not_written:
        // Leaves the switch for the write-failure text below, which serves for either output.
        break;
    }
    return translated("Warning, couldn't write second outfile");
}
