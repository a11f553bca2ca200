#pragma once
// The interaction seam answered in tests: while a Seams object lives it stands in for the person at
// the screen. Every modal question is answered by the function the test set for its kind (or by
// the default below) and remembered, so that a test checks what the program asked and told.
//
// Defaults: a message box is answered with its first button, a modal window is accepted, a file or
// printer choice is cancelled, a document handed to the viewer is only remembered.
#include "widgets/Interaction.h"

#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace kvor::testing {

class Seams final : public TInteraction {
public:
    Seams() : m_scope(*this) {}
    Seams(const Seams&) = delete;
    Seams& operator=(const Seams&) = delete;

    std::function<int(const TMsgBoxQuestion&)> boxAnswer;
    // Acts on a modal window, which is shown without a modal loop, and gives its result.
    std::function<int(QDialog&)> dialogAnswer;
    // Sees every modal window before dialogAnswer; a value answers it, none passes it on.
    std::function<std::optional<int>(QDialog&)> windowWatch;
    std::function<QString(const TFileQuestion&)> fileAnswer;
    std::function<bool(QPrinter&)> printerAnswer;
    // Modal windows run their own modal loop, as on a desktop, for tests that drive them from
    // inside it; the other questions are still answered here.
    bool modalLoops = false;
    // Documents also go to the desktop's own opener, for tests that stand in for the desktop's
    // program; what it tells comes back here as a message box.
    bool desktopOpensDocuments = false;

    QList<TMsgBoxQuestion> questions;
    QStringList dialogs; // class names of the modal windows run
    QStringList errors;
    QList<TFileQuestion> fileQuestions;
    QStringList opened; // documents handed to the viewer

    QStringList texts() const {
        QStringList t;
        for (const TMsgBoxQuestion& q : questions)
            t << q.Text;
        return t;
    }

    int Ask(const TMsgBoxQuestion& question, QWidget*) override {
        questions << question;
        return boxAnswer ? boxAnswer(question) : 1;
    }
    void ShowError(const QString& text, const QString&, QWidget*) override { errors << text; }
    QString ChooseFile(const TFileQuestion& question, QWidget*) override {
        fileQuestions << question;
        return fileAnswer ? fileAnswer(question) : QString();
    }
    bool ChoosePrinter(QPrinter& printer, QWidget*) override {
        return printerAnswer && printerAnswer(printer);
    }
    void OpenDocument(const QString& path, QWidget* owner) override {
        opened << path;
        if (desktopOpensDocuments) TDesktopInteraction().OpenDocument(path, owner);
    }
    int RunModal(QDialog& dialog) override {
        dialogs << dialog.metaObject()->className();
        if (modalLoops) return dialog.exec();
        dialog.show();
        QCoreApplication::processEvents();
        int result = int(QDialog::Accepted);
        if (std::optional<int> watched = windowWatch ? windowWatch(dialog) : std::nullopt)
            result = *watched;
        else if (dialogAnswer)
            result = dialogAnswer(dialog);
        else
            dialog.accept();
        dialog.hide();
        return result;
    }

private:
    TInteractionScope m_scope;
};

} // namespace kvor::testing
