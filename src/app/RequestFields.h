#pragma once
// The request editor's fields as one table: which control edits which field of the request, under
// which caption, where it stands in which of the six groups, how wide it is, how much may be typed,
// its place in the focus order and the rule that runs when the user leaves it. The editor is built
// from this table alone; the focus order comes from the same rows.
#include <span>

namespace kvor {

// What happens when the user leaves the control.
enum class TExitRule {
    None,
    LotNumber,    // the lot parts are padded and the whole lot number derived
    SamplingDate, // a date outside its window is moved into it
    Quantity,     // the remaining quantity follows the quantity for some certifications
};

enum class TFieldKind { Edit, ReadOnly, EditableList, FixedList, Date, Check };

// The items a list offers.
enum class TChoices { None, RequestKinds, Grades, Units, Treatments, LabelKinds, Offices };

// Extras of a row.
enum TFieldFlag : unsigned {
    SavedTexts = 1 << 0,    // a "T" button beside it opens the field's saved texts
    VarietyButton = 1 << 1, // the "<" button of the variety list beside it
    MoreCrops = 1 << 2,     // the "4. - 10." button of further crop certifications beside it
    StretchBefore = 1 << 3, // pushed to the right end of its cell
    CaptionRight = 1 << 4,  // its caption aligned to the right of its column
};

struct TRequestField {
    const char* field;
    const char* caption; // UTF-8; before the control (a check box's own text); "" none
    int group;           // 1 to 6, top to bottom
    int row, column;     // the cell of the group's grid; fields of one cell stand in one line
    int width;           // fixed width in pixels; 0: the control takes the free width of its cell
    int length;          // the longest text typed; 0: the width of the field
    int focus;           // the place in the focus order; -1: never takes the focus (for a read-only
                         // field with a button, the button's place)
    TExitRule exit;
    TFieldKind kind;
    TChoices choices;
    unsigned flags;
    const char* alignUnder; // the field of the line above whose left edge this one starts at
};

std::span<const TRequestField> requestFields();

// The focus order leaves these places to the window's command buttons.
inline constexpr int kFirstCommandFocus = 31;
inline constexpr int kCommandCount = 5;

} // namespace kvor
