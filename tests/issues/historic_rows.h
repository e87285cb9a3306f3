// The issue IX and VIII tables as they were written by hand before they were generated
// from data/ix/issue.toml and data/viii/issue.toml: the rows both share, the rows only
// issue IX has, and each issue's texts. The generated tables must equal them.
#pragma once

#include "issues/issue_data.h"
#include "issues/issue_table.h"

namespace issues::historic {

// Holds the expected data for the table comparison: two row arrays and the texts of each issue.
// Issue VIII is kSharedRows alone, and issue IX is kSharedRows followed by kPictureRows. Rows are
// grouped by the menu they appear in, not by index (100 comes before 14), so they must be sorted
// before a row-for-row comparison. What a target means depends on the kind: a file for articles
// and pictures, a menu number for submenus, a choice of 1 or 2 for alignment and backdrop, and
// empty for the rest. Indexes are unique across both arrays, and their gaps are intentional data.
inline constexpr IssueRow kSharedRows[] = {
    // Menu 1, the root menu (index 4, the picture menu, belongs to the issue IX build).
    {1, kKindArticle, Title("Start"_cwi), Target("DAT\\BEVEZ.DAT"_cwi), 1},
    {2, kKindArticle, Title("Wanted"_cwi), Target("DAT\\WANTED.DAT"_cwi), 1},
    {3, kKindSubmenu, Title("Egy \"kis\" olvasnivaló"_cwi), Target("2"_cwi), 1},
    {5, kKindSubmenu, Title("Vitafórum (M.A.G.U.S.)"_cwi), Target("4"_cwi), 1},
    {6, kKindArticle, Title("Utolsó szavak (így halunk mi)"_cwi), Target("DAT\\UTSOSZO.DAT"_cwi), 1},
    {7, kKindSubmenu, Title("We play like this"_cwi), Target("5"_cwi), 1},
    {8, kKindSubmenu, Title("Kiberpunk rovat (az a sok kacat...)"_cwi), Target("6"_cwi), 1},
    {9, kKindSubmenu, Title("Egyéb (nagyon-nagyon sok(kkk) kacat...)"_cwi), Target("7"_cwi), 1},
    {10, kKindSubmenu, Title("Állítsd föl! (Set up!)"_cwi), Target("9"_cwi), 1},
    {100, kKindExit, Title("Huss, a csigák szétszaladtak..."_cwi), Target(""_cwi), 1},

    // Menu 2, stories.
    {14, kKindUnprintableArticle, Title("Ködvándor : A harmadik pecsét"_cwi), Target("DAT\\PECSET.DAT"_cwi), 2},
    {15, kKindUnprintableArticle, Title("Szürke Hollós : Éjféli vásár"_cwi), Target("DAT\\VASAR.DAT"_cwi), 2},
    {16, kKindUnprintableArticle, Title("Tarkabarka : A kovács fia"_cwi), Target("DAT\\KOVACS.DAT"_cwi), 2},
    {17, kKindUnprintableArticle, Title("Lidércfény : Üvegszilánkok"_cwi), Target("DAT\\UVEG.DAT"_cwi), 2},
    {18, kKindUnprintableArticle, Title("Vasmacska : Az utolsó őrszem"_cwi), Target("DAT\\ORSZEM.DAT"_cwi), 2},
    {20, kKindSubmenu, Title("Vissza"_cwi), Target("1"_cwi), 2},

    // Menu 4, a debate.
    {36, kKindArticle, Title("Kardforgató vitaindítója"_cwi), Target("DAT\\MVITA1.DAT"_cwi), 4},
    {37, kKindArticle, Title("Ködvándor hozzászólása"_cwi), Target("DAT\\MVITA2.DAT"_cwi), 4},
    {38, kKindArticle, Title("Bögremester hozzászólása"_cwi), Target("DAT\\MVITA3.DAT"_cwi), 4},
    {39, kKindArticle, Title("Tarkabarka hozzászólása"_cwi), Target("DAT\\MVITA4.DAT"_cwi), 4},
    {40, kKindArticle, Title("Öreg Mágus hozzászólása"_cwi), Target("DAT\\MVITA5.DAT"_cwi), 4},
    {43, kKindSubmenu, Title("Vissza"_cwi), Target("1"_cwi), 4},

    // Menu 5, game articles.
    {44, kKindArticle, Title("Bajvívás a M.A.G.U.S.-ban - Kardforgató"_cwi), Target("DAT\\BAJVIVO.DAT"_cwi), 5},
    {45, kKindArticle, Title("ShadowRun kezdőknek - Drótos"_cwi), Target("DAT\\SHARUN.DAT"_cwi), 5},
    {46, kKindArticle, Title("Íjászat mesterfokon - Szürke Hollós"_cwi), Target("DAT\\IJMCP.DAT"_cwi), 5},
    {47, kKindArticle, Title("Kalandmodulok írásáról - Lidércfény"_cwi), Target("DAT\\MODULOK.DAT"_cwi), 5},
    {49, kKindSubmenu, Title("Vissza"_cwi), Target("1"_cwi), 5},

    // Menu 6, cyberpunk.
    {50, kKindArticle, Title("Cyberpunk 2020 ismertető"_cwi), Target("DAT\\CYBER.DAT"_cwi), 6},
    {51, kKindArticle, Title("A ShadowRun hibái"_cwi), Target("DAT\\SHARUNER.DAT"_cwi), 6},
    {52, kKindArticle, Title("Johnny Mnemonic (film)"_cwi), Target("DAT\\JOHNNY.DAT"_cwi), 6},
    {53, kKindArticle, Title("Kiberpunk sportjátékok"_cwi), Target("DAT\\GAMES.DAT"_cwi), 6},
    {55, kKindSubmenu, Title("Vissza"_cwi), Target("1"_cwi), 6},

    // Menu 7, miscellany.
    {56, kKindArticle, Title("Könyvismertető"_cwi), Target("DAT\\BOOK.DAT"_cwi), 7},
    {57, kKindArticle, Title("Alanori Krónika"_cwi), Target("DAT\\ALANORI.DAT"_cwi), 7},
    {58, kKindArticle, Title("Új sárkányfattyak - csak krynni mesélőknek!"_cwi), Target("DAT\\AQUARAK.DAT"_cwi), 7},
    {59, kKindArticle, Title("Dragonlance ismertető"_cwi), Target("DAT\\LANCEGUI.DAT"_cwi), 7},
    {60, kKindArticle, Title("HKK feladványok!"_cwi), Target("DAT\\HKK.DAT"_cwi), 7},
    {61, kKindArticle, Title("Newspaper quest"_cwi), Target("DAT\\NEWSQUES.DAT"_cwi), 7},
    {62, kKindArticle, Title("Vicctár (gyűjtötte: Bögremester)"_cwi), Target("DAT\\VICCEK.DAT"_cwi), 7},
    {63, kKindArticle, Title("Lidércfény : Őszi ballada"_cwi), Target("DAT\\BALLADA.DAT"_cwi), 7},
    {64, kKindArticle, Title("Vasmacska : A torony"_cwi), Target("DAT\\TORONY.DAT"_cwi), 7},
    {65, kKindArticle, Title("Levelezés (válaszol: Öreg Mágus)"_cwi), Target("DAT\\LEVELEZ.DAT"_cwi), 7},
    {66, kKindArticle, Title("Ködvándor : Hogyan meséljünk horrort?"_cwi), Target("DAT\\HORROR.DAT"_cwi), 7},
    {67, kKindArticle, Title("Balassagyarmat party"_cwi), Target("DAT\\HIRD&ES.DAT"_cwi), 7},
    {68, kKindArticle, Title("Szürke Hollós : A Fekete Lovag krónikája I."_cwi), Target("DAT\\LOVAG1.DAT"_cwi), 7},
    {69, kKindArticle, Title("Szürke Hollós : A Fekete Lovag krónikája II."_cwi), Target("DAT\\LOVAG2.DAT"_cwi), 7},
    {70, kKindArticle, Title("Kritika a Második Törvénykönyvről"_cwi), Target("DAT\\KRITIKA.DAT"_cwi), 7},
    {71, kKindArticle, Title("Hirdetések"_cwi), Target("DAT\\HIRDETES.DAT"_cwi), 7},
    {75, kKindSubmenu, Title("Vissza"_cwi), Target("1"_cwi), 7},

    // Menu 9, the settings menu. Kinds 9 and 10 return here by its number.
    {81, kKindSubmenu, Title("Szövegigazítás"_cwi), Target("17"_cwi), 9},
    {82, kKindColourSetup, Title("Színbeállítás"_cwi), Target(""_cwi), 9},
    {83, kKindSubmenu, Title("Háttér"_cwi), Target("18"_cwi), 9},
    {84, kKindSaveSettings, Title("Beállítások elmentése"_cwi), Target(""_cwi), 9},
    {85, kKindLoadSettings, Title("Beállítások betöltése"_cwi), Target(""_cwi), 9},
    {86, kKindDefaults, Title("Alapbeállítások"_cwi), Target(""_cwi), 9},
    {87, kKindSubmenu, Title("Vissza"_cwi), Target("1"_cwi), 9},

    // Menu 17, menu alignment.
    {88, kKindAlignment, Title("Középre igazítás"_cwi), Target("1"_cwi), 17},
    {89, kKindAlignment, Title("Balra igazítás"_cwi), Target("2"_cwi), 17},

    // Menu 18, backdrop style.
    {90, kKindBackdrop, Title("Felirat"_cwi), Target("1"_cwi), 18},
    {91, kKindBackdrop, Title("Minta"_cwi), Target("2"_cwi), 18},
};

// The first row belongs to menu 1 and leads to menu 3, which the other rows fill. They stand or
// fall together: without row 4 no row leads to menu 3, and without the others row 4 would open an
// empty menu. Once sorted, row 4 lands between 3 and 5, and rows 21 to 35 between 20 and 36. The
// series in row 24 names only its first file, GFX5.PCX; in source_test.cpp a series with that same
// first file takes up GFX5 to GFX7.
inline constexpr IssueRow kPictureRows[] = {
    {4, kKindSubmenu, Title("Graffitik, fresók meg hasonlók"_cwi), Target("3"_cwi), 1},
    // Menu 3, pictures.
    {21, kKindPicture, Title("Pacsmag : Tűzsárkány"_cwi), Target("GFX\\GFX4.PCX"_cwi), 3},
    {22, kKindPicture, Title("Festéktüske : Ködös hajnal"_cwi), Target("GFX\\GFX2.PCX"_cwi), 3},
    {23, kKindPicture, Title("Pacsmag & Grafitkéz : A kristályváros"_cwi), Target("GFX\\GFX8.PCX"_cwi), 3},
    {24, kKindPictureSeries, Title("Grafitkéz : Évszakok"_cwi), Target("GFX\\GFX5.PCX"_cwi), 3},
    {35, kKindSubmenu, Title("Vissza"_cwi), Target("1"_cwi), 3},
};

// Compared byte for byte with the catalog's name. It has no trailing blanks, unlike the backdrop
// text below, so one constant cannot serve for both.
inline constexpr auto kIxName = "Kelvarondis IX."_cwi;
// The two trailing blanks are part of the text. The comparison is exact, so trimming them here
// would make the issue IX test fail.
inline constexpr auto kIxBackdrop = "Kelvarondis IX.  "_cwi;
// Only issue IX has a second backdrop text. There is no counterpart for issue VIII, whose test
// expects an empty string instead. The two trailing blanks count here as well.
inline constexpr auto kIxBackdropAlt = "Kelvarondis MMMCCXCVIII/A.  "_cwi;
// A bare file name without a folder. issue_table_test.cpp expects the same name from
// issues::Texts() after the table is built, so a change here must be made there too.
inline constexpr auto kIxSettingsFile = "RODO9.CFG"_cwi;
// The counterpart of kIxName, again without trailing blanks.
inline constexpr auto kViiiName = "Kelvarondis VIII."_cwi;
// Ends in two blanks like the issue IX backdrop, and they are compared too.
inline constexpr auto kViiiBackdrop = "Kelvarondis VIII.  "_cwi;
// Differs from the issue IX name in its second letter as well as in the digit (RADO8 against
// RODO9), so neither name can be derived from the other by swapping the number.
inline constexpr auto kViiiSettingsFile = "RADO8.CFG"_cwi;

}  // namespace issues::historic
