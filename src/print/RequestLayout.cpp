/*
 * Shared base of the request form layouts. The constructor binds the report to the request table,
 * an A4 page and a default font. A derived form builds its bands and then calls bindElements,
 * which finds every element the shared steps change or raises an error. FormCreate then fills the
 * company identity labels from the settings file, and applyRequestRules sets the per-request
 * captions, visibility and barcode each time the band prints. The identity is driven by a table of
 * element names and member pointers, so adding a text means adding one row.
 */
#include "print/RequestLayout.h"

#include "platform/CompanyIdentity.h"
#include "platform/ProfileFile.h"
#include "platform/SystemInfo.h"
#include "print/Barcode.h"
#include "tablestore/DsDataSet.h"

#include <algorithm>

namespace kvor {

namespace {

// Element and the value of the company identity it prints.
struct IdentityRow {
    const char* element;
    // A pointer to a member of the identity, read as identity.*value.
    QString TCompanyIdentity::*value;
};

using I = TCompanyIdentity;
const IdentityRow identityRows[] = {
    {"laNAZEV", &I::name},    {"laSIDLO", &I::seat}, {"laULICECISLO", &I::street},
    {"laPSC", &I::postcode},  {"laPOSTA", &I::post}, {"laICO", &I::ico},
    {"laTELEFON", &I::phone}, {"laFAX", &I::fax},    {"laEmail", &I::email},
};

} // namespace

QString makersCreditLine() {
    return QStringLiteral("Kvor Pro %1").arg(sys::programVersion());
}

TRequestLayout::TRequestLayout(TDataSet& request, QString iniFile, TLayoutColumn column)
    : m_request(request), m_iniFile(std::move(iniFile)), m_column(column) {
    // The table is held by reference, so it must outlive the layout and its report.
    QuickRep1.DataSet = &m_request;
    QuickRep1.Page = TPageSetup::a4(10, 10, 0, 0);
    QuickRep1.DefaultFont = TReportFont{QStringLiteral("Arial CE"), 10};
}

TRequestLayout::~TRequestLayout() = default;

void TRequestLayout::FormCreate() {
    // The settings file is read anew on each call.
    const TCompanyIdentity identity = TCompanyIdentity::read(TIniFile(m_iniFile));
    for (const IdentityRow& row : identityRows) {
        // Names listed in identityNotPrinted get no label, so the form does not ask for them.
        if (TReportLabel* label = identityLabel(row.element)) label->Caption = identity.*row.value;
    }
    // Relies on bindElements having run; before that the pointer is null.
    QRLabel36->Caption = makersCreditLine();
}

void TRequestLayout::bindElements(std::initializer_list<const char*> identityNotPrinted) {
    const auto label = [this](const char* name) {
        return &QuickRep1.element<TReportLabel>(QString::fromLatin1(name));
    };
    for (const char* name : identityNotPrinted) {
        const QString element = QString::fromLatin1(name);
        // A name declared not printed must really be absent, so the list cannot hide an element
        // the form does print.
        if (QuickRep1.find(element))
            throw EReportError(QStringLiteral("Sestava tiskne prvek %1, který nemá tisknout.").arg(element));
        m_identityNotPrinted.push_back(element);
    }
    QRLabelPartie = label("QRLabelPartie");
    QRLabel13 = label("QRLabel13");
    QRLabelKat = label("QRLabelKat");
    QRLabelUKZUZ = label("QRLabelUKZUZ");
    QRLabel33 = label("QRLabel33");
    QRLabelCZP = label("QRLabelCZP");
    QRLabel36 = label("QRLabel36");
    // These three exist only on the request form; the same condition in applyRequestRules keeps
    // the null pointers of other forms unused.
    if (m_column == TLayoutColumn::RequestForm) {
        QRLabelVZ = label("QRLabelVZ");
        QRLabelNizsi = label("QRLabelNizsi");
        QRLabelHH = label("QRLabelHH");
    }
    // The caption, value and unit are kept together, so one rule shows or hides all three.
    m_grossWeight = {label("QRLabelBrutto"), &QuickRep1.element<TReportDBText>(QStringLiteral("QRDBText43")),
                     &QuickRep1.element<TReportDBText>(QStringLiteral("QRDBText44"))};
    QRImageCK = &QuickRep1.element<TReportImage>(QStringLiteral("QRImageCK"));
}

TReportLabel* TRequestLayout::identityLabel(const char* name) const {
    const QString element = QString::fromLatin1(name);
    // A linear search; the list holds only the few names a form leaves out.
    if (std::ranges::find(m_identityNotPrinted, element) != m_identityNotPrinted.end()) return nullptr;
    return &QuickRep1.element<TReportLabel>(element);
}

QString TRequestLayout::text(const char* field) const {
    return m_request.FieldByName(QString::fromLatin1(field))->AsString();
}

double TRequestLayout::number(const char* field) const {
    return m_request.FieldByName(QString::fromLatin1(field))->AsFloat();
}

QDate TRequestLayout::date(const char* field) const {
    TField* f = m_request.FieldByName(QString::fromLatin1(field));
    // A null field gives an invalid date, not a date taken from an empty value.
    return f->IsNull() ? QDate() : f->AsDateTime().date();
}

TReportText::PrintHook TRequestLayout::samplingDateHook(QDate limit) const {
    // The hook captures this, so it must not outlive the layout. It reads the current record when
    // the element prints, and clearing the value prints nothing.
    return [this, limit](TReportText&, QString& value) {
        if (!samplingDatePrints(date("DATUMODBER"), limit)) value.clear();
    };
}

TReportText::PrintHook TRequestLayout::secondCountHook() const {
    return [this](TReportText&, QString& value) {
        // Reads POCET2 of the record being printed at that moment.
        if (!roundsToNonZero(number("POCET2"))) value.clear();
    };
}

void TRequestLayout::applyRequestRules() {
    QRLabelPartie->Caption = printedLotNumber(text("PARTIECELA"));
    QRLabel13->Caption = purposeText(text("ZADOST_O"), m_column);
    QRLabelKat->Caption = categoryText(text("STUPEN"), m_column);
    QRLabelUKZUZ->Caption = text("POOT");
    // Set anew on every band, whatever the element's own size.
    QRLabelUKZUZ->Font.Size = 9;
    QRLabel33->Caption = labelTypeText(text("TYP_NA"));
    if (m_column == TLayoutColumn::RequestForm) {
        QRLabelVZ->Caption = yesNoText(text("VEGET"));
        QRLabelNizsi->Caption = yesNoText(text("UZNA_NIZSI"));
        QRLabelHH->Caption = yesNoText(text("OPAKHH"));
    }
    QRLabelCZP->Caption = lotOriginLine(text("CZP"), text("ZAHRPARTIE"));
    const bool brutto = roundsToNonZero(number("BRUTTO"));
    // Enabled is set in both directions, so a record without a gross weight hides what the
    // previous record showed.
    for (TReportElement* element : m_grossWeight)
        element->Enabled = brutto;
    // The barcode of the current record's id_trivan is drawn into the image's picture each time
    // the band prints.
    MakeBarcodePicture(text("id_trivan"), QRImageCK->Picture, 30, false, QString());
}

} // namespace kvor
