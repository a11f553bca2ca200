#pragma once
// What the two request form layouts share: the report bound to the request table, the company
// identity read from the settings file when the layout is created, and the band hook steps that
// both forms run (the value rules with the form's own column). The elements the hooks change are
// found once, when the layout is made: a layout that lacks one does not get made at all.
#include "print/ValueRules.h"
#include "report/ReportModel.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kvor {

class TDataSet;

class TRequestLayout {
public:
    virtual ~TRequestLayout();
    TRequestLayout(const TRequestLayout&) = delete;
    TRequestLayout& operator=(const TRequestLayout&) = delete;

    TReport QuickRep1;

protected:
    // request: the request table (zadost.dbf); iniFile: the settings file with section "TFmozno".
    TRequestLayout(TDataSet& request, QString iniFile, TLayoutColumn column);

    // Finds the elements the shared steps change, once the form's bands are built and before
    // FormCreate; identityNotPrinted names the company identity texts the form has no place for.
    // Raises EReportError for an element the layout lacks or holds as another kind.
    void bindElements(std::initializer_list<const char*> identityNotPrinted = {});

    // Copies the company identity of the settings file into the captions of laNAZEV, laSIDLO,
    // ... for the keys the form prints; a missing file or key prints as an empty text.
    void FormCreate();
    // The steps of QRBand1BeforePrint that both forms run, in their order.
    void applyRequestRules();
    // The field's text, number or date in the current request.
    QString text(const char* field) const;
    double number(const char* field) const;
    QDate date(const char* field) const;
    // A print hook that prints the sampling date only from the limit on (rule 9).
    TReportText::PrintHook samplingDateHook(QDate limit) const;
    // A print hook that prints the second packaging count only when it is not 0 (rule 8).
    TReportText::PrintHook secondCountHook() const;

    TDataSet& m_request;
    const QString m_iniFile;
    const TLayoutColumn m_column;

    TReportLabel* QRLabelPartie = nullptr;
    TReportLabel* QRLabelKat = nullptr;

private:
    // The label of a company identity text, or null when the form does not print it.
    TReportLabel* identityLabel(const char* name) const;

    std::vector<QString> m_identityNotPrinted;
    TReportLabel* QRLabel13 = nullptr;
    TReportLabel* QRLabelUKZUZ = nullptr;
    TReportLabel* QRLabel33 = nullptr;
    TReportLabel* QRLabelCZP = nullptr;
    TReportLabel* QRLabel36 = nullptr;
    // Only on the request form; null on the potato form.
    TReportLabel* QRLabelVZ = nullptr;
    TReportLabel* QRLabelNizsi = nullptr;
    TReportLabel* QRLabelHH = nullptr;
    // The gross weight's caption, value and unit: printed only for a gross weight.
    std::vector<TReportElement*> m_grossWeight;
    TReportImage* QRImageCK = nullptr;
};

// The maker's credit line at the foot of every layout: "Kvor Pro" and the program version.
QString makersCreditLine();

} // namespace kvor
