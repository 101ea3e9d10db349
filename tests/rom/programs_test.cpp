// Programs and the screen text they must produce: numbers, precedence, control flow and the
// run-time FOR/GOSUB rules, the dialect's traps, strings, arrays, DEF FN, READ/DATA and errors.
// Each case is typed in, the screen is cleared, RUN is typed, and the lines between RUN and the
// next READY must read as expected.
#include "basic_rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ProgramCase {
    const char* name;
    const char* program; // lines separated by \n
    std::vector<std::string> output;
};

// The output lines of RUN: from the line after "RUN" to the line before "READY".
std::vector<std::string> run_output(BasicRig& r, const char* program) {
    std::vector<std::string> out;
    if (!r.run_to_key() || !r.enter(program) || !r.enter("CLS") || !r.enter("RUN")) {
        out.push_back("<machine did not come back to the prompt>");
        out.push_back(r.dump());
        return out;
    }
    ScreenText s = r.screen();
    int first = -1;
    for (int i = 0; i < screen_lines; ++i)
        if (screen_line(s, i) == "RUN") first = i;
    for (int i = first + 1; i < screen_lines; ++i) {
        std::string l = screen_line(s, i);
        if (l == "READY") break;
        out.push_back(l);
    }
    return out;
}

const ProgramCase cases[] = {
    {"number_formats",
     "10 PRINT 1/3;123456789;1E9;1.5E-10\n20 PRINT -.5;.01;999999999;-2.5E12;100;.001",
     {" .333333333  123456789  1E+09  1.5E-10", "-.5  .01  999999999 -2.5E+12  100  1E-03"}},
    {"exact_values",
     "10 PRINT 2^10;SQR(16);INT(-2.5);INT(2.5);ABS(-3);SGN(-2);SGN(0)",
     {" 1024  4 -3  2  3 -1  0"}},
    {"precedence",
     "10 PRINT 2+3*4;(2+3)*4;-2^2;2^3^2;10-2-3;12/2/3\n20 PRINT 1+2=3;NOT 1=2;2*-3;5 AND 3 OR "
     "8;-(1<2)",
     {" 14  20 -4  64  5  2", "-1 -1 -6  9  1"}},
    {"relations_and_logic",
     "10 PRINT 1<2;2<1;1<=1;1>=2;1<>2;\"ABC\"<\"ABD\";\"B\">\"AB\";\"X\"=\"X\";NOT 0;NOT -1",
     {"-1  0 -1  0 -1 -1 -1 -1 -1  0"}},
    {"for_steps",
     "10 FOR I=10 TO 1 STEP -3:PRINT I;:NEXT:PRINT\n20 FOR X=0 TO 1 STEP .25:PRINT X;:NEXT"
     ":PRINT\n30 FOR I=5 TO 1:PRINT \"ONCE\";I:NEXT\n40 PRINT I",
     {" 10  7  4  1", " 0  .25  .5  .75  1", "ONCE 5", " 6"}},
    {"for_on_a_running_variable_drops_that_loop_and_inner_ones",
     "10 FOR I=1 TO 2:FOR J=1 TO 2\n20 FOR I=7 TO 8:PRINT I;J;:NEXT I\n30 NEXT J",
     {" 7  1  8  1", "?NEXT WITHOUT FOR IN 30"}},
    {"next_v_pops_inner_loops",
     "10 FOR I=1 TO 3:FOR J=1 TO 5\n20 IF J=2 THEN NEXT I:GOTO 40\n30 NEXT J\n40 PRINT I;J",
     {" 4  2"}},
    {"return_drops_loops_opened_in_the_subroutine",
     "10 FOR I=1 TO 2:GOSUB 100:NEXT I:PRINT \"DONE\"\n20 END\n100 FOR K=1 TO 9\n110 "
     "RETURN",
     {"DONE"}},
    {"gosub_nesting_and_on",
     "10 FOR N=1 TO 3:ON N GOSUB 100,200,300:NEXT\n20 ON 4 GOTO 100,200:PRINT \"PAST\"\n30 "
     "END\n100 PRINT \"A\";:RETURN\n200 PRINT \"B\";:GOSUB 100:RETURN\n300 PRINT \"C\":RETURN",
     {"ABAC", "PAST"}},
    {"if_then_else",
     "10 A=1:IF A=1 THEN PRINT \"Y\" ELSE PRINT \"N\"\n20 IF A=2 THEN PRINT \"Y\" ELSE "
     "PRINT \"N\"\n30 IF A THEN 50\n40 PRINT \"SKIPPED\"\n50 IF A=2 THEN PRINT \"NO\":PRINT "
     "\"NO\"\n60 IF A GOTO 80\n70 PRINT \"SKIPPED\"\n80 PRINT \"END\"",
     {"Y", "N", "END"}},
    {"keywords_without_spaces_and_inside_names",
     "10 FORI=1TO3:PRINTI;:NEXTI:PRINT\n20 REMARKABLE\n30 K=3:F=4:PRINT K\"PLUS\"F\n40 "
     "PRINT:PRINT\"X\"",
     {" 1  2  3", " 3 PLUS 4", "", "X"}},
    {"names_keep_two_characters",
     "10 COUNT=5:CO=CO+1:PRINT COUNT;CO\n20 AB$=\"X\":ABC$=ABC$+\"Y\":PRINT AB$",
     {" 6  6", "XY"}},
    {"tab_spc_and_comma_zones",
     "10 PRINT TAB(5);\"A\";TAB(2);\"B\";SPC(3);\"C\"\n20 PRINT \"1\",\"2\",\"3\",\"4\",\"5\"\n"
     "30 PRINT \"LONG LONG TEXT\",\"N\"",
     {"     AB   C", "1             2             3             4             5",
      "LONG LONG TEXT              N"}},
    {"strings",
     "10 A$=\"HELLO\":B$=A$+\" WORLD\":PRINT B$;LEN(B$)\n20 PRINT LEFT$(B$,3);\"|\";RIGHT$(B$,"
     "5);\"|\";MID$(B$,2,3);\"|\";MID$(B$,7);\"|\";MID$(B$,20);\"|\"\n30 PRINT CHR$(65);ASC("
     "\"A\");STR$(-12);VAL(\"3.5E1\")+1;VAL(\"X\")\n40 C$=B$:B$=\"\":PRINT C$;LEN(B$)",
     {"HELLO WORLD 11", "HEL|WORLD|ELL|WORLD||", "A 65 -12 36  0", "HELLO WORLD 0"}},
    {"garbage_collection_under_pressure",
     "10 DIM A$(40)\n20 FOR J=1 TO 12:FOR I=0 TO 40\n30 A$(I)=STR$(I*J)+\"-ABCDEFGHIJKLMNOPQRST"
     "UVWXYZ0123456789\":NEXT I,J\n40 S$=\"\":FOR I=1 TO 255:S$=S$+CHR$(48+I-INT(I/10)*10):"
     "NEXT\n50 PRINT A$(7);LEN(S$);RIGHT$(S$,5)\n60 FOR I=0 TO 40:IF VAL(A$(I))<>I*12 THEN "
     "PRINT \"LOST\";I\n70 NEXT:PRINT \"KEPT\"",
     {" 84-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 255 12345", "KEPT"}},
    {"arrays",
     "10 DIM M(3,4),N$(2):M(3,4)=34:M(0,0)=1:N$(2)=\"Z\"\n20 PRINT M(3,4);M(0,0);M(1,2);N$(2)"
     "\n30 Q(10)=5:PRINT Q(10)+Q(0)\n40 N=3:DIM R(N*2):R(6)=6:PRINT R(6)",
     {" 34  1  0 Z", " 5", " 6"}},
    {"def_fn",
     "10 DEF FNA(X)=X*X+1\n20 DEF FNB(Y)=FNA(Y)*2\n30 X=7:PRINT FNA(3);FNB(2);X",
     {" 10  10  7"}},
    {"read_data_restore",
     "10 READ A,B$,C:PRINT A;B$;C\n20 READ D$:PRINT D$\n30 RESTORE:READ E:PRINT E\n40 DATA 5,"
     "\"X, Y\",-7\n50 DATA  UNQUOTED TEXT \n60 READ F$,G,H$:PRINT F$;G;LEN(H$):READ I",
     {" 5 X, Y-7", "UNQUOTED TEXT", " 5", "X, Y-7  14", "?OUT OF DATA IN 60"}},
    {"errors_name_the_line_and_keep_variables",
     "10 A=5:B$=\"KEEP\"\n20 PRINT 1/0",
     {"?DIVISION BY ZERO IN 20"}},
    {"syntax_error", "10 PRINT \"A\"\n20 PRINT (1", {"A", "?SYNTAX ERROR IN 20"}},
    {"undefined_line", "10 GOTO 55", {"?UNDEFINED LINE IN 10"}},
    {"return_without_gosub", "10 RETURN", {"?RETURN WITHOUT GOSUB IN 10"}},
    {"bad_subscript", "10 DIM A(3):A(4)=1", {"?BAD SUBSCRIPT IN 10"}},
    {"redimensioned", "10 DIM A(3):DIM A(4)", {"?REDIMENSIONED ARRAY IN 10"}},
    {"type_mismatch", "10 A=\"X\"", {"?TYPE MISMATCH IN 10"}},
    {"illegal_quantity", "10 PRINT SQR(-1)", {"?ILLEGAL QUANTITY IN 10"}},
    {"overflow", "10 PRINT 1E30*1E30", {"?OVERFLOW ERROR IN 10"}},
    {"underflow_gives_zero", "10 PRINT 1E-30*1E-30", {" 0"}},
    {"undefined_function", "10 PRINT FNZ(1)", {"?UNDEFINED FUNCTION IN 10"}},
    {"peek_poke", "10 POKE 16000,123:PRINT PEEK(16000);PEEK(-2)", {" 123  213"}},
    {"functions",
     "10 PRINT INT(SIN(0)*1000);INT(COS(0)*1000);INT(ATN(1)*4000);INT(LOG(10)*1000);INT("
     "EXP(1)*1000);INT(TAN(.5)*1000)",
     {" 0  1000  3141  2302  2718  546"}},
    {"rnd",
     "10 X=RND(-3):A=RND(1):B=RND(0):C=RND(1)\n20 PRINT A=B;A=C;A>=0 AND A<1\n30 Y=RND(-3):"
     "PRINT X=Y",
     {"-1  0 -1", "-1"}},
    {"arrays_without_dim_have_eleven_elements",
     "10 Q(10)=1:PRINT Q(10):Q(11)=1",
     {" 1", "?BAD SUBSCRIPT IN 10"}},
    {"pos_fre_usr",
     "10 PRINT \"AB\";POS(0):PRINT FRE(0)>1000\n20 POKE 16000,57:POKE 250,62:POKE 251,128:"
     "PRINT USR(5)",
     {"AB 2", "-1", " 5"}},
    {"end_and_stop", "10 PRINT \"A\":END:PRINT \"B\"", {"A"}},
};

class Programs : public testing::TestWithParam<ProgramCase> {};

TEST_P(Programs, PrintWhatTheyShould) {
    BasicRig r;
    EXPECT_EQ(run_output(r, GetParam().program), GetParam().output) << r.dump();
}

INSTANTIATE_TEST_SUITE_P(Basic, Programs, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<ProgramCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
