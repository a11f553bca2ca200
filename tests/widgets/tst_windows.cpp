// The message box, the working window and the font substitutes.
#include "support/Seams.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"
#include "widgets/ppracuji.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace kvor;
using namespace kvor::testing;

// Registers TMsgIcon so that it can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(kvor::TMsgIcon)

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;
    // Returns false so that every event, paint events included, still reaches the watched widget.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// The ways a test can end the message window: a key, closing the frame, or clicking a button by
// its 1-based number.
enum class Action { Enter, Escape, CloseFrame, Click1, Click2, Click3 };

} // namespace

// Lets Action be a data column like TMsgIcon.
Q_DECLARE_METATYPE(Action)

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void answererReceivesTheQuestion_data();
    void answererReceivesTheQuestion();
    void buttonCaptionsAreChecked();
    void windowAnswers_data();
    void windowAnswers();
    void windowShowsLinesAsPlainText();
    void workingWindowGeometryAndFlags();
    void workingWindowIsPaintedBeforeTheStep();
    void workingWindowScopeSurvivesItsParent();
    void fontSubstitutes_data();
    void fontSubstitutes();
};

// Each row gives the text, icon and buttons that are asked and the answer the fake answerer
// returns; the offline notice holds a "\r" line break that must reach the answerer unchanged.
void TestWindows::answererReceivesTheQuestion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<TMsgIcon>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("confirmation") << QStringLiteral("Opravdu vymazat vše na této žádosti?")
                                  << TMsgIcon::Question << QStringList{"OK", "Zpět"} << 2;
    QTest::newRow("offline notice") << QStringLiteral("Není připojení k internetu.\rŽádost nebyla uložena.")
                                    << TMsgIcon::Warning << QStringList{"OK"} << 1;
    QTest::newRow("three buttons") << QStringLiteral("x") << TMsgIcon::Stop << QStringList{"A", "B", "C"}
                                   << 3;
}

// With boxAnswer set, Ask shows no window: the seam records the question in seams.questions and
// returns its answer. The box supplies "Trivan05" as the caption itself.
void TestWindows::answererReceivesTheQuestion() {
    QFETCH(QString, text);
    QFETCH(TMsgIcon, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, answer);
    Seams seams;
    seams.boxAnswer = [&](const TMsgBoxQuestion&) { return answer; };
    const QList<TMsgBoxQuestion>& asked = seams.questions;
    TMessageBox dotaz;
    QCOMPARE(dotaz.Ask(text, icon, buttons), answer);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].Caption, QStringLiteral("Trivan05"));
    QCOMPARE(asked[0].Text, text); // as given: tests compare the texts the program asks
    QCOMPARE(asked[0].Icon, icon);
    QCOMPARE(asked[0].Buttons, buttons);
}

// More than three captions raise std::invalid_argument, and an empty list falls back to a single
// "OK".
void TestWindows::buttonCaptionsAreChecked() {
    TMessageBox dotaz;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dotaz.SetButtons({"1", "2", "3", "4"}));
    dotaz.SetButtons({});
    QCOMPARE(dotaz.Buttons(), QStringList{"OK"});
}

// Enter always answers button 1, the default. Escape and closing the frame answer 2 even when
// there is only one button, so callers see 2 as "not confirmed".
void TestWindows::windowAnswers_data() {
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("expected");
    QStringList two{"OK", "Zpět"}, three{"Ano", "Ne", "Storno"}, one{"OK"};
    QTest::newRow("Enter answers button 1") << two << Action::Enter << 1;
    QTest::newRow("Enter with three buttons") << three << Action::Enter << 1;
    QTest::newRow("Escape answers button 2") << two << Action::Escape << 2;
    QTest::newRow("Escape with three buttons") << three << Action::Escape << 2;
    QTest::newRow("frame close, two buttons") << two << Action::CloseFrame << 2;
    QTest::newRow("frame close, one button") << one << Action::CloseFrame << 2;
    QTest::newRow("frame close, three buttons") << three << Action::CloseFrame << 2;
    QTest::newRow("click 1") << three << Action::Click1 << 1;
    QTest::newRow("click 2") << three << Action::Click2 << 2;
    QTest::newRow("click 3") << three << Action::Click3 << 3;
    QTest::newRow("one button, Enter") << one << Action::Enter << 1;
}

// No answerer is set here, so Ask shows the real modal window. The zero-delay timer fires inside
// Ask's event loop, finds the window as the active modal widget, checks it and then ends it with
// the row's action.
void TestWindows::windowAnswers() {
    QFETCH(QStringList, buttons);
    QFETCH(Action, action);
    QFETCH(int, expected);

    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        auto* window = qobject_cast<TMessageBoxWindow*>(QApplication::activeModalWidget());
        // A failing check here only leaves the lambda; checked then stays false and the test fails
        // after Ask returns.
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Trivan05"));
        QCOMPARE(window->ButtonCount(), buttons.size());
        // Buttons are numbered from 1, in caption order and laid out left to right, each with a
        // pointing-hand cursor.
        for (int i = 1; i <= buttons.size(); ++i) {
            QCOMPARE(window->Button(i)->text(), buttons[i - 1]);
            QCOMPARE(window->Button(i)->cursor().shape(), Qt::PointingHandCursor);
            if (i > 1) QVERIFY(window->Button(i - 1)->x() < window->Button(i)->x()); // left to right
        }
        // Button 1 has both the focus and the default role, which is why Enter answers 1.
        QCOMPARE(window->focusWidget(), window->Button(1));
        QVERIFY(window->Button(1)->isDefault());
        checked = true;
        switch (action) {
        case Action::Enter:
            QTest::keyClick(window->focusWidget(), Qt::Key_Return);
            break;
        case Action::Escape:
            QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
            break;
        case Action::CloseFrame:
            window->close();
            break;
        case Action::Click1:
            window->Button(1)->click();
            break;
        case Action::Click2:
            window->Button(2)->click();
            break;
        case Action::Click3:
            window->Button(3)->click();
            break;
        }
    });
    QTimer::singleShot(5000, this, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close(); // do not hang on a failure
    });
    TMessageBox dotaz;
    int answer = dotaz.Ask(QStringLiteral("Otázka"), TMsgIcon::Question, buttons);
    // Proves the checks in the timer actually ran before the answer is compared.
    QVERIFY(checked);
    QCOMPARE(answer, expected);
}

