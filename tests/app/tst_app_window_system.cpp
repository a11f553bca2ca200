// What the window system receives from the program's windows: run on the xcb platform in a
// virtual X server under openbox, with every title read back from the X server by xprop, the
// stacking and focus read from the window manager, and windows captured by xwd.
#include "AppFixture.h"
#include "support/XWindows.h"

#include "app/mozno.h"
#include "app/porost2.h"
#include "app/utexty.h"
#include "report/ReportPreview.h"
#include "splash/StartDialogSem.h"
#include "update/UpdateRun.h"
#include "widgets/ppracuji.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace kvor;
using namespace kvor::testing;

namespace {

// The title a window manager shows: _NET_WM_NAME of the native window, as xprop reads it.
QString shownTitle(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window)) return QStringLiteral("<not exposed>");
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return QStringLiteral("<xprop failed: %1>").arg(QString::fromLocal8Bit(xprop.readAllStandardError()));
    // _NET_WM_NAME = "Trivan05"; an empty value has nothing after the equals sign.
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype eq = line.indexOf(QLatin1String(" = "));
    if (eq < 0) return line.endsWith(u'=') ? QString() : QStringLiteral("<%1>").arg(line);
    QString value = line.mid(eq + 3).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

using Titles = QList<QPair<QString, QString>>;

} // namespace

class TestAppWindowSystem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void titlesAsGiven();
    void startupQuestionAboveSplash();
    void previewFitsTheScreen();
    void nestedDialogsDrawn_data();
    void nestedDialogsDrawn();
};

void TestAppWindowSystem::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    setUpApplication();
}

void TestAppWindowSystem::titlesAsGiven() {
    AppFolder folder;
    folder.writeIdentity(kDeadPort);
    folder.writeRequests(QStringLiteral("zadost.dbf"),
                         {{{QStringLiteral("ROK"), QStringLiteral("2012")},
                           {QStringLiteral("id_trivan"), QStringLiteral("123456783300000500")}}});
    Seams seams;
    Titles shown;
    seams.dialogAnswer = [&](QDialog& d) {
        shown << qMakePair(QString::fromLatin1(d.metaObject()->className()), shownTitle(&d));
        d.reject();
        return int(QDialog::Rejected);
    };
    auto form = startForm();
    QVERIFY(form);
    shown << qMakePair(QStringLiteral("kvor::TForm1"), shownTitle(form.get()));
    part<QAction>(*form, "Nastavenprogramu1")->trigger();
    form->UlozTexty(QStringLiteral("UZ1"));
    form->Porost2Click();
    {
        TMessageBoxWindow box({QStringLiteral("Trivan05"),
                               QStringLiteral("Není vybrán text."),
                               TMsgIcon::Warning,
                               {QStringLiteral("OK")}},
                              form.get());
        box.show();
        shown << qMakePair(QStringLiteral("kvor::TMessageBoxWindow"), shownTitle(&box));
    }
    {
        TWorkingWindow working(QStringLiteral("Aktualizuji číselníky"), form.get());
        shown << qMakePair(QStringLiteral("kvor::Tpracuji"), shownTitle(working.window()));
    }
    const Titles expected{
        {"kvor::TForm1", "Trivan05 - Žádost o uznání vzorku - Kvor Pro"},
        {"kvor::TFmozno", "Trivan05 - žádosti - servis"},
        {"kvor::TftextUloz", "Uložené texty"},
        {"kvor::TFporost2", "Uznání porostů č. 4 - 10"},
        {"kvor::TMessageBoxWindow", "Trivan05"},
        {"kvor::Tpracuji", ""},
    };
    QCOMPARE(shown, expected);
    QVERIFY(seams.errors.isEmpty());
}

namespace {

// Runs the action, which opens a modal window and waits for it, and hands that window to the
// inspection once the window manager shows it; then closes it. Returns whether a window came up.
bool whileModalUp(const std::function<void()>& open, const std::function<void(QWidget&)>& inspect,
                  const QWidget* outer = nullptr) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || window == outer || seen || !window->windowHandle() ||
            !window->windowHandle()->isExposed())
            return;
        seen = true;
        poll.stop();
        // Give the window manager and the painting time to settle before the screen is read.
        QTest::qWait(500);
        inspect(*window);
        window->close();
        if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    });
    poll.start();
    open();
    return seen;
}

} // namespace

