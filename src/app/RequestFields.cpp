/*
 * Holds the editor's whole layout as one constant array. TRequestEditor builds each group's cells,
 * captions and controls from it, and takes the focus places from the same rows. Rows that share a
 * group, row and column form one line in table order, so moving a row moves its control within
 * that line. An alignUnder name must belong to an earlier row, because the editor records left
 * edges as it walks the table. Focus places must be unique and leave 31 to 35 to the command
 * buttons; rows with -1 take no place.
 */
#include "app/RequestFields.h"

namespace kvor {

namespace {

using K = TFieldKind;
using R = TExitRule;
using C = TChoices;

// clang-format off
constexpr TRequestField kFields[] = {
//   field         caption             grp row col width len focus exit             kind            choices         flags                    alignUnder
    // 1: the request kind, its date and the office that examines the sample.
    {"ZADOST_O",   "Žádost o",          1, 0, 1, 272,  0,  0, R::None,         K::FixedList,    C::RequestKinds, 0,                       nullptr},
    {"DATUM",      "Datum",             1, 0, 1, 100,  0,  2, R::SamplingDate, K::Date,         C::None,         StretchBefore,           nullptr},
    {"POOT",       "Rozbor provede",    1, 1, 1,   0,  0,  1, R::None,         K::EditableList, C::Offices,      0,                       nullptr},
    // 2: species and variety from the variety list, and the grade.
    {"DRUH",       "Druh",              2, 0, 1,  52,  0, 36, R::None,         K::ReadOnly,     C::None,         VarietyButton,           nullptr},
    {"NAZ_DRU",    "",                  2, 0, 1,   0,  0, -1, R::None,         K::ReadOnly,     C::None,         0,                       nullptr},
    {"ODRUDA",     "Odrůda",            2, 1, 1,  52,  0, -1, R::None,         K::ReadOnly,     C::None,         0,                       nullptr},
    {"NAZ_ODRU",   "",                  2, 1, 1,   0,  0, -1, R::None,         K::ReadOnly,     C::None,         0,                       "NAZ_DRU"},
    {"STUPEN",     "",                  2, 1, 1,  70,  0,  3, R::None,         K::EditableList, C::Grades,       0,                       nullptr},
    // 3: the lot number and the crop certifications.
    {"ROK",        "Partie",            3, 0, 1,  44,  4,  4, R::LotNumber,    K::Edit,         C::None,         0,                       nullptr},
    {"PODNIK",     "-",                 3, 0, 1,  44,  4,  5, R::LotNumber,    K::Edit,         C::None,         0,                       nullptr},
    {"PRIHLASKA",  "-",                 3, 0, 1,  52,  5,  6, R::LotNumber,    K::Edit,         C::None,         0,                       nullptr},
    {"DIL",        "/",                 3, 0, 1,  30,  2,  7, R::LotNumber,    K::Edit,         C::None,         0,                       nullptr},
    {"CZP",        "CZP",               3, 1, 1,  70,  0,  8, R::None,         K::Edit,         C::None,         0,                       nullptr},
    {"ZAHRPARTIE", "Zahr.partie",       3, 2, 1, 190,  0,  9, R::None,         K::Edit,         C::None,         0,                       nullptr},
    {"ROZ_P1",     "ULČe",              3, 0, 3, 140,  0, 10, R::None,         K::Edit,         C::None,         CaptionRight,            nullptr},
    {"ROZ_P2",     "",                  3, 1, 3, 140,  0, 11, R::None,         K::Edit,         C::None,         0,                       nullptr},
    {"ROZ_P3",     "",                  3, 2, 3, 140,  0, 12, R::None,         K::Edit,         C::None,         MoreCrops,               nullptr},
    // 4: quantity and packaging.
    {"MNOZSTVI",   "Množství",          4, 0, 1,  90,  9, 13, R::Quantity,     K::Edit,         C::None,         0,                       nullptr},
    {"MJ",         "",                  4, 0, 1,  60,  0, 14, R::None,         K::EditableList, C::Units,        0,                       nullptr},
    {"BRUTTO",     "Brutto",            4, 0, 3,  80,  7, 15, R::None,         K::Edit,         C::None,         0,                       nullptr},
    {"OBALY_TXT",  "Obal",              4, 1, 1, 190,  0, 16, R::None,         K::Edit,         C::None,         SavedTexts,              nullptr},
    {"POCET",      "Počet",             4, 1, 3,  52,  4, 17, R::None,         K::Edit,         C::None,         0,                       nullptr},
    {"OBALY2_TXT", "Obal 2",            4, 2, 1, 190,  0, 18, R::None,         K::Edit,         C::None,         SavedTexts,              nullptr},
    {"POCET2",     "Počet",             4, 2, 3,  52,  4, 19, R::None,         K::Edit,         C::None,         0,                       nullptr},
    // 5: treatment, labels and sampling; the label numbers are long lines across both columns.
    {"OSETRENITX", "Ošetření",          5, 0, 1, 172,  0, 20, R::None,         K::FixedList,    C::Treatments,   0,                       nullptr},
    {"MORIDLOTXT", "Mořidlo",           5, 0, 3,   0,  0, 21, R::None,         K::Edit,         C::None,         SavedTexts,              nullptr},
    {"TYP_NA",     "Návěsky",           5, 1, 1, 110,  0, 22, R::None,         K::FixedList,    C::LabelKinds,   0,                       nullptr},
    {"NAV1",       "Čísla",             5, 1, 1,   0,  0, 23, R::None,         K::Edit,         C::None,         0,                       nullptr},
    {"NAV2",       "",                  5, 2, 1,   0,  0, 24, R::None,         K::Edit,         C::None,         0,                       "NAV1"},
    {"MISTOODBER", "Místo odběru",      5, 3, 1, 150,  0, 25, R::None,         K::Edit,         C::None,         SavedTexts,              nullptr},
    {"DATUMODBER", "Datum odběru",      5, 3, 3, 100,  0, 26, R::SamplingDate, K::Date,         C::None,         0,                       nullptr},
    // 6: further requirements and the official record.
    {"POZADAV1",   "Další požadavky",   6, 0, 1,   0,  0, 27, R::None,         K::Edit,         C::None,         SavedTexts,              nullptr},
    {"POZADAV2",   "",                  6, 1, 1,   0,  0, 28, R::None,         K::Edit,         C::None,         SavedTexts,              nullptr},
    {"OPAKHH",     "Opakovat při HH",   6, 2, 1,   0,  0, 37, R::None,         K::Check,        C::None,         0,                       nullptr},
    {"UZNA_NIZSI", "Uznat nižší",       6, 2, 1,   0,  0, 38, R::None,         K::Check,        C::None,         0,                       nullptr},
    {"UZ1",        "Úřední záznam",     6, 3, 1,   0,  0, 29, R::None,         K::Edit,         C::None,         SavedTexts,              nullptr},
    {"UZ2",        "",                  6, 4, 1,   0,  0, 30, R::None,         K::Edit,         C::None,         SavedTexts,              nullptr},
    {"VEGET",      "Vzorek na VZ",      6, 5, 1,   0,  0, 39, R::None,         K::Check,        C::None,         0,                       nullptr},
};
// clang-format on

} // namespace

// Returns a view of the static array, so the rows live for the whole program and every call yields
// the same 38 rows in the same order. The editor walks them twice in its constructor and once more
// in SetFocusOrder.
std::span<const TRequestField> requestFields() {
    return kFields;
}

} // namespace kvor
