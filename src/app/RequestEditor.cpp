/*
 * Builds the request editor entirely from the rows of requestFields() in two passes. The first
 * pass measures the widest first-column caption and records, per group and per grid row, the last
 * column used. The second pass creates six group boxes with grids and lays the fields of each cell
 * into one horizontal line. makeControl creates each row's data-bound control and forwards its
 * exit rule; makeButton adds the optional button beside it. SetFocusOrder reads m_controls and
 * m_buttons, so it works only after the constructor has run. eventFilter turns Enter into a move
 * to the next control for every widget registered through bindEnterAsTab.
 */
#include "app/RequestEditor.h"

#include "app/RequestRules.h"
#include "widgets/DBControls.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace kvor {

namespace {

// Sizes every per-group array; the table numbers groups from 1, so row.group - 1 indexes them.
constexpr int kGroupCount = 6;
// Both the lines' real spacing (set on each line box) and CellLine's position estimates use this
// value, so they stay in step only while both read it.
constexpr int kLineSpacing = 4;
// The columns of a group's grid that take the free width, by group.
const QList<int> kStretchColumns[kGroupCount] = {{}, {}, {1}, {1, 3}, {3}, {}};
// One tooltip shared by every "T" button.
const QString kTextButtonHint = QStringLiteral("Otevře seznam, lze editovat");

// The table's names and captions are UTF-8 C strings, so every use goes through this conversion.
QString str(const char* text) {
    return QString::fromUtf8(text);
}

// For RequestKinds and LabelKinds each item shows its text and carries its code as item data; the
// other lists store plain text. None and Offices leave the box empty.
void fillChoices(TDBComboBox* box, TChoices choices) {
    auto codes = [box](const QList<CodeItem>& items) {
        for (const CodeItem& item : items)
            box->addItem(item.shown, item.code);
    };
    switch (choices) {
    case TChoices::RequestKinds:
        codes(requestKinds());
        // A visible count equal to the item count lets the whole list drop down without scrolling.
        box->setMaxVisibleItems(requestKinds().size());
        break;
    case TChoices::Grades:
        box->addItems({str("C1"), str("C2"), str("E"), str("SE3"), str("SE2"), str("OO"), str("H"), str("A"),
                       str("B")});
        // Ten visible rows leave room for all nine grades.
        box->setMaxVisibleItems(10);
        break;
    case TChoices::Units:
        box->addItems({str("kg"), str("t"), str("g"), str("VJ")});
        break;
    case TChoices::Treatments:
        box->addItems({str("nemořeno"), str("mořeno"), str("automat. vzorkovadlo"), str("vzorek nemořen")});
        break;
    case TChoices::LabelKinds:
        codes(labelKinds());
        break;
    case TChoices::None:
    case TChoices::Offices: // the address list, filled when it is read
        break;
    }
}

// The caption's minimum width is pinned to its text's size hint, so a narrow group cannot squeeze
// the caption below its text.
QLabel* captionLabel(QWidget* group, const QString& text) {
    auto* label = new QLabel(text, group);
    label->setMinimumWidth(label->sizeHint().width());
    return label;
}

// A line of a cell, and where its next widget will start as far as fixed widths and size hints tell.
struct CellLine {
    QHBoxLayout* box = nullptr;
    int end = 0; // the right edge of the last item
    // Set when anything in the line takes free width. Lines without it get a trailing stretch at
    // the end of the constructor.
    bool stretches = false;

    // Positions are relative to the cell. An empty line starts at 0; otherwise the next widget
    // starts one spacing after end. Example: after a 40-pixel caption, end is 40 and the next
    // widget starts at 44.
    int nextLeft() const { return box->count() > 0 ? end + kLineSpacing : 0; }
    void add(QWidget* widget, int stretch = 0) {
        // A fixed width (minimum equals maximum) is exact. Otherwise the size hint is only an
        // estimate, because the layout may widen the widget.
        const int width = widget->minimumWidth() == widget->maximumWidth() ? widget->minimumWidth()
                                                                           : widget->sizeHint().width();
        end = nextLeft() + width;
        box->addWidget(widget, stretch);
    }
    // Free space up to where the next widget is to start (a layout puts no spacing beside free space).
    void indentTo(int left) {
        // Example: for left 120 and nextLeft 44, a 76-pixel spacing is added and end becomes 116,
        // so nextLeft then returns 120. If the line already reaches past left, nothing is added.
        const int indent = left - nextLeft();
        if (indent <= 0) return;
        box->addSpacing(indent);
        end = left - kLineSpacing;
    }
};

} // namespace

