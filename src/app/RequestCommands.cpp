// The main window's commands on the request: saving it locally and on the server, printing its
// form and its sample labels, clearing it, taking a variety, the saved texts, the settings, the
// code lists, the history windows, and the rules that run when the user leaves a field.
#include "app/AppWindows.h"
#include "app/RequestEditor.h"
#include "app/RequestRecord.h"
#include "app/RequestRules.h"
#include "app/SavedTexts.h"
#include "app/SendState.h"
#include "app/mozno.h"
#include "app/porost2.h"
#include "app/utexty.h"
#include "app/zahla.h"
#include "history/histo.h"
#include "platform/Clock.h"
#include "platform/ProfileFile.h"
#include "print/LabelJob.h"
#include "print/PrintJob.h"
#include "print/stit.h"
#include "print/tiskformS.h"
#include "report/ReportPreview.h"
#include "server/CodeLists.h"
#include "server/CompanyLookup.h"
#include "server/ExportQueue.h"
#include "server/ServerLink.h"
#include "server/Submission.h"
#include "tablestore/DsMemTable.h"
#include "widgets/DBControls.h"
#include "widgets/ErrorBox.h"
#include "widgets/MessageBox.h"
#include "widgets/ppracuji.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <cmath>
#include <optional>

namespace kvor {

namespace {

const QString kOfflineCodeLists =
    QStringLiteral("Není připojení k internetu.\rNelze aktualizovat číselníky.");
const QString kOfflineSubmission = QStringLiteral("Není připojení k internetu.\rŽádost nebyla uložena.");
const QString kOfflineExport = QStringLiteral(
    "Není připojení k internetu.\rŽádost uložena pro odeslání při příštím připojení k internetu.");
const QString kWorkingCodeLists = QStringLiteral("Aktualizuji číselníky");
const QString kAskClear = QStringLiteral("Opravdu vymazat vše na této žádosti?");
// Beside the text above, what the clerk needs to know about a request that never reached the server.
const QString kAskClearUnsent =
    QStringLiteral("Tato žádost nebyla odeslána na server: po vymazání už nebude nikde uložena.\r") +
    kAskClear;
const QString kOk = QStringLiteral("OK");

} // namespace

// ---------------------------------------------------------------------------------------------
// Saving

void TForm1::ZapsatClick() {
    runGuarded(
        [this] {
            if (!requestEdited()) Dbf5->Edit();
            // Whatever fails before the post leaves the request being edited: it must stay possible
            // to save it again rather than only to drop it, and the id goes back to what it was, so
            // that the save that succeeds raises it once, not once per attempt.
            std::optional<QVariant> idBefore;
            auto unsaved = qScopeGuard([&]() noexcept {
                try {
                    if (requestEdited() && idBefore)
                        Dbf5->FieldByName(QStringLiteral("id"))->SetValue(*idBefore);
                } catch (...) {
                    // The failure that brought us here is the one the user is told about.
                }
            });
            auto field = [this](const char* name) { return Dbf5->FieldByName(QString::fromLatin1(name)); };
            field("STREDISKO")->SetAsString(m_identity.centre);
            field("DPODNIK")->SetAsString(m_identity.applicantNumber);
            const QDate datum = field("DATUM")->IsNull() ? QDate() : field("DATUM")->AsDateTime().date();
            if (fixRequestDate(datum) != datum)
                field("DATUM")->SetAsDateTime(QDateTime(fixRequestDate(datum), QTime()));
            const QString key = requestKey(field("PARTIECELA")->AsString(), field("ZADOST_O")->AsString());
            idBefore = field("id")->Value();
            qint64 id = std::llround(field("id")->AsFloat());
            if (m_loadedRequestKey != key) {
                ++id;
                field("id")->SetAsFloat(double(id));
            }
            field("id_trivan")->SetAsString(requestNumber(m_identity.ico, id));
            Dbf5->Post();
            unsaved.dismiss();
            m_loadedRequestKey = key;
            // Saved locally: it can be printed whether the sending works or not. Until the server
            // has it, it counts as unsent, whatever stops the sending.
            m_sendState->MarkUnsent(field("id_trivan")->AsString());
            zapsatServerHalf();
        },
        this);
}

void TForm1::zapsatServerHalf() {
    const TSubmitOutcome outcome = [&] {
        BusyCursor busy;
        return odesliZadost(*m_link, *Dbf5, m_identity.ico, m_idFirma, m_folder.path());
    }();
    if (!outcome.Online) {
        m_ask->Ask(kOfflineSubmission, TMsgIcon::Warning, {kOk});
        return;
    }
    m_sendState->MarkSent();
}

void TForm1::ZpetClick() {
    runGuarded(
        [this] {
            if (Dbf5->Active()) Dbf5->Cancel();
        },
        this);
}

void TForm1::newRequestRecord() {
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    Dbf5->Append();
    auto field = [this](const char* name) { return Dbf5->FieldByName(QString::fromLatin1(name)); };
    field("id")->SetAsFloat(double(random.bounded(100000000u)));
    field("ZADOST_O")->SetAsString(QStringLiteral("U"));
    field("PODNIK")->SetAsString(m_identity.applicantNumber);
    field("ROK")->SetAsString(QString::number(sys::today().year()));
    field("STREDISKO")->SetAsString(m_identity.centre);
    field("MJ")->SetAsString(QStringLiteral("kg"));
    field("DATUM")->SetAsDateTime(QDateTime(sys::today(), QTime()));
    field("DPODNIK")->SetAsString(m_identity.applicantNumber);
}

void TForm1::SmazatClick() {
    if (m_ask->Ask(m_sendState->Unsent() ? kAskClearUnsent : kAskClear, TMsgIcon::Question,
                   {kOk, QStringLiteral("Zpět")}) != 1)
        return;
    runGuarded(
        [this] {
            m_loadedRequestKey.clear();
            if (requestEdited()) Dbf5->Post();
            // A request table that did not open at start (held by another copy, damaged) says why
            // here, rather than as the closed table's "Invalid handle" of Pack.
            if (!Dbf5->Active()) Dbf5->Open();
            Dbf5->Zap();
            Dbf5->Pack();
            Dbf5->Close();
            Dbf5->Open();
            // The request is gone; the new one has not been saved, so nothing waits for the server.
            m_sendState->MarkSent();
            newRequestRecord();
            Dbf5->Post();
            Dbf5->Edit();
            if (QWidget* rok = FieldControl(QStringLiteral("ROK"))) rok->setFocus();
        },
        this);
}

// ---------------------------------------------------------------------------------------------
// Printing

void TForm1::TiskZado() {
    // 1. The partner office of POOT; no address list means no partner.
    const QString office = Dbf5->FieldByName(QStringLiteral("POOT"))->AsString();
    m_partnerIco = QFileInfo::exists(DbfAd->TablePath()) ? partnerIcoFor(*DbfAd, office) : QString();
    // 2. A partner office gets a copy through the export queue.
    if (!m_partnerIco.isEmpty()) {
        queueForExport(*Dbf5, *DbfEx);
        const TExportOutcome outcome = [&] {
            BusyCursor busy;
            return udelejData(*m_link, *DbfEx, {m_identity.ico, m_identity.name, m_partnerIco},
                              m_folder.path());
        }();
        if (!outcome.Online) m_ask->Ask(kOfflineExport, TMsgIcon::Warning, {kOk});
        // Copies that wait for their office are told of once, not at every print while they wait.
        if (outcome.Online && outcome.Notice != m_exportWaitingNotice) {
            m_exportWaitingNotice = outcome.Notice;
            if (!outcome.Notice.isEmpty()) m_ask->Ask(outcome.Notice, TMsgIcon::Warning, {kOk});
        }
    }
    // 3. The layout by species; a species code that is no whole number stops here, before any layout.
    if (speciesCode(Dbf5->FieldByName(QStringLiteral("DRUH"))->AsString()) != kPotatoSpecies)
        QCoreApplication::processEvents();
    const std::unique_ptr<TRequestLayout> layout = createRequestLayout(*Dbf5, m_folder.settingsFile());
    previewReport(layout->QuickRep1, this);
}

void TForm1::TiskClick() {
    runGuarded([this] { TiskZado(); }, this);
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void TForm1::StitekClick() {
    // The label dialog, the slot table rebuilt, the label sheet in the preview.
    runGuarded(
        [this] {
            int count = 0, start = 0;
            {
                TFstit dialog(m_folder.settingsFile(), this);
                if (execDialog(dialog) != QDialog::Accepted) return;
                count = dialog.labelCount();
                start = dialog.startSlot();
            }
            const auto close = qScopeGuard([this] { Dbf2st->Close(); });
            {
                BusyCursor busy;
                fillSlotTable(*Dbf2st, *Dbf5, count, start);
            }
            TTiskForS layout(*Dbf2st, m_folder.settingsFile());
            previewReport(layout.QuickRep1, this);
        },
        this);
}

// ---------------------------------------------------------------------------------------------
// Leaving a field

void TForm1::leaveField(TExitRule rule) {
    switch (rule) {
    case TExitRule::LotNumber:
        EditDILExit();
        break;
    case TExitRule::SamplingDate:
        DBDateEdit1Exit();
        break;
    case TExitRule::Quantity:
        mnozstviExit();
        break;
    case TExitRule::None:
        break;
    }
}

void TForm1::EditDILExit() {
    if (!Dbf5->Active() || Dbf5->IsEmpty()) return;
    auto field = [this](const char* name) { return Dbf5->FieldByName(QString::fromLatin1(name)); };
    const LotNumbers lot = deriveLotNumbers(field("ROK")->AsString(), field("PODNIK")->AsString(),
                                            field("PRIHLASKA")->AsString(), field("DIL")->AsString());
    field("PRIHLASKA")->SetAsString(lot.prihlaska);
    field("DIL")->SetAsString(lot.dil);
    if (lot.derived) {
        field("PARTIECELA")->SetAsString(lot.partiecela);
        field("PARTIE")->SetAsString(lot.partie);
    }
}

void TForm1::DBDateEdit1Exit() {
    if (!Dbf5->Active() || Dbf5->IsEmpty()) return;
    TField* odber = Dbf5->FieldByName(QStringLiteral("DATUMODBER"));
    const QDate date = odber->IsNull() ? QDate() : odber->AsDateTime().date();
    const QDate fixed = fixSamplingDate(date);
    if (fixed != date) odber->SetAsDateTime(QDateTime(fixed, QTime()));
}

void TForm1::mnozstviExit() {
    if (!Dbf5->Active() || Dbf5->IsEmpty()) return;
    if (remainingFollowsQuantity(Dbf5->FieldByName(QStringLiteral("ULC"))->AsString()))
        Dbf5->FieldByName(QStringLiteral("ZBYVA"))
            ->SetValue(Dbf5->FieldByName(QStringLiteral("MNOZSTVI"))->Value());
}

// ---------------------------------------------------------------------------------------------
// The variety list and the dialogs

void TForm1::PrevzitClick() {
    runGuarded(
        [this] {
            Dbf5->Edit();
            const bool hasRow = DsMemTable33->Active() && !DsMemTable33->IsEmpty();
            auto copy = [&](const char* from, const char* to) {
                TField* target = Dbf5->FieldByName(QString::fromLatin1(to));
                TField* source = hasRow ? DsMemTable33->FindField(QString::fromLatin1(from)) : nullptr;
                target->SetAsString(cutToWidth(source ? source->AsString() : QString(), target->Size()));
            };
            copy("druh", "DRUH");
            copy("odruda", "ODRUDA");
            copy("naz_dru", "NAZ_DRU");
            copy("naz_odru", "NAZ_ODRU");
        },
        this);
    PanelZpetClick();
}

void TForm1::Porost2Click() {
    TFporost2 dialog(m_request, this);
    execDialog(dialog);
}

void TForm1::UlozTexty(const QString& fieldName) {
    const QString path = m_folder.file(savedTextFileName(fieldName));
    TftextUloz window(this);
    window.SetTexts(loadSavedTexts(path));
    const int result = execDialog(window);
    // The list is kept however the window closed, even when the field cannot take the text.
    std::exception_ptr failure;
    QString text;
    if (result == QDialog::Accepted && window.SelectedText(&text)) {
        try {
            TField* field = Dbf5->FieldByName(fieldName);
            field->SetAsString(cutToWidth(text, field->Size()));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    storeSavedTexts(path, window.Texts());
    if (failure) std::rethrow_exception(failure);
}

void TForm1::Nastavenprogramu1Click() {
    runGuarded(
        [this] {
            TIniFile ini(m_folder.settingsFile());
            {
                TFmozno window(this);
                window.LoadFrom(ini);
                execDialog(window);
                window.StoreTo(ini);
            }
            readIdentity();
        },
        this);
    runGuarded([this] { test_firma(); }, this);
}

// ---------------------------------------------------------------------------------------------
// The server: code lists, the workstation, the history windows

void TForm1::aDBF(bool startupMode) {
    std::unique_ptr<TWorkingWindow> working;
    TCodeListHooks hooks;
    hooks.RebuildStarted = [&] { working = std::make_unique<TWorkingWindow>(kWorkingCodeLists, this); };
    hooks.RebuildFinished = [&] { working.reset(); };
    TCodeListOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome = kvor::aDBF(*m_link, m_tables.Database().DatabaseName(), *DsMemTable33, startupMode,
                             m_folder.settingsFile(), hooks);
    } catch (...) {
        // A rebuild or a reload of the local lists failed; the connection attempt says whether
        // the server was reached, and its answer comes first.
        failure = std::current_exception();
        outcome.Online = m_link->Online();
    }
    working.reset();
    if (!outcome.Online) {
        closeSplash();
        m_historyMenu->setEnabled(false);
        m_ask->Ask(kOfflineCodeLists, TMsgIcon::Warning, {kOk});
    }
    QCoreApplication::processEvents();
    if (!failure) {
        NactiObalMoridlo();
        return;
    }
    // The lists that are there are offered even when the refresh failed; its failure is shown after.
    runGuarded([this] { NactiObalMoridlo(); }, this);
    std::rethrow_exception(failure);
}

void TForm1::NactiObalMoridlo() {
    auto* poot = static_cast<TDBComboBox*>(FieldControl(QStringLiteral("POOT")));
    QStringList offices;
    if (QFileInfo::exists(DbfAd->TablePath())) {
        DbfAd->Open();
        // Held exclusively: a list that cannot be read must not keep the file from the rebuild
        // and the print job.
        const auto close = qScopeGuard([this] { DbfAd->Close(); });
        for (DbfAd->First(); !DbfAd->Eof(); DbfAd->Next())
            offices << DbfAd->FieldByName(QStringLiteral("adresa"))->AsString();
    }
    // The list is rebuilt under the field's own value, which must not change with it.
    const QSignalBlocker blocker(poot);
    const QString shown = poot->currentText();
    poot->clear();
    poot->addItems(offices);
    poot->setEditText(shown);
    poot->setMaxVisibleItems(std::max<int>(1, offices.size()));
    const bool noVarieties = !DsMemTable33->Active() || DsMemTable33->IsEmpty();
    m_listsMissing->setVisible(noVarieties || offices.isEmpty());
}

void TForm1::test_firma() {
    const TWorkstation workstation{m_identity.ico, m_identity.name, m_identity.centre, m_computerUser,
                                   m_computerName};
    kvor::test_firma(*m_link, workstation, m_idFirma);
    QCoreApplication::processEvents();
}

void TForm1::Aktualizace1Click() {
    runGuarded([this] { aDBF(false); }, this);
}

void TForm1::HistorieClick(THistoryVariant variant) {
    // The window runs its statements on the connection as the last operation left it.
    const THistoryContext context{&m_link->ZConnection1, m_identity.ico, m_idFirma, m_folder.path()};
    THistoryWindow window(historyKind(variant), context, this);
    window.LabelCSO->setText(m_identity.centre);
    execDialog(window);
}

} // namespace kvor
