// The help texts and their entries.
#include "data/help/help_texts.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// The long line is cut every 1019 characters and each piece gets its own four-space indent. The
// marks sit on both sides of the first cut: index 1018 ends e[4], index 1019 opens e[5]. Title,
// rule, blank, line and three pieces make 7 entries, so the final newline adds no empty one.
TEST(HelpEntries, IndentRuleAndLongLines) {
    std::u32string long_line(2500, U'x');
    long_line[1018] = U'a';
    long_line[1019] = U'b';
    std::u32string text = U"Title\n\\\n\nline\n" + long_line + U"\n";
    std::vector<std::u32string> e = help_entries(text);
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0], U"    Title");
    EXPECT_EQ(e[1], U"    " + std::u32string(120, U'-'));
    EXPECT_EQ(e[2], U"    ");
    EXPECT_EQ(e[3], U"    line");
    EXPECT_EQ(e[4].size(), 4u + 1019u);
    EXPECT_EQ(e[4].back(), U'a');
    EXPECT_EQ(e[5][4], U'b') << "nothing is lost at the cut";
    // The 12 is three indents of 4; what remains must add up to the 2500 characters put in.
    EXPECT_EQ(e[4].size() + e[5].size() + e[6].size() - 12, long_line.size());
}

// Every text is valid UTF-8, has sections with rules, and the keyboard help shows the key
// list's signs.
TEST(HelpTexts, ShippedTexts) {
    for (auto which : {HelpText::general_fr, HelpText::general_en, HelpText::keyboard_fr,
                       HelpText::keyboard_en}) {
        std::string_view t = help_text(which);
        ASSERT_GT(t.size(), 500u);
        QString q = QString::fromUtf8(t.data(), qsizetype(t.size()));
        // fromUtf8 puts U+FFFD in place of bytes it cannot decode, so finding none shows the text
        // was valid UTF-8.
        EXPECT_FALSE(q.contains(QChar::ReplacementCharacter));
        EXPECT_GE(q.count("\n\\\n"), 4);
    }
    QString fr = QString::fromUtf8(help_text(HelpText::keyboard_fr));
    EXPECT_TRUE(fr.contains("Action des touches du clavier PC AZERTY"));
    EXPECT_TRUE(fr.startsWith(QString(43, '=') + "\n"));
    EXPECT_TRUE(fr.contains(QString::fromUtf8("1 » 1     `1 » !    °1 » ©    ®1 » ©")));
    EXPECT_TRUE(fr.contains(QString::fromUtf8("`P » @")));
    EXPECT_TRUE(fr.contains(QString::fromUtf8("`* » -")));
    EXPECT_EQ(help_text_for(0, 1), help_text(HelpText::general_en));
    EXPECT_EQ(help_text_for(1, 0), help_text(HelpText::keyboard_fr));
}

} // namespace