TRequestEditor::TRequestEditor(TDataSource* request, QWidget* parent) : QWidget(parent), m_request(request) {
    setObjectName(QStringLiteral("Groups"));
    // Every group puts its captions into a first column of one width, so that the fields of all six
    // groups start on one line.
    const QFontMetrics metrics(font());
    // Pass one over the table: caption width, and the column extents used for the spans below.
    int captionWidth = 0;
    std::map<std::pair<int, int>, int> lastColumn; // (group, row) -> last column used
    int columns[kGroupCount] = {};
    for (const TRequestField& row : requestFields()) {
        // Only captions of column-1 cells go into grid column 0. A check box carries its caption
        // as its own text instead.
        if (row.column == 1 && *row.caption && row.kind != TFieldKind::Check)
            captionWidth = std::max(captionWidth, metrics.horizontalAdvance(str(row.caption)));
        // operator[] inserts 0 for a row seen for the first time.
        int& last = lastColumn[{row.group, row.row}];
        last = std::max(last, row.column);
        // The highest column any row of the group uses. Spans reach up to it.
        columns[row.group - 1] = std::max(columns[row.group - 1], row.column);
    }
    // Eight pixels of room beyond the widest caption.
    captionWidth += 8;

    auto* groups = new QVBoxLayout(this);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(3);
    QGridLayout* grids[kGroupCount];
    QWidget* boxes[kGroupCount];
    for (int g = 0; g < kGroupCount; ++g) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(g + 1));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(8, 5, 8, 5);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(3);
        // Column 0 holds the captions of column-1 cells. Giving it the same minimum in every group
        // makes the fields of all groups start at one x.
        grid->setColumnMinimumWidth(0, captionWidth);
        for (int column : kStretchColumns[g])
            grid->setColumnStretch(column, 1);
        groups->addWidget(box);
        grids[g] = grid;
        boxes[g] = box;
    }
    // The trailing stretch keeps the groups packed at the top when the editor is taller than they
    // need.
    groups->addStretch(1);

    // The fields of one cell stand in one line, each after its caption; the caption of the first
    // stands in the grid's column before the cell. A line without a field that takes the free
    // width ends in free space.
    std::map<std::tuple<int, int, int>, CellLine> cells;
    // Each field's estimated left edge within its line, looked up by later rows' alignUnder. A
    // name not yet recorded reads as 0, and indentTo(0) adds nothing, so the referenced row must
    // come earlier in the table.
    QHash<QString, int> leftEdge;
    for (const TRequestField& row : requestFields()) {
        QWidget* group = boxes[row.group - 1];
        QGridLayout* grid = grids[row.group - 1];
        // Cells are keyed by (group, row, column). The first row that reaches a cell creates its
        // line box.
        CellLine& line = cells[{row.group, row.row, row.column}];
        const bool first = !line.box;
        if (first) {
            line.box = new QHBoxLayout;
            line.box->setSpacing(kLineSpacing);
            // The last cell of a line reaches to the group's last column.
            const int span =
                lastColumn[{row.group, row.row}] == row.column ? columns[row.group - 1] - row.column + 1 : 1;
            // Example: in group 5, row 1 holds TYP_NA and NAV1, both in column 1, so column 1 is
            // the row's last. The group's highest column is 3, so the line spans 3 grid columns (1
            // to 3).
            grid->addLayout(line.box, row.row, row.column, 1, span);
        }
        // A stretch before the control takes the free space to its left, as for DATUM at the right
        // end of group 1. It also counts as the line's stretch, so no trailing one is added.
        if (row.flags & StretchBefore) {
            line.box->addStretch(1);
            line.stretches = true;
        }
        if (*row.caption && row.kind != TFieldKind::Check) {
            QLabel* caption = captionLabel(group, str(row.caption));
            // The cell's first caption stands in the grid column to the left of the cell; captions
            // of later fields stay inside the line.
            if (first)
                grid->addWidget(caption, row.row, row.column - 1,
                                (row.flags & CaptionRight) ? Qt::AlignRight : Qt::Alignment());
            else
                line.add(caption);
        }
        if (row.alignUnder) line.indentTo(leftEdge.value(str(row.alignUnder)));
        QWidget* control = makeControl(group, row);
        // Recorded after any indent and after the caption, so it is the control's own left edge
        // that later rows align under.
        leftEdge.insert(str(row.field), line.nextLeft());
        // A non-check control with width 0 gets stretch 1 and fills the line's free width.
        const bool takesWidth = row.width == 0 && row.kind != TFieldKind::Check;
        line.add(control, takesWidth ? 1 : 0);
        line.stretches = line.stretches || takesWidth;
        // The button, if any, follows its control in the same line.
        if (QToolButton* button = makeButton(group, row)) line.add(button);
    }
    // Lines where nothing stretches end in free space, so their fixed-width fields stay at the
    // left.
    for (auto& [cell, line] : cells)
        if (!line.stretches) line.box->addStretch(1);
}

