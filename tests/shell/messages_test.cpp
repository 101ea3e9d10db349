/*
 * Checks the texts the shell shows: messages are looked up by number and language in one table,
 * and the version, window title, message boxes and status bar are then built from them. Boxes are
 * compared as plain values (text, caption, icon, buttons), so no window is opened. Several
 * expected texts are assembled from message() itself, which is why the first tests pin down the
 * table before the others rely on it. The only state carried from one call to the next is the
 * marker that a warning is open, taken by warning_begin and given back by warning_end.
 */
#include "shell/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr int french = 0;
constexpr int english = 1;

TEST(Messages, BothLanguagesAtAFewIndexes) {
    struct Case {
        int index;
        const char* french;
        const char* english;
    };
    const Case cases[] = {
        {0, " KELVANE %s - Emulateur des Marbeck III", " KELVANE %s - Marbeck III emulator"},
        {12, " KELVANE - Confirmation", " KELVANE - Acknowledgment"},
        {15, "Redémarrage nécessaire - Voulez-vous continuer ?",
         "Reboot needed - Do you want to continue ?"},
        {16,
         "Si l'anomalie persiste, réinititialisez\nl'ordinateur émulé ou modifiez les\noptions "
         "avant de cliquer sur OK",
         "In case of repetitive warning,\nreset emulated computer or modify\noptions settings "
         "before clicking OK"},
        {53, "Copier l' écran...          F12", "Save screenshot...     F12"},
        {58, "Démarrage à froid      Arrêt Défil", "Hard reset                  Scroll Lock"},
        {59, "Quitter", "Exit"},
        {79, "OK", "OK"},
        {96, "Largeur", " Width"},
        {97, "% de 560 pixels", "% of 560 pixels"},
        {123,
         "Deux méthodes de simulation du clavier sont possibles :\n- Copier un texte dans le "
         "presse-papier et cliquer sur \"Simuler avec le presse-papier\".\n- Sélectionner un "
         "fichier texte dans le cadre ci-dessus et cliquer sur \"Simuler avec le fichier "
         "texte\".",
         "Two keyboard simulation ways are available :\n- Copy some text to the clipboard and "
         "click 'Simulate with the clipboard'.\n- Select a text file in the box above and click "
         "'Simulate with the text file'."},
        {124, "Rafraîchissement de l'écran après chaque caractère",
         "Refresh display after every keystroke"},
        {145, "Accès au presse-papier impossible", "Clipboard access error"},
        {174,
         "Dans les listes déroulantes : double-clic pour copier la sélection dans le "
         "presse-papier",
         "In every listboxes : double-clic to copy selected data to clipboard"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(message(french, c.index), c.french) << c.index;
        EXPECT_EQ(message(english, c.index), c.english) << c.index;
    }
    // Any language but 1 is French; the accents are UTF-8 (é is C3 A9).
    EXPECT_EQ(message(7, 59), "Quitter");
    // The literal is split in two because a hex escape takes in every hex digit that follows:
    // unsplit, the "a" of "ais" would be read as part of \xA7.
    EXPECT_EQ(message(french, 82), "Fran\xC3\xA7"
                                   "ais");
}

// Works in both directions: a text lost from a used number fails, and so does a text given to a
// number listed as unused. Putting an unused number to work therefore means taking it out of this
// list, and both languages must be filled in together.
TEST(Messages, UnusedNumbersAreEmptyAndTheOthersAreNot) {
    const std::set<int> unused = {
        7,   9,   13,  14,  17,  18,  19,  20,  21,  25,  27,  29,  30,  31,  32,  33,  34,  36,
        37,  38,  39,  41,  44,  45,  46,  47,  50,  51,  52,  54,  55,  60,  62,  64,  65,  67,
        68,  69,  74,  75,  84,  87,  90,  91,  92,  93,  94,  100, 101, 102, 103, 104, 105, 106,
        107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 126, 130, 131, 135, 136,
        137, 138, 139, 141, 144, 146, 147, 148, 149, 154, 170, 171, 172, 175, 176, 177, 178, 179};
    for (int i = 0; i < message_count; ++i) {
        for (int language : {french, english}) {
            // Unused numbers come from two places, the set above and the ranges written out here:
            // 180 to 199, and 217 to 219.
            if (unused.count(i) || (i >= 180 && i < 200) || i == 217 || i == 218 || i == 219) {
                EXPECT_TRUE(message(language, i).empty()) << i << " " << language;
            } else {
                EXPECT_FALSE(message(language, i).empty()) << i << " " << language;
            }
        }
    }
    // Out of the table: empty, never a stray read.
    EXPECT_TRUE(message(french, -1).empty());
    // Numbers start at 0, so message_count is the first index past the end, the nearest one that
    // must be refused.
    EXPECT_TRUE(message(english, message_count).empty());
    // The credits and terms of use name the program, in both languages.
    for (int index : {4, 6}) {
        // Differing texts show that neither language was filled with a copy of the other.
        EXPECT_NE(message(french, index), message(english, index)) << index;
        for (int language : {french, english}) {
            std::string text(message(language, index));
            EXPECT_TRUE(text.find("Kelvane") != std::string::npos ||
                        text.find("KELVANE") != std::string::npos)
                << index;
        }
    }
}

// The lookup also accepts a table passed by the caller. Each entry holds the French text first and
// the English second, and the empty braces leave the entries that were not set with empty texts,
// as 58 shows.
TEST(Messages, AnotherTableCanStandIn) {
    MessageTable table{};
    table.entries[59] = {"Q", "E"};
    EXPECT_EQ(message(table, french, 59), "Q");
    EXPECT_EQ(message(table, english, 59), "E");
    EXPECT_EQ(message(table, english, 58), "");
}

TEST(Version, FromTheBuildDate) {
    struct Case {
        const char* date;
        const char* version;
    };
    // The compiler's __DATE__ has the form "Mmm dd yyyy" and pads a one-digit day with a space, so
    // "Apr  7 2015" must give 07. An unknown month becomes 00 while day and year are kept; a
    // string too short to hold a date gives zeros throughout.
    for (Case c : {Case{"Apr  7 2015", "2015.04.07"}, Case{"Dec 25 2014", "2014.12.25"},
                   Case{"Jan  1 2016", "2016.01.01"}, Case{"Oct 10 2031", "2031.10.10"},
                   Case{"Xyz 10 2031", "2031.00.10"}, Case{"Apr", "0000.00.00"}}) {
        EXPECT_EQ(version_string(c.date), c.version) << c.date;
    }
    EXPECT_EQ(version_string(), version_string(__DATE__));
    // The version takes the place of the %s in message 0.
    EXPECT_EQ(window_title(english, "2015.04.07"), " KELVANE 2015.04.07 - Marbeck III emulator");
    EXPECT_EQ(about_version_line(french, "2015.04.07"), "KELVANE - Version 2015.04.07");
}

TEST(MessageBoxes, WarningWithCodeAndPcLinesOnlyForTheIllegalOpcode) {
    IllegalOpcode report{0x02, 0xC123};
    MessageBoxText box = warning_box(french, Message::illegal_opcode, report);
    // The text is built in three steps: the warning, the two report lines in lowercase hex, then a
    // blank line and the general advice of message 16. The code is padded to two digits and the PC
    // to four, so 0x000A below appears as 000a.
    EXPECT_EQ(box.text, "Code operation 6803 invalide\nCode=02\nPC=c123\n\n" +
                            std::string(message(french, 16)));
    EXPECT_EQ(box.caption, " KELVANE - Anomalie");
    EXPECT_EQ(box.icon, BoxIcon::warning);
    EXPECT_EQ(box.buttons, BoxButtons::ok);

    EXPECT_EQ(warning_box(english, Message::illegal_opcode, IllegalOpcode{0xFF, 0x000A}).text,
              "Illegal 6803 operation code\nCode=ff\nPC=000a\n\n" +
                  std::string(message(english, 16)));

    // No report to show: no lines rather than made-up ones.
    EXPECT_EQ(warning_box(french, Message::illegal_opcode).text,
              "Code operation 6803 invalide\n\n" + std::string(message(french, 16)));

    // Other warnings never get the lines, even with a report still stored.
    box = warning_box(english, Message::tape_open_error, report);
    // The message decides whether the lines appear, not the presence of a report, so an old report
    // cannot end up under an unrelated warning.
    EXPECT_EQ(box.text, "K7 file open error\n\n" + std::string(message(english, 16)));
    EXPECT_EQ(box.caption, " KELVANE - Warning");
}

TEST(MessageBoxes, FatalConfirmAndClipboard) {
    // The error number is printed in decimal on its own line, and a zero is printed too. Message
    // 16 is not added here, unlike in the warnings.
    MessageBoxText fatal = fatal_error_box(english, Message::window_creation_failed, 1407);
    EXPECT_EQ(fatal.text, "Window creation failed\nError #1407");
    EXPECT_EQ(fatal.caption, " KELVANE - Fatal error");
    EXPECT_EQ(fatal.icon, BoxIcon::error);
    EXPECT_EQ(fatal_error_box(french, Message::picture_memory_failed, 0).text,
              "Erreur CreateDIBSection\nError #0");

    MessageBoxText confirm = confirm_box_text(french, Message::confirm_restart);
    EXPECT_EQ(confirm.text, "Redémarrage nécessaire - Voulez-vous continuer ?");
    EXPECT_EQ(confirm.caption, " KELVANE - Confirmation");
    EXPECT_EQ(confirm.icon, BoxIcon::warning);
    EXPECT_EQ(confirm.buttons, BoxButtons::ok_cancel);

    // Shares its caption with the warnings but has no icon and no advice text.
    MessageBoxText clip = clipboard_error_box(english);
    EXPECT_EQ(clip.text, "Clipboard access error");
    EXPECT_EQ(clip.caption, " KELVANE - Warning");
    EXPECT_EQ(clip.icon, BoxIcon::none);
    EXPECT_EQ(clip.buttons, BoxButtons::ok);
}

TEST(MessageBoxes, SecondWarningWhileOneIsOpenIsDropped) {
    // The state is a flag and not a counter: after one accepted and one refused begin, a single
    // end frees it. Only the caller whose begin returned true should call warning_end, or the box
    // still open would lose its claim.
    WarningState state;
    ASSERT_TRUE(warning_begin(state));
    EXPECT_FALSE(warning_begin(state)); // arrives while the first box is open
    warning_end(state);
    EXPECT_TRUE(warning_begin(state)); // the next one after it closed is shown
    warning_end(state);
}

TEST(StatusBar, Parts) {
    // Both numbers are divided by 512, rounded down and padded to four digits: 1536 gives 3, and
    // 10000 gives 19 (19.53 before rounding). The last argument selects (R) when true and (W) when
    // false.
    StatusBarTexts bar = status_bar_texts("GAME.K7", 1536, 10000, false);
    EXPECT_EQ(bar.parts[0], "Marbeck III B");
    EXPECT_EQ(bar.parts[1], "0003/0019");
    EXPECT_EQ(bar.parts[2], "(W) GAME.K7");
    EXPECT_EQ(bar.parts[3], "");

    // Only the part after the last slash is shown. 511 is still 0 and 512 is already 1, the two
    // sides of the rounding.
    bar = status_bar_texts("/home/u/k7/jeu.k7", 511, 512, true);
    EXPECT_EQ(bar.parts[1], "0000/0001");
    EXPECT_EQ(bar.parts[2], "(R) jeu.k7");

    // An empty name blanks the counter as well, even though positions are passed in; the machine
    // name stays.
    bar = status_bar_texts("", 1536, 10000, true); // no tape
    EXPECT_EQ(bar.parts[0], "Marbeck III B");
    EXPECT_EQ(bar.parts[1], "");
    EXPECT_EQ(bar.parts[2], "");
}

} // namespace
