// The public-key cipher formats' readers on arbitrary bytes: the header
// scanner and the metainfo reader on the bytes themselves, both compound
// splits on the bytes as a compound file. Tokens keep within their widths; a
// split that fails leaves no output, one that succeeds gives the parts.
#include "fuzz/fuzz_util.h"
#include "pkcipher/cipher_formats.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Each input is scanned as a header, read as metainfo, then written to the compound path and split
// in both forms, one after the other. The static fixture holds the paths for the whole process,
// and its two part files are removed before each split, so whatever is found afterwards comes from
// that split alone. A successful split is judged by comparing its parts with the input, a failed
// one by the absence of both.
struct fixture {
    std::string dir, compound, sig, doc;
    fixture()
    {
        char tmpl[] = "/tmp/quorvant-fuzz-pkcipher-XXXXXX";
        dir = mkdtemp(tmpl);
        compound = dir + "/c.sf";
        sig = dir + "/c.ecsg";
        doc = dir + "/c";
        quiet_messages();
    }
    void clean()
    {
        std::remove(sig.c_str());
        std::remove(doc.c_str());
    }
    ~fixture()
    {
        clean();
        std::remove(compound.c_str());
        rmdir(dir.c_str());
    }
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fixture f;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    ell_header_tokens t;
    const int n = scan_ell_header(bytes, t);
    check(n >= 0 && n <= 5);
    check(t.key_id.size() <= header_key_id_width && t.domain_name.size() <= header_domain_width &&
          t.bx.size() <= header_coordinate_width && t.by.size() <= header_coordinate_width &&
          t.cipher_name.size() <= header_cipher_width);

    std::string token;
    size_t block = 0;
    if (read_metainfo(bytes, token, block) == metainfo_read::ok)
        check(token.size() <= metainfo_token_width && block <= bytes.size());

    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a splitter opens it.
        std::ofstream(f.compound, std::ios::binary) << bytes;
    }
    for (bool two : {true, false}) {
        f.clean();
        const compound_split r = two ? split_compound_two(f.compound, f.sig, f.doc)
                                     : split_compound_one(f.compound, f.sig, f.doc);
        if (r == compound_split::done) {
            const std::string mark = two ? "end_sig:" : "split_here:";
            const std::string s = read_all(f.sig);
            // The signature must be the start of the input with the mark right behind it: for
            // "abcend_sig:xyz" in the two form, s is "abc" and the mark is compared at offset 3.
            // The first comparison fails when s is longer than the input, so the second cannot
            // start past the end, where compare would throw.
            check(bytes.compare(0, s.size(), s) == 0 && bytes.compare(s.size(), mark.size(), mark) == 0);
            const std::string d = read_all(f.doc);
            // The document must be a tail of the input. Its size is tested first because the
            // unsigned subtraction would wrap for a longer one.
            check(d.size() <= bytes.size() && bytes.compare(bytes.size() - d.size(), d.size(), d) == 0);
        } else {
            check(access(f.sig.c_str(), F_OK) != 0 && access(f.doc.c_str(), F_OK) != 0);
        }
    }
    f.clean();
    return 0;
}