QWidget* TRequestEditor::makeControl(QWidget* group, const TRequestField& row) {
    const QString field = str(row.field);
    QWidget* control = nullptr;
    switch (row.kind) {
    case TFieldKind::Edit:
    case TFieldKind::ReadOnly: {
        auto* edit = new TDBEdit(group);
        edit->setObjectName(QStringLiteral("Edit") + field);
        edit->SetDataSource(m_request);
        edit->SetDataField(field);
        // A length of 0 leaves the edit's own maximum length.
        if (row.length > 0) edit->SetMaxLength(row.length);
        if (row.kind == TFieldKind::ReadOnly) {
            edit->SetReadOnly(true);
            // Tab skips a read-only field. SetFocusOrder gives its place to the field's button
            // instead.
            edit->setFocusPolicy(Qt::NoFocus);
        }
        control = edit;
        break;
    }
    case TFieldKind::EditableList:
    case TFieldKind::FixedList: {
        auto* box = new TDBComboBox(group);
        box->setObjectName(QStringLiteral("Combo") + field);
        // Only EditableList boxes get a line edit. Its key presses go to that line edit, so it is
        // bound too, and eventFilter finds the box through its parent.
        box->setEditable(row.kind == TFieldKind::EditableList);
        box->SetDataSource(m_request);
        box->SetDataField(field);
        fillChoices(box, row.choices);
        if (box->lineEdit()) bindEnterAsTab(box->lineEdit());
        control = box;
        break;
    }
    case TFieldKind::Date: {
        auto* date = new TDBDateEdit(group);
        date->setObjectName(QStringLiteral("Date") + field);
        date->SetDataSource(m_request);
        date->SetDataField(field);
        control = date;
        break;
    }
    case TFieldKind::Check: {
        auto* check = new TDBCheckBox(str(row.caption), group);
        check->setObjectName(QStringLiteral("Check") + field);
        check->SetDataSource(m_request);
        check->SetDataField(field);
        control = check;
        break;
    }
    }
    // Applies to every kind, including check boxes and lists.
    if (row.width > 0) control->setFixedWidth(row.width);
    // Keyed by field name. FieldControl and SetFocusOrder read this map.
    m_controls.insert(field, control);
    bindEnterAsTab(control);
    if (row.exit != TExitRule::None) {
        const TExitRule rule = row.exit;
        // The rule is captured by value. Only TDBEdit and TDBDateEdit controls forward their exit,
        // so an exit rule on a list or check box row never emits.
        auto leave = [this, rule] { emit exited(rule); };
        if (auto* e = qobject_cast<TDBEdit*>(control)) connect(e, &TDBEdit::exited, this, leave);
        if (auto* d = qobject_cast<TDBDateEdit*>(control)) connect(d, &TDBDateEdit::exited, this, leave);
    }
    return control;
}

