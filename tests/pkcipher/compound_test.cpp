// The signed-document compound: block bytes, join and both splits.
#include "pkcipher/cipher_formats.h"

#include "tests/support/test_util.h"

#include <gtest/gtest.h>

// The padding argument is the number of blanks after "end_sig:": 3 gives three, and 0 lets the
// block end at the colon.
TEST(Compound, BlockBytes)
{
    EXPECT_EQ(compound_signature_block("p256r1", "ab12", "0f", "sha4", 3),
              "Domnam: p256r1\n r: ab12\n s: 0f \nHash: sha4  end_sig:   ");
    EXPECT_EQ(compound_signature_block("d", "1", "2", "JH", 0), "Domnam: d\n r: 1\n s: 2 \nHash: JH  end_sig:");
}

TEST(Compound, Names)
{
    wxString doc, sig;
    ASSERT_TRUE(compound_part_names("/x/report.pdf.sf", doc, sig));
    EXPECT_EQ(doc, "/x/report.pdf");
    EXPECT_EQ(sig, "/x/report.pdf.ecsg");
    EXPECT_EQ(compound_name_of("/x/report.pdf"), "/x/report.pdf.sf");
    EXPECT_FALSE(compound_part_names("/x/report.pdf", doc, sig));
    // Stripping ".sf" must leave a real file name. Here nothing would remain, and in the next case
    // only the folder "/x/".
    EXPECT_FALSE(compound_part_names(".sf", doc, sig));
    EXPECT_FALSE(compound_part_names("/x/.sf", doc, sig));
}

namespace {

struct split_case {
    const char* label;
    std::string document;
    size_t padding;
    bool with_end_mark; // false: the older form, no "  end_sig:" and no padding
};

} // namespace

// Each row is joined once and then split by both readers from the same compound. Outputs get
// separate names, so neither split can meet the other's files.
TEST(Compound, JoinAndSplitTable)
{
    // The binary row passes its length, 6, because a C string would end at its first NUL byte;
    // with the 300000 filler bytes the document has 300006. The "marks inside" row holds both
    // marks in the document, so a reader must cut at the first ones and leave later ones alone.
    const split_case cases[] = {
        {"empty document", "", 7, true},
        {"plain", "hello\nworld", 12, true},
        {"marks inside", "a split_here: b end_sig: c split_here:", 3, true},
        {"no padding", "doc", 0, true},
        {"binary", std::string("\0\xff\0 X:", 6) + std::string(300000, 's'), 1440, true},
        {"older form", "old document split_here: inside", 0, false},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_dir dir;
        const std::string doc = dir.file("report.pdf"), sigf = dir.file("report.pdf.ecsg"),
                          comp = dir.file("report.pdf.sf");
        write_bytes(doc, c.document);
        std::string block = c.with_end_mark ? compound_signature_block("p256r1", "ab", "cd", "sha4", c.padding)
                                            : std::string("Domnam: p256r1\n r: ab\n s: cd \nHash: sha4 ");
        write_bytes(sigf, block);
        ASSERT_TRUE(join_compound(sigf, doc, comp));
        EXPECT_EQ(read_bytes(comp), block + "split_here:" + c.document);
        // Without padding the two marks touch, the tightest layout the two-marker reader has to
        // separate.
        if (c.padding == 0 && c.with_end_mark) {
            EXPECT_NE(read_bytes(comp).find("end_sig:split_here:"), std::string::npos);
        }

        const std::string out_doc2 = dir.file("d2"), out_sig2 = dir.file("s2");
        const std::string out_doc1 = dir.file("d1"), out_sig1 = dir.file("s1");
        const compound_split two = split_compound_two(comp, out_sig2, out_doc2);
        ASSERT_EQ(split_compound_one(comp, out_sig1, out_doc1), compound_split::done);
        EXPECT_EQ(read_bytes(out_doc1), c.document);
        // The one-marker reader cuts at "split_here:" only, so its signature part still contains
        // the end mark and the padding.
        EXPECT_EQ(read_bytes(out_sig1), block);
        if (c.with_end_mark) {
            ASSERT_EQ(two, compound_split::done);
            EXPECT_EQ(read_bytes(out_doc2), c.document);
            // The two-marker reader cuts right before "end_sig:". The two blanks after "sha4"
            // therefore stay, while the mark and its padding go.
            EXPECT_EQ(read_bytes(out_sig2), "Domnam: p256r1\n r: ab\n s: cd \nHash: sha4  ");
        } else {
            // The end mark is required by the two-marker reader, and a refusal must come before
            // either output is created.
            EXPECT_EQ(two, compound_split::no_end_mark);
            EXPECT_FALSE(file_exists(out_doc2));
            EXPECT_FALSE(file_exists(out_sig2));
        }
        EXPECT_EQ(read_bytes(comp), block + "split_here:" + c.document); // untouched
    }
}

