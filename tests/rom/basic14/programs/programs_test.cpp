// Programs of the kind the era's books and magazines printed, typed in as a user would, with
// the screen they must give. Each case is typed into a fresh machine, followed by CLS and RUN
// and the answers to its INPUTs; the lines between RUN and the next READY must read as listed
// (an INPUT's answer shows after its prompt, as the user saw it).
#include "basic_session.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One program with what is typed into it and what it must show. The table fills the fields by
// position, so their order here is the order in each entry. The first three are pointers to string
// literals, which last for the whole run, and the test reads them without checking for null.
struct ProgramCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores. A space or a hyphen would make GoogleTest reject it when
    // the tests are registered.
    const char* name;
    // Written as a raw string that opens with a line break, which the test cuts off, and ends with
    // one, which the CLS typed next depends on. The BAS delimiter is needed because listings
    // contain a closing bracket followed by a quote, as in TAB(10)"T", which would end a plain raw
    // string early.
    const char* program; // the listing, one line per line
    // A newline is the Return key, so each answer needs one, and two in a row give an INPUT
    // nothing but Return. Count what the program really asks for: a refused answer costs one more,
    // as in "XYZ\n7\n" for a single INPUT C, and an INPUT P,Q answered with "8" asks again for the
    // second value.
    const char* answers; // typed after RUN, one answer per line ("" when none)
    // Rows as `lines_after` returns them: trailing spaces are gone, but leading ones count, such
    // as the one in front of a positive number. READY is left out, while an error message is an
    // ordinary row. At most 13 rows fit: with the RUN line, READY and the cursor's line they fill
    // the 16 lines, and one more would scroll RUN away, which the test needs to find the start.
    std::vector<std::string> screen;
};

// Found by GoogleTest through argument-dependent lookup. A failure then shows the short name
// instead of the bytes of the struct, pointers included.
void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.name;
}

