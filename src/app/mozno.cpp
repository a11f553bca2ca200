/*
 * Builds the company identity settings dialog, with twelve line edits (one per identity key) and
 * an OK button that accepts. The kFields table maps each key's position to the member pointer of
 * its edit, so Fields, Identity and SetIdentity walk keys and edits in step, by index. Each edit
 * keeps its typing limit in a dynamic property, and setWholeText and fitLengthLimit raise the
 * edit's own maximum length to cover longer stored text. LoadFrom passes the fields' current
 * values into the read, and StoreTo writes every field back.
 */
#include "app/mozno.h"

#include "app/AppWindows.h"
#include "app/WindowSizes.h"
#include "platform/CompanyIdentity.h"
#include "platform/ProfileFile.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kvor {

namespace {

// The longest text a field without a limit of its own takes from typing.
constexpr int kUnlimited = 32767;
// The property name under which makeField stores each edit's typing limit. fitLengthLimit and
// setWholeText read it back.
const char* const kLimitProperty = "kvorTypingLimit";

// A field's limit holds for typing only. A stored value longer than the field is shown and
// written back whole: the edit's own length limit is never below the text it holds, and it falls
// back towards the field's limit as the user shortens the text, so typing cannot lengthen it.
void fitLengthLimit(QLineEdit* edit) {
    // Example: a limit of 10 and a stored text of 14 characters. After the user deletes two, the
    // maximum becomes max(10, 12) = 12, so no character can be added until the text is below 10.
    edit->setMaxLength(std::max<int>(edit->property(kLimitProperty).toInt(), int(edit->text().size())));
}

// The limit is set before the text because setText cuts text down to the current maximum length.
// In this order, a long stored value arrives whole.
void setWholeText(QLineEdit* edit, const QString& text) {
    edit->setMaxLength(std::max<int>(edit->property(kLimitProperty).toInt(), int(text.size())));
    edit->setText(text);
}

// A maxLength of zero or below means the field has no limit of its own and gets kUnlimited. The
// connection uses textEdited, which fires only on the user's edits, so setWholeText's own setText
// does not run fitLengthLimit.
QLineEdit* makeField(QWidget* parent, const char* name, int maxLength, const QString& initial) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty(kLimitProperty, maxLength > 0 ? maxLength : kUnlimited);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { fitLengthLimit(edit); });
    setWholeText(edit, initial);
    return edit;
}

// The fields in the order of the identity's keys.
QLineEdit* TFmozno::*const kFields[] = {
    &TFmozno::Editpodnik, &TFmozno::EditCSO,     &TFmozno::EditICO,   &TFmozno::EditDIC,
    &TFmozno::Editnazev,  &TFmozno::Editsidlo,   &TFmozno::Editulice, &TFmozno::EditPSC,
    &TFmozno::Editposta,  &TFmozno::EditTelefon, &TFmozno::EditFax,   &TFmozno::EditEmail,
};
// The constructor, Identity and SetIdentity index keys() and kFields by the same position, so both
// must hold the same twelve entries in the same order.
static_assert(std::size(kFields) == 12);

} // namespace