void TestAppWindowSystem::startupQuestionAboveSplash() {
    // The splash as start-up shows it, and the update run's question while it is up.
    auto* splash = new TStartDialogSem;
    splash->SetBitmap(TStartDialogSem::ProgramPicture());
    splash->Text1 = QStringLiteral("Kvor Pro");
    splash->Show();
    QVERIFY(QTest::qWaitForWindowExposed(splash->Window()));
    const WId splashId = splash->Window()->winId();
    QTRY_VERIFY(x11::stackingOrder().contains(splashId));

    WId questionId = 0;
    QList<WId> stacking;
    WId atCentre = 0, active = 0;
    const bool shown = whileModalUp(
        [&] {
            TMessageBox dotaz;
            dotaz.Ask(TUpdateRun::installQuestion(), TMsgIcon::Information,
                      {TUpdateRun::installButton(), TUpdateRun::postponeButton()});
        },
        [&](QWidget& question) {
            questionId = question.winId();
            (void)QTest::qWaitFor([&] { return x11::activeWindow() == questionId; }, 5000);
            stacking = x11::stackingOrder();
            atCentre = x11::windowAt(question.geometry().center());
            active = x11::activeWindow();
        });
    QVERIFY(shown);
    QVERIFY(stacking.contains(questionId));
    // The splash has stepped aside, or lies below the question.
    QVERIFY(!stacking.contains(splashId) || stacking.indexOf(splashId) < stacking.indexOf(questionId));
    QCOMPARE(atCentre, questionId);
    QCOMPARE(active, questionId);
    // The question answered, the splash is back for the rest of the start-up.
    QTRY_VERIFY(x11::stackingOrder().contains(splashId));
    splash->Close();
}

void TestAppWindowSystem::previewFitsTheScreen() {
    TRenderedReport report;
    report.PaperSize = QSizeF(210, 297);
    TReportPreview preview(report);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const QRect room = preview.screen()->availableGeometry();
    QVERIFY2(room.height() < 1000, "the test runs on a screen lower than the preview would like");
    // The window as the X server has it, with the frame that openbox put around it.
    QRect frame;
    QTRY_VERIFY((frame = x11::frameGeometry(preview.winId())).height() > preview.height());
    QVERIFY2(room.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside %5x%6")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(room.width())
                                                  .arg(room.height())));
}

void TestAppWindowSystem::nestedDialogsDrawn_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("preview: error after Tisk") << QStringLiteral("previewError");
    QTest::newRow("preview: PDF file dialog") << QStringLiteral("previewPdf");
    QTest::newRow("preview: Nastavení tiskárny") << QStringLiteral("previewPrinter");
    QTest::newRow("saved texts: Není vybrán text.") << QStringLiteral("savedTexts");
}

void TestAppWindowSystem::nestedDialogsDrawn() {
    QFETCH(QString, which);
    AppFolder folder;
    folder.writeIdentity(kDeadPort);
    std::unique_ptr<TForm1> form;
    {
        Seams seams; // the start-up's own questions
        form = startForm();
        QVERIFY(form);
    }
    QImage nested;
    QString nestedTitle;
    auto captureNested = [&](QWidget& window) {
        nestedTitle = window.windowTitle();
        nested = x11::captureWindow(window.winId());
    };
    // The outer window is itself modal, shown from the main window as the program does.
    bool shown = false;
    if (which == QLatin1String("savedTexts")) {
        whileModalUp([&] { form->UlozTexty(QStringLiteral("UZ1")); },
                     [&](QWidget& texts) {
                         // "OK" with no text chosen asks its question.
                         auto* ok = texts.findChild<QPushButton*>(QStringLiteral("ButtonOK"));
                         shown = whileModalUp([&] { ok->click(); }, captureNested, &texts);
                     });
    } else {
        TRenderedReport report;
        report.PaperSize = QSizeF(210, 297);
        report.Pages << TRenderedPage{};
        TReportPreview preview(report, form.get());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        shown = whileModalUp(
            [&] {
                // The windows the preview's questions open on the desktop.
                TDesktopInteraction desktop;
                if (which == QLatin1String("previewError"))
                    desktop.ShowError(QStringLiteral("Tiskárna neodpovídá."), preview.windowTitle(),
                                      &preview);
                else if (which == QLatin1String("previewPdf"))
                    desktop.ChooseFile(
                        {QStringLiteral("Export do PDF"), QStringLiteral("Dokument PDF (*.pdf)"), true},
                        &preview);
                else
                    desktop.ChoosePrinter(preview.printer(), &preview);
            },
            captureNested, &preview);
    }
    QVERIFY(shown);
    QVERIFY2(!nested.isNull(), "the nested window could not be read");
    // A window lying wholly over the main window and over a dialog wider than the main window was
    // read back black while the windows used colormaps of their own.
    QVERIFY2(x11::colourCount(nested) > 1,
             qPrintable(QStringLiteral("\"%1\" shows one colour only").arg(nestedTitle)));
}

QTEST_MAIN(TestAppWindowSystem)
#include "tst_app_window_system.moc"
