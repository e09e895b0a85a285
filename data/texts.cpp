/*
 * Defines the show's texts declared in data/texts.h as plain null-terminated arrays. The title and
 * sequence strings have internal linkage, so other files reach them only through the TitleTexts
 * and SequenceTexts pointer tables. The part texts and WordTable have external linkage and are
 * read directly by name. Nothing here is changed at run time.
 */
#include "data/texts.h"

namespace data {

namespace {
// Each title string opens with twelve CRs, so its one line of text is the thirteenth line of the
// screen.
const char TitleText0[] = "\r\r\r\r\r\r\r\r\r\r\r\r      ZOLM   Tuvrik";
const char TitleText1[] = "\r\r\r\r\r\r\r\r\r\r\r\r              Vexra";
const char TitleText2[] = "\r\r\r\r\r\r\r\r\r\r\r\r              Lumo";
// Each sequence line opens with six CRs and ends with a CR.
const char SequenceText0[] = "\r\r\r\r\r\r   flying low over,\r";
const char SequenceText1[] = "\r\r\r\r\r\r  the land of numbers\r";
const char SequenceText2[] = "\r\r\r\r\r\r counting all the hills\r";
const char SequenceText3[] = "\r\r\r\r\r\r and all of the rivers\r";
const char SequenceText4[] = "\r\r\r\r\r\ron a map without an end\r";
}  // namespace

// The entry order is the order of the title screens, so index i gives the text of title screen i.
const char* const TitleTexts[3] = {TitleText0, TitleText1, TitleText2};
const char TextureText[] = "  ZOLM";
// These pointers reach the unnamed-namespace arrays above, which last as long as the program does.
const char* const SequenceTexts[5] = {SequenceText0, SequenceText1, SequenceText2, SequenceText3,
                                      SequenceText4};

// The texts as the show draws them, one string a text, and the words as the
// word flash centres them, one a line.
// clang-format off
const char RotoAnimText0Text[] = "\r\r\r\r\r\r       code and math\r         Vexra & Kel\r";
const char RotoAnimText1Text[] = "\r\r\r\r\r\r       pixels and air\r         Lumo & Ferra\r";
const char RotoAnimText2Text[] = "\r\r\r\r\r\r     music machine\r  Skarn and his sampler\r";
const char RotoAnimText3Text[] = "\r\r\r\r\r\r          we dream\r";
const char RotoGearText[] = "\r\r\r\r\r\r       gears of light";
const char PictureAnimText[] = "\r\r\r\r\r\r           breathe";
const char AnimationTextText[] = "\r\r\r\r\r\r          in water";
// This text opens with four CRs, not the usual six, before seven lines that include the empty line
// ahead of the signature.
const char RotoMapText0Text[] = "\r\r\r\r   the sea rolls slowly\r   and the moon swims.\r   in rooms of dark ink\r   above roofs of amber\r   and roads of silver.\r\r               - Kel -\r";
const char RotoMapText1Text[] = "\r\r\r\r\r       all is motion.\r";
const char RotoText0Text[] = "\r\r\r\r\r\r   around we go..\r";
const char RotoText1Text[] = "\r\r\r\r\r\r      and around again..\r";
// The B texts open with only two CRs and run to six or more lines each.
const char RotoTextB0Text[] = "\r\r   a hundred ways\r to fold the light\r into tiny mirrors\r and let it play over\r a screen of old ink\r for a time\r";
const char RotoTextB1Text[] = "\r\r   we wrote it all\r in the nights\r on our 386\r";
// Unlike most part texts this one has no closing CR, so its last line is "thank you!".
const char RotoTextB2Text[] = "\r\r colour is songs\r numbers do sing\r if you let it go.\r loud into the dark,\r and wait for morning.\r light to come in\r\r              thank you!";
const char RotoTextB3Text[] = "\r\r\r\r        ZOLM!\r";

// The array has a fixed size of WordCount rows by WordBytes bytes. A literal longer than 17
// characters fails to compile, and any row left out would be zero-filled as an empty string. The
// 76 rows given run from index 0 to 75, and blank beats fall at indices 0, 4, 9 and so on up to
// 75.
const char WordTable[WordCount][WordBytes] = {
    "                 ",
    "      ZOLM       ",
    "      light      ",
    "     motion      ",
    "                 ",
    "     colour      ",
    "      noise      ",
    "      dream      ",
    "      gears      ",
    "                 ",
    "      waves      ",
    "     pixels      ",
    "     rhythm      ",
    "      glass      ",
    "                 ",
    "     numbers     ",
    "      fold       ",
    "      spin       ",
    "      zoom       ",
    "                 ",
    "    feedback     ",
    "      echo       ",
    "      pulse      ",
    "      glow       ",
    "                 ",
    "     signal      ",
    "     tunnel      ",
    "      orbit      ",
    "     circle      ",
    "                 ",
    "      sine       ",
    "     cosine      ",
    "     vector      ",
    "     palette     ",
    "                 ",
    "     copper      ",
    "       ink       ",
    "      water      ",
    "      fire       ",
    "                 ",
    "       air       ",
    "      stone      ",
    "     chrome      ",
    "      neon       ",
    "                 ",
    "      dust       ",
    "      stars      ",
    "      night      ",
    "      again      ",
    "                 ",
    "     faster      ",
    "     deeper      ",
    "     higher      ",
    "     louder      ",
    "                 ",
    "    brighter     ",
    "       now       ",
    "      here       ",
    "       we        ",
    "       are       ",
    "                 ",
    "      Vexra      ",
    "      Lumo       ",
    "       Kel       ",
    "      Ferra      ",
    "      Skarn      ",
    "                 ",
    "      code       ",
    "      music      ",
    "       art       ",
    "                 ",
    "      ZOLM       ",
    "     Tuvrik      ",
    "     forever     ",
    "    and ever     ",
    "                 ",
};
// clang-format on

}  // namespace data
