/*
 * Picks the TInteraction in use through one static pointer, which starts at a static desktop
 * implementation. Each scope swaps in a replacement and restores what it found, so scopes must end
 * in the reverse order of their start. The desktop implementation answers each question with a Qt
 * dialog.
 */
#include "widgets/Interaction.h"

#include "platform/Desktop.h"
#include "widgets/DocumentOpen.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace kvor {

namespace {

// The function-local statics are built on first use; the reference to the pointer is returned so
// that scopes can reassign it.
TInteraction*& current() {
    static TDesktopInteraction desktop;
    static TInteraction* inUse = &desktop;
    return inUse;
}

} // namespace

TInteraction& interaction() {
    return *current();
}

TInteractionScope::TInteractionScope(TInteraction& replacement) : m_previous(current()) {
    // The previous implementation is saved in the initializer before the replacement takes its
    // place.
    current() = &replacement;
}

TInteractionScope::~TInteractionScope() {
    // Restores exactly what this scope saved, whatever was put in place since.
    current() = m_previous;
}

// ---------------------------------------------------------------------------------------------

int TDesktopInteraction::Ask(const TMsgBoxQuestion& question, QWidget* owner) {
    TMessageBoxWindow window(question, owner);
    // exec returns the number that the window's done() received.
    return window.exec();
}

void TDesktopInteraction::ShowError(const QString& text, const QString& caption, QWidget* owner) {
    QMessageBox box(QMessageBox::Critical,
                    caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption, text,
                    QMessageBox::Ok, owner);
    // Error texts can carry user input (a typed value, a file name): never let it be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString TDesktopInteraction::ChooseFile(const TFileQuestion& question, QWidget* owner) {
    return question.ForSaving
               ? QFileDialog::getSaveFileName(owner, question.Caption, QString(), question.Filter)
               : QFileDialog::getOpenFileName(owner, question.Caption, QString(), question.Filter);
}

bool TDesktopInteraction::ChoosePrinter(QPrinter& printer, QWidget* owner) {
    QPrintDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("Nastavení tiskárny"));
    return dialog.exec() == QDialog::Accepted;
}

void TDesktopInteraction::OpenDocument(const QString& path, QWidget* owner) {
    // The callback may run after the owner is deleted; the QPointer then reads null instead of
    // dangling.
    QPointer<QWidget> guardedOwner(owner);
    desktop::openDocument(path, [guardedOwner](const QString& absolutePath, desktop::TOpenProblem problem) {
        const QString& text =
            problem == desktop::TOpenProblem::Missing ? kDocumentMissingText : kDocumentNoViewerText;
        // The box goes over the owner, else the active modal window, else the active window; if
        // all are gone it has no parent.
        QWidget* over = guardedOwner ? guardedOwner.data() : QApplication::activeModalWidget();
        if (!over) over = QApplication::activeWindow();
        TMessageBox box(over);
        // The path is shown with the platform's separators, for example backslashes on Windows.
        box.Ask(text.arg(QDir::toNativeSeparators(absolutePath)), TMsgIcon::Warning, {QStringLiteral("OK")});
    });
}

int TDesktopInteraction::RunModal(QDialog& dialog) {
    return dialog.exec();
}

} // namespace kvor