TEST(Compound, MissingMarksWriteNothing)
{
    temp_dir dir;
    // two and one are the results expected from the two readers. The end mark is looked for first,
    // so bytes with neither mark give no_end_mark; "end_sig" without its colon does not count.
    struct tcase { std::string bytes; compound_split two, one; };
    const tcase cases[] = {
        {"no marks at all", compound_split::no_end_mark, compound_split::no_mark},
        {"sig  end_sig:   but no split", compound_split::no_split_mark, compound_split::no_mark},
        {"", compound_split::no_end_mark, compound_split::no_mark},
        {"end_sig", compound_split::no_end_mark, compound_split::no_mark},
    };
    for (const tcase& c : cases) {
        write_bytes(dir.file("c.sf"), c.bytes);
        // An output that already exists shows whether a failed split replaces it or moves it away.
        write_bytes(dir.file("doc"), "keep me");
        EXPECT_EQ(split_compound_two(dir.file("c.sf"), dir.file("sig"), dir.file("doc")), c.two) << c.bytes;
        EXPECT_EQ(split_compound_one(dir.file("c.sf"), dir.file("sig"), dir.file("doc")), c.one) << c.bytes;
        EXPECT_EQ(read_bytes(dir.file("doc")), "keep me");
        EXPECT_FALSE(file_exists(dir.file("sig")));
        EXPECT_EQ(read_bytes(dir.file("c.sf")), c.bytes);
        EXPECT_FALSE(compound_split_message(c.two).empty());
    }
    EXPECT_EQ(split_compound_two(dir.file("absent.sf"), dir.file("sig"), dir.file("d")),
              compound_split::not_opened);
    // A folder given as the compound is reported like a file that is absent.
    EXPECT_EQ(split_compound_two(dir.path(), dir.file("sig"), dir.file("d")), compound_split::not_opened);
}

// Outputs in the way are renamed, not overwritten. "doc_old" is taken, so the old "doc" goes to
// "doc_old1", while the signature finds "doc.ecsg_old" free.
TEST(Compound, ExistingOutputsMoveToOld)
{
    temp_dir dir;
    write_bytes(dir.file("c.sf"), compound_signature_block("d", "1", "2", "JH", 2) + "split_here:" + "new doc");
    write_bytes(dir.file("doc"), "old doc");
    write_bytes(dir.file("doc_old"), "older doc");
    write_bytes(dir.file("doc.ecsg"), "old sig");
    ASSERT_EQ(split_compound_two(dir.file("c.sf"), dir.file("doc.ecsg"), dir.file("doc")), compound_split::done);
    EXPECT_EQ(read_bytes(dir.file("doc")), "new doc");
    EXPECT_EQ(read_bytes(dir.file("doc_old")), "older doc");
    EXPECT_EQ(read_bytes(dir.file("doc_old1")), "old doc");
    EXPECT_EQ(read_bytes(dir.file("doc.ecsg_old")), "old sig");
    // An output that is the compound itself is refused.
    EXPECT_EQ(split_compound_two(dir.file("c.sf"), dir.file("s"), dir.file("c.sf")), compound_split::is_input);
}
