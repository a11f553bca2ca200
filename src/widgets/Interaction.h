#pragma once
// The one seam between the program and the person at the screen: every modal question (the message
// box, the error box, choosing a file or a printer), handing a document to the desktop's viewer, and
// running a modal window go through `interaction()`. On the desktop that shows the windows; a test
// puts an implementation of its own in place for the lifetime of a scope, which answers instead of a
// user and remembers what was asked, so that nothing blocks under QtTest.
//
// Invariants: exactly one implementation is in use at any time (the desktop's unless a scope is
// open); scopes nest, and each puts back the one that was in use before it.
#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QWidget;

namespace kvor {

enum class TMsgIcon { Warning, Stop, Information, Question };

// What a message box asks: a caption, one text (a carriage return starts a new line), an icon and
// one to three buttons.
struct TMsgBoxQuestion {
    QString Caption;
    QString Text; // as given, carriage returns included
    TMsgIcon Icon = TMsgIcon::Information;
    QStringList Buttons;
};

// What a file dialog asks.
struct TFileQuestion {
    QString Caption;
    QString Filter; // "Dokument PDF (*.pdf);;Všechny soubory (*)"
    bool ForSaving = false;
};

class TInteraction {
public:
    virtual ~TInteraction() = default;

    // The message box over the owner: the number of the pressed button (1 to 3), or 2 when it was
    // closed by its frame or by Escape.
    virtual int Ask(const TMsgBoxQuestion& question, QWidget* owner) = 0;
    // The error box (stop icon, one button "OK"); an empty caption gives the program's name.
    virtual void ShowError(const QString& text, const QString& caption, QWidget* owner) = 0;
    // The file chosen in the file dialog; empty when the user cancelled.
    virtual QString ChooseFile(const TFileQuestion& question, QWidget* owner) = 0;
    // The printer dialog on the printer; false when the user cancelled (the printer is then as it was).
    virtual bool ChoosePrinter(QPrinter& printer, QWidget* owner) = 0;
    // Hands the file to the desktop's viewer and returns at once. A missing file, or a desktop
    // without an application for it, is told in the message box over the owner; when the owner has
    // gone by then, over the window the user is working in.
    virtual void OpenDocument(const QString& path, QWidget* owner) = 0;
    // Runs the window modally and returns its result.
    virtual int RunModal(QDialog& dialog) = 0;
};

// The implementation in use.
TInteraction& interaction();

// The windows themselves.
class TDesktopInteraction final : public TInteraction {
public:
    int Ask(const TMsgBoxQuestion& question, QWidget* owner) override;
    void ShowError(const QString& text, const QString& caption, QWidget* owner) override;
    QString ChooseFile(const TFileQuestion& question, QWidget* owner) override;
    bool ChoosePrinter(QPrinter& printer, QWidget* owner) override;
    void OpenDocument(const QString& path, QWidget* owner) override;
    int RunModal(QDialog& dialog) override;
};

// Puts an implementation in use for the lifetime of the scope and the previous one back afterwards.
// The implementation must outlive the scope.
class TInteractionScope {
public:
    explicit TInteractionScope(TInteraction& replacement);
    ~TInteractionScope();
    TInteractionScope(const TInteractionScope&) = delete;
    TInteractionScope& operator=(const TInteractionScope&) = delete;

private:
    TInteraction* m_previous;
};

// Runs the window modally through the implementation in use.
inline int execDialog(QDialog& dialog) {
    return interaction().RunModal(dialog);
}

} // namespace kvor