// Each entry becomes a test of its own, so a new one needs no other change. The number guessing
// shows how to work out a screen: 1 to 100 gives 50, "H" gives 51 to 100 and 75, "HIGHER" gives 76
// to 100 and 88, "X" is asked again without counting, "L" gives 76 to 87 and 81, and "C" ends
// after 4 tries. In the histogram one row is split into two literals, because the "a" and "A"
// after \xBE would otherwise be read as more hexadecimal digits.
const ProgramCase cases[] = {
    {"number_formatting",
     R"BAS(
10 PRINT 1;-1;0;.5;-.5;1E6;123456789;1234567890
20 PRINT 1/3;2/3;10/3;1E-2;1E-3;.0099
30 PRINT 100000000;999999999;1000000000;-1E9
40 PRINT 3.14159265;1.23456789E-5;6.02E23
50 PRINT "A";1;"B";-1;"C"
60 PRINT 7*7;7^2;2^0.5;SQR(2)
70 PRINT 12345.678;0.1+0.2;1-0.9;100*1.1;4.35*100;1/7*7
80 PRINT 2^31;2^32;.000123;.009;-.01
90 PRINT 1E38;-1E-38;1E-39
)BAS",
     "",
     {" 1 -1  0  .5 -.5  1000000  123456789  1.23456789E+09",
      " .333333333  .666666667  3.33333333  .01  1E-03  9.9E-03",
      " 100000000  999999999  1E+09 -1E+09", " 3.14159265  1.23456789E-05  6.02E+23", "A 1 B-1 C",
      " 49  49  1.41421356  1.41421356", " 12345.678  .3  .1  110  435  1",
      " 2.14748365E+09  4.2949673E+09  1.23E-04  9E-03 -.01", " 1E+38 -1E-38  0"}},

    {"expressions_the_dialect_way",
     R"BAS(
10 PRINT 2^-2;3--2;NOT 1+1;-3^2;2*3^2;1.E3;.5E+2;-(-3)
20 A=1:B=1:C=A=B:PRINT C;A=B=C;1<2<3;3>2>1
30 PRINT 32767 AND 255;-1 AND 7;NOT 5;-32768 OR 1;6 OR 9;1.9 AND 3.9
40 PRINT 5 MOD 2
)BAS",
     "",
     {" .25  5 -3 -9  18  1000  50  3", "-1 -1 -1  0", " 255  7 -6 -32767  15  1", " 5  0"}},

    {"loops_with_step",
     R"BAS(
10 FOR I=1 TO 2 STEP .5:PRINT I;:NEXT I:PRINT
20 FOR I=10 TO 0 STEP -5:PRINT I;:NEXT:PRINT
30 FOR I=1 TO 0:PRINT "X";:NEXT:PRINT "I=";I
40 FOR I=0 TO 1 STEP .1:N=N+1:NEXT:PRINT N
50 FOR I=1 TO 2:FOR J=1 TO 2:NEXT:NEXT:PRINT I;J
)BAS",
     "",
     {" 1  1.5  2", " 10  5  0", "XI= 2", " 10", " 3  3"}},

    {"nested_gosub_and_on_goto",
     R"BAS(
10 GOSUB 100:PRINT "BACK"
20 FOR K=1 TO 4:ON K GOTO 30,40,50:PRINT "NONE":GOTO 60
30 PRINT "ONE";:GOTO 60
40 PRINT "TWO";:GOTO 60
50 PRINT "THREE";
60 NEXT K
70 ON 0 GOTO 30:ON 2.7 GOSUB 80,90:END
80 PRINT "EIGHTY":RETURN
90 PRINT "NINETY":RETURN
100 PRINT "L1";:GOSUB 200:PRINT "L1B";:RETURN
200 PRINT "L2";:GOSUB 300:RETURN
300 PRINT "L3";:RETURN
)BAS",
     "",
     {"L1L2L3L1BBACK", "ONETWOTHREENONE", "NINETY"}},

    {"for_and_gosub_stack_rules",
     R"BAS(
10 FOR I=1 TO 3:GOSUB 100:NEXT I:PRINT "OUT";I
20 FOR I=1 TO 3:GOTO 40
30 NEXT I
40 IF I<3 THEN 30
50 PRINT "I";I
60 FOR A=1 TO 2:FOR B=1 TO 2:FOR A=5 TO 6:PRINT A;B;:NEXT A:PRINT:NEXT B
100 FOR J=1 TO 2:PRINT I*10+J;:NEXT J:PRINT:RETURN
)BAS",
     "",
     {" 11  12", " 21  22", " 31  32", "OUT 4", "I 3", " 5  1  6  1",
      "?NEXT WITHOUT FOR ERROR IN 60"}},

    {"dialect_traps",
     R"BAS(
10 FORI=1TO9:IFI<5THENNEXT
20 PRINTI
30 FOR J=1 TO 5:IF J/2=INT(J/2) THEN PRINT J;:NEXT J
40 PRINT "END";J
50 A=5:PRINT A"X"A;"Y"
60 PRINT "A","B";"C",
70 PRINT "D"
80 PRINT TAB(10)"T";TAB(3)"U"
90 PRINT 1;:PRINT 2,:PRINT 3
100 PRINT SPC(5)"S":PRINT "ABC";TAB(1);"D"
110 COUNTER=3:COLD=4:PRINT COUNTER
120 Z(10)=1:Z$(10)="ZZ":PRINT Z(10);Z$(10)
130 PRINT "ABC
140 REM A:PRINT "X"
150 ?"Q";:?
160 SCORE=5
)BAS",
     "",
     {" 5", "END 1", " 5 X 5 Y", "A             BC            D", "          TU",
      " 1  2          3", "     S", "ABCD", " 4", " 1 ZZ", "ABC", "Q", "?SYNTAX ERROR IN 160"}},

    {"string_functions",
     R"BAS(
10 A$="KELVANE COMPUTER"
20 FOR I=1 TO LEN(A$) STEP 4:PRINT MID$(A$,I,4);"/";:NEXT:PRINT
30 PRINT LEFT$(A$,0);"|";RIGHT$(A$,0);"|";LEFT$(A$,99);"|";MID$(A$,17);"|"
40 B$="":FOR I=LEN(A$) TO 1 STEP -1:B$=B$+MID$(A$,I,1):NEXT:PRINT B$
50 PRINT ASC("Z");CHR$(42);STR$(3.5);"|";STR$(-0.25);"|";VAL(" 12 ");VAL("-1E2")
60 PRINT LEN(STR$(5));VAL("1.5X");VAL("");VAL(".");VAL("  -  3")
70 IF "ABC"<"ABCD" AND ""<"A" THEN PRINT "SHORTER IS LESS"
80 C$=STR$(12):PRINT "["C$"]";LEFT$("HELLO",2.7);"|";RIGHT$("HELLO",1.5);LEN(CHR$(0))
90 PRINT MID$("HELLO",2);MID$("HELLO",0,1)
)BAS",
     "",
     {"KELV/ANE /COMP/UTER/", "||KELVANE COMPUTER||", "RETUPMOC ENAVLEK", " 90 * 3.5|-.25| 12 -100",
      " 2  1.5  0  0 -3", "SHORTER IS LESS", "[ 12]HE|O 1", "ELLO",
      "?ILLEGAL QUANTITY ERROR IN 90"}},

    {"input_answered_by_typing",
     R"BAS(
10 INPUT "NAME";N$
20 INPUT A,B
30 PRINT "HI ";N$;A+B
40 INPUT X$,Y
50 PRINT X$;Y
60 INPUT Z
70 INPUT P,Q
80 PRINT Z;P;Q
)BAS",
     "BOB\n3,4\n\"HELLO, YOU\",5\n1,2\n8\n9\n",
     {"NAME? BOB", "? 3,4", "HI BOB 7", "? \"HELLO, YOU\",5", "HELLO, YOU 5", "? 1,2",
      "?EXTRA IGNORED", "? 8", "?? 9", " 1  8  9"}},

    {"input_of_words_and_array_elements",
     R"BAS(
10 DIM K(3):FOR I=1 TO 2:INPUT K(I):NEXT:PRINT K(1)+K(2)
20 PRINT "PROMPT: ";:INPUT W$:PRINT "["W$"]"
30 INPUT "EMPTY";E$:PRINT LEN(E$)
)BAS",
     "11\n22\n  SPACED\n\n",
     {"? 11", "? 22", " 33", "PROMPT: ?   SPACED", "[SPACED]", "EMPTY?"}}, // Return alone stops

    {"sieve_of_primes",
     R"BAS(
10 REM SIEVE OF ERATOSTHENES
20 N=100:DIM F(100)
30 FOR I=2 TO SQR(N)
40 IF F(I) THEN 70
50 FOR J=I*I TO N STEP I:F(J)=1:NEXT J
70 NEXT I
80 C=0:FOR I=2 TO N:IF F(I)=0 THEN PRINT I;:C=C+1
90 NEXT I
100 PRINT:PRINT C;"PRIMES"
)BAS",
     "",
     {" 2  3  5  7  11  13  17  19  23  29  31  37  41  43  47  53  59",
      " 61  67  71  73  79  83  89  97", " 25 PRIMES"}},

    {"bubble_sort_of_numbers_and_words",
     R"BAS(
10 DIM A(20)
20 FOR I=1 TO 10:READ A(I):NEXT
30 FOR I=1 TO 9:FOR J=1 TO 10-I
40 IF A(J)>A(J+1) THEN T=A(J):A(J)=A(J+1):A(J+1)=T
50 NEXT J,I
60 FOR I=1 TO 10:PRINT A(I);:NEXT:PRINT
70 DATA 5,-3,17,0,2.5,99,-40,8,8,1
80 DIM N$(5):FOR I=1 TO 5:READ N$(I):NEXT
90 FOR I=1 TO 4:FOR J=I+1 TO 5:IF N$(I)>N$(J) THEN T$=N$(I):N$(I)=N$(J):N$(J)=T$
100 NEXT J:NEXT I
110 FOR I=1 TO 5:PRINT N$(I);" ";:NEXT:PRINT
120 DATA PEAR,APPLE,"FIG",BANANA,APPLES
)BAS",
     "",
     {"-40 -3  0  1  2.5  5  8  8  17  99", "APPLE APPLES BANANA FIG PEAR"}},

    {"computer_guesses_your_number",
     R"BAS(
10 PRINT "THINK OF A NUMBER 1-100"
20 L=1:H=100:T=0
30 G=INT((L+H)/2):T=T+1
40 PRINT "IS IT";G;:INPUT A$
50 IF A$="C" THEN 90
60 IF LEFT$(A$,1)="H" THEN L=G+1:GOTO 30
70 IF A$="L" THEN H=G-1:GOTO 30
80 PRINT "H, L OR C PLEASE":GOTO 40
90 PRINT "GOT IT IN";T;"TRIES"
)BAS",
     "H\nHIGHER\nX\nL\nC\n",
     {"THINK OF A NUMBER 1-100", "IS IT 50 ? H", "IS IT 75 ? HIGHER", "IS IT 88 ? X",
      "H, L OR C PLEASE", "IS IT 88 ? L", "IS IT 81 ? C", "GOT IT IN 4 TRIES"}},

    {"loan_table",
     R"BAS(
10 P=1000:R=12:N=12
20 I=R/1200:M=P*I/(1-(1+I)^-N)
30 PRINT "PAYMENT";INT(M*100+.5)/100
40 PRINT "MONTH","INTEREST","PRINCIPAL","BALANCE"
50 B=P:FOR K=1 TO 6
60 T=B*I:Q=M-T:B=B-Q
70 PRINT K,INT(T*100+.5)/100,INT(Q*100+.5)/100,INT(B*100+.5)/100
80 NEXT K
90 PRINT "TOTAL";INT(M*N*100+.5)/100
)BAS",
     "",
     {"PAYMENT 88.85", "MONTH         INTEREST      PRINCIPAL     BALANCE",
      " 1             10            78.85         921.15",
      " 2             9.21          79.64         841.51",
      " 3             8.42          80.43         761.08",
      " 4             7.61          81.24         679.84",
      " 5             6.8           82.05         597.79",
      " 6             5.98          82.87         514.92", "TOTAL 1066.19"}},

    {"histogram_in_blocks",
     R"BAS(
10 DATA 3,7,1,10,5
20 FOR I=1 TO 5:READ V
30 PRINT "ITEM";I;TAB(10);
40 FOR J=1 TO V:PRINT CHR$(127);:NEXT J
50 PRINT V:NEXT I
60 PRINT CHR$(96);CHR$(126);CHR$(160);CHR$(190);CHR$(193);CHR$(65)
)BAS",
     "",
     {"ITEM 1    \xC0\xC0\xC0 3", "ITEM 2    \xC0\xC0\xC0\xC0\xC0\xC0\xC0 7", "ITEM 3    \xC0 1",
      "ITEM 4    \xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0 10", "ITEM 5    \xC0\xC0\xC0\xC0\xC0 5",
      "\xA0\xBE\xA0\xBE"
      "aA"}},

    {"string_collection_under_pressure",
     R"BAS(
10 DIM W$(100)
20 FOR P=1 TO 30:FOR I=1 TO 100
30 W$(I)=LEFT$("ABCDEFGHIJKLMNOPQRSTUVWXYZ",1+(I+P)-INT((I+P)/26)*26)+STR$(P)
40 NEXT I,P
50 OK=1:FOR I=1 TO 100:L=1+(I+30)-INT((I+30)/26)*26
60 IF W$(I)<>LEFT$("ABCDEFGHIJKLMNOPQRSTUVWXYZ",L)+" 30" THEN OK=0:PRINT "BAD";I;W$(I)
70 NEXT I
80 X$="":FOR I=1 TO 300:X$=X$+"A":NEXT
)BAS",
     "",
     {"?STRING TOO LONG ERROR IN 80"}},

    {"calendar_of_a_leap_february",
     R"BAS(
10 REM CALENDAR FOR A MONTH
20 Y=2000:M=2:D=1:DIM L(12)
30 FOR I=1 TO 12:READ L(I):NEXT
40 DATA 31,28,31,30,31,30,31,31,30,31,30,31
50 IF Y/4=INT(Y/4) AND (Y/100<>INT(Y/100) OR Y/400=INT(Y/400)) THEN L(2)=29
60 A=INT((14-M)/12):YY=Y-A:MM=M+12*A-2
70 W=D+YY+INT(YY/4)-INT(YY/100)+INT(YY/400)+INT(31*MM/12)
80 W=W-7*INT(W/7)
90 PRINT "   FEBRUARY";Y
100 PRINT " SU MO TU WE TH FR SA"
110 C=W:PRINT TAB(C*3);
120 FOR D=1 TO L(M)
130 PRINT RIGHT$("  "+MID$(STR$(D),2),3);
140 C=C+1:IF C=7 THEN C=0:PRINT
150 NEXT D:PRINT
)BAS",
     "",
     {"   FEBRUARY 2000", " SU MO TU WE TH FR SA", "        1  2  3  4  5", "  6  7  8  9 10 11 12",
      " 13 14 15 16 17 18 19", " 20 21 22 23 24 25 26", " 27 28 29"}},

    {"towers_of_hanoi_on_an_explicit_stack",
     R"BAS(
10 REM TOWERS OF HANOI WITH AN EXPLICIT STACK
20 DIM N(10),F(10),T(10),V(10):P=1
30 N(1)=3:F(1)=1:T(1)=3:V(1)=2:M=0
40 GOSUB 100:PRINT:PRINT M;"MOVES"
50 END
100 IF N(P)=0 THEN RETURN
110 P=P+1:N(P)=N(P-1)-1:F(P)=F(P-1):T(P)=V(P-1):V(P)=T(P-1):GOSUB 100:P=P-1
120 PRINT F(P);"-";T(P);:M=M+1
130 P=P+1:N(P)=N(P-1)-1:F(P)=V(P-1):T(P)=T(P-1):V(P)=F(P-1):GOSUB 100:P=P-1
140 RETURN
)BAS",
     "",
     {" 1 - 3  1 - 2  3 - 2  1 - 3  2 - 1  2 - 3  1 - 3", " 7 MOVES"}},

    {"roman_numerals",
     R"BAS(
10 REM ROMAN NUMERALS
20 DIM V(13),R$(13)
30 FOR I=1 TO 13:READ V(I),R$(I):NEXT
40 DATA 1000,M,900,CM,500,D,400,CD,100,C,90,XC,50,L,40,XL,10,X,9,IX,5,V,4,IV,1,I
50 FOR K=1 TO 6:READ N:M=N:S$=""
60 FOR I=1 TO 13
70 IF N>=V(I) THEN S$=S$+R$(I):N=N-V(I):GOTO 70
80 NEXT I
90 PRINT M;"= ";S$
100 NEXT K
110 DATA 1987,49,3999,14,2024,444
)BAS",
     "",
     {" 1987 = MCMLXXXVII", " 49 = XLIX", " 3999 = MMMCMXCIX", " 14 = XIV", " 2024 = MMXXIV",
      " 444 = CDXLIV"}},

    {"words_vowels_and_a_palindrome",
     R"BAS(
10 REM COUNT WORDS AND VOWELS, FIND THE LONGEST WORD
20 T$="THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"
30 W=0:V=0:L$="":C$=""
40 FOR I=1 TO LEN(T$)+1
50 IF I>LEN(T$) THEN 90
60 A$=MID$(T$,I,1):IF A$=" " THEN 90
70 C$=C$+A$:IF A$="A" OR A$="E" OR A$="I" OR A$="O" OR A$="U" THEN V=V+1
80 GOTO 110
90 IF C$<>"" THEN W=W+1:IF LEN(C$)>LEN(L$) THEN L$=C$
100 C$=""
110 NEXT I
120 PRINT W;"WORDS,";V;"VOWELS, LONGEST ";L$
130 P$="NEVER ODD OR EVEN":Q$=""
140 FOR I=1 TO LEN(P$):A$=MID$(P$,I,1):IF A$<>" " THEN Q$=A$+Q$
150 NEXT
160 R$="":FOR I=LEN(Q$) TO 1 STEP -1:R$=R$+MID$(Q$,I,1):NEXT
170 IF Q$=R$ THEN PRINT CHR$(34);P$;CHR$(34);" IS A PALINDROME"
)BAS",
     "",
     {" 9 WORDS, 11 VOWELS, LONGEST QUICK", "\"NEVER ODD OR EVEN\" IS A PALINDROME"}},

    {"sine_wave_drawn_with_tab",
     R"BAS(
10 REM SINE WAVE ON THE SIDE
20 FOR X=0 TO 6.3 STEP .5
30 PRINT TAB(INT(20+15*SIN(X)));"*"
40 NEXT X
)BAS",
     "",
     {"                    *", "                           *", "                                *",
      "                                  *", "                                 *",
      "                            *", "                      *", "              *", "        *",
      "     *", "     *", "         *", "               *"}},

    {"empty_data_items_read_as_zero",
     R"BAS(
10 DATA 1,,3
20 READ A,B,C:PRINT A;B;C
)BAS",
     "",
     {" 1  0  3"}},

    {"for_on_an_array_element_is_refused",
     R"BAS(
10 DIM A(3),B(3)
20 FOR A(1)=1 TO 3
30 X1=1:X2=2:X3=3
40 PRINT A(1);
50 NEXT
)BAS",
     "",
     {"?SYNTAX ERROR IN 20"}},

    {"redo_from_start_asks_with_the_prompt_again",
     R"BAS(
10 INPUT "AGAIN";C
20 PRINT C
)BAS",
     "XYZ\n7\n",
     {"AGAIN? XYZ", "?REDO FROM START", "AGAIN? 7", " 7"}},

    {"a_full_width_line_is_followed_by_no_empty_line",
     R"BAS(
10 A$="0123456789012345678901234567890123456789012345678901234567890123"
20 PRINT A$:PRINT "NEXT"
)BAS",
     "",
     {"0123456789012345678901234567890123456789012345678901234567890123", "NEXT"}},

    {"a_lone_point_is_zero",
     R"BAS(
10 A=5:PRINT "A=";A.;.;.E2
20 X=.:PRINT X;2*.
)BAS",
     "",
     {"A= 5  0  0  0", " 0  0"}},
};