// The flags are tested in a fixed order: SavedTexts, then VarietyButton, then MoreCrops. A row
// gets at most one button; with none of these flags, the button is deleted and nullptr returned.
QToolButton* TRequestEditor::makeButton(QWidget* group, const TRequestField& row) {
    auto* button = new QToolButton(group);
    button->setCursor(Qt::PointingHandCursor);
    const QString field = str(row.field);
    if (row.flags & SavedTexts) {
        button->setObjectName(QStringLiteral("ButtonT") + field);
        button->setText(QStringLiteral("T"));
        button->setToolTip(kTextButtonHint);
        button->setFixedSize(22, 22);
        // field is captured by value, so each "T" button reports its own field name.
        connect(button, &QToolButton::clicked, this, [this, field] { emit savedTextsClicked(field); });
        // Every "T" button goes at the very end of the focus order, in table order.
        m_textButtons << button;
    } else if (row.flags & VarietyButton) {
        button->setObjectName(QStringLiteral("ButtonOdrudy"));
        button->setText(QStringLiteral("<"));
        button->setToolTip(QStringLiteral("Otevře seznam odrůd, lze vyhledávat"));
        button->setFixedSize(24, 22);
        connect(button, &QToolButton::clicked, this, &TRequestEditor::varietiesClicked);
    } else if (row.flags & MoreCrops) {
        button->setObjectName(QStringLiteral("ButtonPorost"));
        button->setText(QStringLiteral("4. - 10."));
        button->setToolTip(QStringLiteral("Zpřístupní další uznání porostů ( 4. - 10. )"));
        // The "4. - 10." button sits beside ROZ_P3, which takes the focus itself, so it is not in
        // the focus order and stays out of Tab.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, &TRequestEditor::moreCropsClicked);
    } else {
        delete button;
        return nullptr;
    }
    // m_buttons holds only the buttons that can stand in for a NoFocus field in SetFocusOrder.
    if (!(row.flags & SavedTexts)) m_buttons.insert(field, button);
    return button;
}

// Example: the commands take places 31 to 35 and the table's rows take 0 to 30 and 36 to 39, so
// the order runs through 40 places without gaps.
void TRequestEditor::SetFocusOrder(const QList<QWidget*>& commands) {
    Q_ASSERT(commands.size() == kCommandCount);
    // The std::map keeps places sorted, so the order follows the place numbers, not the table
    // order.
    std::map<int, QWidget*> places;
    for (int i = 0; i < commands.size(); ++i)
        places[kFirstCommandFocus + i] = commands[i];
    for (const TRequestField& row : requestFields()) {
        if (row.focus < 0) continue;
        // A field that never takes the focus gives its place to its button.
        QWidget* control = m_controls.value(str(row.field));
        // DRUH is read-only with NoFocus, so its place 36 goes to its "<" button.
        QWidget* target = control->focusPolicy() == Qt::NoFocus ? m_buttons.value(str(row.field)) : control;
        // Each place may be claimed only once, and a NoFocus field must have a button.
        Q_ASSERT(target && !places.count(row.focus));
        places[row.focus] = target;
    }
    m_focusOrder.clear();
    for (const auto& [place, widget] : places)
        m_focusOrder << widget;
    for (QToolButton* button : m_textButtons)
        m_focusOrder << button;
    // Buttons in the order, including the window's commands and the "<" button, are made reachable
    // by Tab.
    for (QWidget* w : m_focusOrder)
        if (qobject_cast<QAbstractButton*>(w)) w->setFocusPolicy(Qt::StrongFocus);
    // Chaining each consecutive pair fixes the whole Tab sequence.
    for (int i = 1; i < m_focusOrder.size(); ++i)
        setTabOrder(m_focusOrder[i - 1], m_focusOrder[i]);
}

// Registration has two parts: the event filter, and membership in m_enterAsTab, which eventFilter
// checks.
void TRequestEditor::bindEnterAsTab(QWidget* control) {
    control->installEventFilter(this);
    m_enterAsTab << control;
}

bool TRequestEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, which the mask ignores. Any other modifier,
        // such as Shift, leaves the key alone.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && m_enterAsTab.contains(widget)) {
                // A list whose drop-down is open takes Enter as the choice of its item.
                auto* box = qobject_cast<QComboBox*>(widget);
                // For an editable list the watched widget is its line edit, whose parent is the
                // box.
                if (!box && widget->parentWidget()) box = qobject_cast<QComboBox*>(widget->parentWidget());
                // Returning false lets the open drop-down take the key.
                if (box && box->view() && box->view()->isVisible()) return false;
                // Moves the focus as Tab would, and consumes the key.
                focusNextPrevChild(true);
                return true;
            }
        }
    }
    // Every other event goes on to QWidget's own filter.
    return QWidget::eventFilter(watched, event);
}

} // namespace kvor