TFmozno::TFmozno(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fmozno"));
    setWindowTitle(QStringLiteral("Trivan05 - žádosti - servis"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    // The size comes from the shared window sizes, not from the layout.
    setFixedSize(win::kSettingsWidth, win::kSettingsHeight);

    auto* group = new QGroupBox(QStringLiteral("Identifikace žadatele"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // One field per key of the identity, named by it, with its typing limit and initial text.
    const TCompanyIdentity initial = TCompanyIdentity::initial();
    // Creates the edits in key order. Every member from Editpodnik to EditEmail is null until this
    // loop sets it, and the layout code below uses all of them.
    for (std::size_t i = 0; i < TCompanyIdentity::keys().size(); ++i) {
        const TCompanyIdentity::Key& k = TCompanyIdentity::keys()[i];
        this->*kFields[i] = makeField(group, k.field, k.typingLimit, initial.*k.value);
    }

    // Short codes get short fields so that each pair reads as one row.
    for (QLineEdit* e : {Editpodnik, EditCSO})
        e->setFixedWidth(60);
    for (QLineEdit* e : {EditICO, EditDIC})
        e->setFixedWidth(100);
    EditPSC->setFixedWidth(70);

    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    auto label = [&](const QString& text, int row, int column) {
        auto* l = new QLabel(text, group);
        grid->addWidget(l, row, column);
        return l;
    };
    // pair puts two edits on one grid row. With a label between them, the right edit keeps its own
    // width after a stretch. Without a label, the right edit takes the remaining width.
    auto pair = [&](QLineEdit* left, QLineEdit* right, int row, bool rightLabelled,
                    const QString& rightText) {
        auto* box = new QHBoxLayout;
        box->setSpacing(6);
        box->addWidget(left);
        if (rightLabelled) {
            box->addStretch(1);
            box->addWidget(new QLabel(rightText, group));
            box->addWidget(right);
        } else {
            box->addWidget(right, 1);
        }
        grid->addLayout(box, row, 1);
    };
    label(QStringLiteral("Číslo žadatele"), 0, 0);
    pair(Editpodnik, EditCSO, 0, true, QStringLiteral("ČSO"));
    label(QStringLiteral("IČO"), 1, 0);
    pair(EditICO, EditDIC, 1, true, QStringLiteral("DIČ"));
    label(QStringLiteral("Název podniku"), 2, 0);
    grid->addWidget(Editnazev, 2, 1);
    label(QStringLiteral("Sídlo"), 3, 0);
    grid->addWidget(Editsidlo, 3, 1);
    label(QStringLiteral("Ulice a číslo"), 4, 0);
    grid->addWidget(Editulice, 4, 1);
    label(QStringLiteral("PSČ, pošta"), 5, 0);
    pair(EditPSC, Editposta, 5, false, QString());
    label(QStringLiteral("Telefon, fax"), 6, 0);
    pair(EditTelefon, EditFax, 6, false, QString());
    label(QStringLiteral("Email"), 7, 0);
    grid->addWidget(EditEmail, 7, 1);
    grid->setColumnStretch(1, 1);

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonOK->setCursor(Qt::PointingHandCursor);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Tab runs through the first code, the other fields, and the second code (EditCSO) last, then
    // to OK. This order differs from the key order used for storing.
    QWidget* previous = Editpodnik;
    for (QWidget* next :
         std::initializer_list<QWidget*>{EditICO, EditDIC, Editnazev, Editsidlo, Editulice, EditPSC,
                                         Editposta, EditTelefon, EditFax, EditEmail, EditCSO, ButtonOK}) {
        setTabOrder(previous, next);
        previous = next;
    }
    Editpodnik->setFocus();
}

// The list is rebuilt from kFields on every call, so its order is always the key order that
// Identity and SetIdentity rely on.
QList<QLineEdit*> TFmozno::Fields() const {
    QList<QLineEdit*> fields;
    for (QLineEdit* TFmozno::*field : kFields)
        fields << this->*field;
    return fields;
}

// Centres the dialog on every showing, not only the first.
void TFmozno::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centerOnScreen(this);
}

// Copies each field's text into the identity member that the key at the same index points to.
TCompanyIdentity TFmozno::Identity() const {
    TCompanyIdentity identity;
    const QList<QLineEdit*> fields = Fields();
    for (qsizetype i = 0; i < fields.size(); ++i)
        identity.*TCompanyIdentity::keys()[i].value = fields[i]->text();
    return identity;
}

// Uses setWholeText, so a stored value longer than a field's typing limit is shown without being
// cut.
void TFmozno::SetIdentity(const TCompanyIdentity& identity) {
    const QList<QLineEdit*> fields = Fields();
    for (qsizetype i = 0; i < fields.size(); ++i)
        setWholeText(fields[i], identity.*TCompanyIdentity::keys()[i].value);
}

void TFmozno::LoadFrom(const TIniFile& ini) {
    SetIdentity(TCompanyIdentity::read(ini, Identity()));
}

// Writes the identity as the fields hold it, including text longer than a typing limit.
void TFmozno::StoreTo(TIniFile& ini) const {
    Identity().store(ini);
}

} // namespace kvor