// Holds no state of its own. The machine is made inside the test body, so variables, arrays or a
// changed program cannot pass from one case to the next, and the cases may run in any order or
// alone.
class Programs : public testing::TestWithParam<ProgramCase> {};

// All the input is handed over in one piece before anything is checked. The keyboard simulation
// feeds it to the firmware, so the same stream first enters the lines, then starts the program and
// then answers its questions. Only the final screen is compared, not what it showed on the way.
TEST_P(Programs, ShowWhatTheyShould) {
    const ProgramCase& c = GetParam();
    // Made without arguments, which means the 32 KB machine with the built-in 14 KB BASIC. No tape
    // is mounted, so the listings cannot use one.
    BasicSession b;
    std::string text = std::string(c.program).substr(1) + "CLS\nRUN\n" + c.answers;
    // True once the text is used up and the firmware waits for a key again. Typing and the final
    // wait each have a budget of 200 million cycles, so a program that never ends fails here
    // instead of hanging the test. ASSERT, because the screen of an unfinished run proves nothing.
    // A program still waiting at an INPUT passes this check and is caught by the next one.
    ASSERT_TRUE(b.type(text)) << b.dump();
    // Takes the rows after the last one that reads exactly RUN, up to READY. If RUN has scrolled
    // away the result is empty and the comparison fails. If the program is still at an INPUT there
    // is no READY, and the rows run on to the end of the screen with the open prompt among them.
    EXPECT_EQ(b.lines_after("RUN"), c.screen) << b.dump();
}

// `ValuesIn` copies the table, and the tests get references to those copies. The full names read
// like Listings/Programs.ShowWhatTheyShould/loops_with_step, so a single program can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Listings, Programs, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<ProgramCase>& p) {
                             // Without this function the tests would be numbered, and a new entry
                             // in the middle of the table would shift the names after it.
                             return std::string(p.param.name);
                         });

} // namespace