// Both "\r" and "\r\n" become "\n", and the label uses plain text, so "<b>" is shown literally
// rather than as markup.
void TestWindows::windowShowsLinesAsPlainText() {
    TMsgBoxQuestion question{QStringLiteral("Trivan05"),
                             QStringLiteral("Není připojení.\r<b>Nelze</b>\r\nkonec"),
                             TMsgIcon::Warning,
                             {"OK"}};
    TMessageBoxWindow window(question);
    QCOMPARE(window.ShownText(), QStringLiteral("Není připojení.\n<b>Nelze</b>\nkonec"));
    // The label is found by its object name "Text".
    auto* label = window.findChild<QLabel*>(QStringLiteral("Text"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

// TWorkingWindow shows its Tpracuji as soon as it is constructed: fixed at 243×88, with no title,
// kept on top, non-modal, and with centred, wrapped text in which "\r" is turned into "\n".
void TestWindows::workingWindowGeometryAndFlags() {
    TWorkingWindow working(QStringLiteral("Aktualizace číselníků,\rčekejte prosím ..."));
    Tpracuji* w = working.window();
    QVERIFY(w->isVisible());
    QCOMPARE(w->size(), QSize(243, 88));
    QCOMPARE(w->minimumSize(), w->maximumSize()); // fixed
    QVERIFY(w->windowTitle().isEmpty());
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!w->isModal());
    QCOMPARE(w->windowModality(), Qt::NonModal);
    QVERIFY(w->Label1()->alignment() & Qt::AlignHCenter);
    QVERIFY(w->Label1()->alignment() & Qt::AlignVCenter);
    QVERIFY(w->Label1()->wordWrap());
    QCOMPARE(w->Text(), QStringLiteral("Aktualizace číselníků,\nčekejte prosím ..."));
}

// The counter is installed on the label before ShowOnTop, so any paint that happens during the
// call is counted.
void TestWindows::workingWindowIsPaintedBeforeTheStep() {
    Tpracuji window;
    window.SetText(QStringLiteral("Pracuji ..."));
    PaintCounter counter;
    window.Label1()->installEventFilter(&counter);
    window.ShowOnTop();
    QVERIFY(counter.count > 0); // drawn by the time ShowOnTop returns, before any long step
}

// With a parent, the window dies with it: the QPointer turns null, and leaving the scope
// afterwards must not delete it again. Without a parent, the scope itself destroys the window when
// it ends.
void TestWindows::workingWindowScopeSurvivesItsParent() {
    QPointer<Tpracuji> seen;
    {
        auto parent = std::make_unique<QWidget>();
        TWorkingWindow working(QStringLiteral("x"), parent.get());
        seen = working.window();
        QVERIFY(seen);
        parent.reset(); // the owner window goes first; the scope must not free it twice
        QVERIFY(!seen);
    }
    {
        TWorkingWindow working(QStringLiteral("x"));
        seen = working.window();
    }
    QVERIFY(!seen); // closed and destroyed at the end of the step
}

// Each row gives a design family, the installed face that stands for it, and the packaged face
// used when that face is missing; "Arial CE" resolves to "Arial".
void TestWindows::fontSubstitutes_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("packaged");
    // A design name is shown with its real face where that is installed (a Windows desktop; Tahoma
    // under Wine), otherwise with the packaged one. Tahoma's: the face the printed forms measured as
    // its substitute, not the wider DejaVu Sans.
    QTest::newRow("Tahoma") << "Tahoma"
                            << "Tahoma"
                            << "DejaVu Sans Condensed";
    QTest::newRow("Arial") << "Arial"
                           << "Arial"
                           << "Liberation Sans";
    QTest::newRow("Arial CE") << "Arial CE"
                              << "Arial"
                              << "Liberation Sans";
}

// The expected substitute list is empty when the face in use is the family itself (Tahoma where
// Tahoma is installed). Otherwise it is that face in lower case: for "Arial CE" on a system with
// Arial, {"arial"}; without Arial, {"liberation sans"}. Either way, an 8-point font of the family
// must resolve to that face.
void TestWindows::fontSubstitutes() {
    QFETCH(QString, family);
    QFETCH(QString, real);
    QFETCH(QString, packaged);
    installFontSubstitutes();
    installFontSubstitutes(); // twice is harmless
    const QString installed = QFontDatabase::families().contains(real, Qt::CaseInsensitive) ? real : packaged;
    // the font database keeps family names in lower case
    const QStringList substitutes = installed.compare(family, Qt::CaseInsensitive) == 0
                                        ? QStringList()
                                        : QStringList{installed.toLower()};
    QCOMPARE(QFont::substitutes(family), substitutes);
    QCOMPARE(QFontInfo(QFont(family, 8)).family(), installed);
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
